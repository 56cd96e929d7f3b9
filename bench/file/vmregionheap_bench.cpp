#include "ne/core/heap.h"
#include "ne/file/vmregionheap.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

// The region heap on small blocks (16 to 1024 bytes): a batch of live blocks allocated,
// then freed in order; bench_core's BM_MimallocBatch is mimalloc on the same batch.

namespace {

constexpr int kcBatch = 4096;
constexpr uint64_t kcbRange = 64ull << 20;

void BM_VmRegionHeapBatch(benchmark::State &state)
{
    const uint64_t cb = uint64_t(state.range(0));
    void *pvRange = PvAllocAligned(kcbRange, 65536);
    CVmRegionHeap heap;
    heap.AddRange(pvRange, kcbRange);
    std::vector<void *> apv(kcBatch);
    for (auto _ : state) {
        for (void *&pv : apv)
            pv = heap.Alloc(cb, 16, MEMK_Unknown);
        benchmark::ClobberMemory();
        for (void *pv : apv)
            heap.Free(pv);
    }
    state.SetItemsProcessed(state.iterations() * kcBatch);
    heap.Destroy();
    MemFree(pvRange);
}

} // namespace

BENCHMARK(BM_VmRegionHeapBatch)->RangeMultiplier(4)->Range(16, 1024);
