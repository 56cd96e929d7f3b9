#include "ne/core/heap.h"

#include <benchmark/benchmark.h>
#include <mimalloc.h>

#include <cstdint>
#include <vector>

// The default heap against raw mimalloc on the same sizes: one allocate and
// free pair per iteration, and a batch of live blocks freed in order.

static void BM_DefaultHeapAllocFree(benchmark::State &state)
{
    const uint64_t cb = uint64_t(state.range(0));
    for (auto _ : state) {
        void *pv = PvAllocAligned(cb, 16);
        benchmark::DoNotOptimize(pv);
        MemFree(pv);
    }
    state.SetItemsProcessed(state.iterations());
}

static void BM_MimallocAllocFree(benchmark::State &state)
{
    const size_t cb = size_t(state.range(0));
    for (auto _ : state) {
        void *pv = mi_malloc_aligned(cb, 16);
        benchmark::DoNotOptimize(pv);
        mi_free(pv);
    }
    state.SetItemsProcessed(state.iterations());
}

static constexpr int kcBatch = 4096;

static void BM_DefaultHeapBatch(benchmark::State &state)
{
    const uint64_t cb = uint64_t(state.range(0));
    std::vector<void *> apv(kcBatch);
    for (auto _ : state) {
        for (void *&pv : apv)
            pv = PvAllocAligned(cb, 16);
        benchmark::ClobberMemory();
        for (void *pv : apv)
            MemFree(pv);
    }
    state.SetItemsProcessed(state.iterations() * kcBatch);
}

static void BM_MimallocBatch(benchmark::State &state)
{
    const size_t cb = size_t(state.range(0));
    std::vector<void *> apv(kcBatch);
    for (auto _ : state) {
        for (void *&pv : apv)
            pv = mi_malloc_aligned(cb, 16);
        benchmark::ClobberMemory();
        for (void *pv : apv)
            mi_free(pv);
    }
    state.SetItemsProcessed(state.iterations() * kcBatch);
}

BENCHMARK(BM_DefaultHeapAllocFree)->RangeMultiplier(8)->Range(16, 64 << 10);
BENCHMARK(BM_MimallocAllocFree)->RangeMultiplier(8)->Range(16, 64 << 10);
BENCHMARK(BM_DefaultHeapBatch)->RangeMultiplier(8)->Range(16, 64 << 10);
BENCHMARK(BM_MimallocBatch)->RangeMultiplier(8)->Range(16, 64 << 10);
