// Writing and reading a save of about the size of the save buffer, against copying its bytes.

#include "ne/core/hashmap.h"
#include "ne/profile/profiledata.h"
#include "ne/profile/savefile.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A profile whose file fills most of the buffer: many slots with their id lists and blocks.
std::unique_ptr<SProfileData> PBigProfile()
{
    auto pdata = std::make_unique<SProfileData>();
    for (uint32_t iSlot = 0; iSlot < 36; ++iSlot) {
        SSaveSlot *pslot = pdata->PSlotFor(0, 100 + iSlot);
        for (uint32_t i = 0; i < 3000; ++i)
            pslot->m_aidA.Append(i * 3);
        SCachedBlock &block = pslot->m_ablock.emplace_back();
        block.m_abData.assign(1000, 7);
    }
    for (int i = 0; i < 2048; ++i)
        UpsertMap(&pdata->m_mpCounter, uint64_t(i) * 977, uint32_t(i));
    return pdata;
}

void BM_WriteSave(benchmark::State &state)
{
    auto pdata = PBigProfile();
    std::vector<uint8_t> ab(static_cast<size_t>(kcbSaveBuffer));
    int32_t cb = 0;
    for (auto _ : state) {
        cb = WriteSaveBuffer(*pdata, ab.data());
        benchmark::DoNotOptimize(cb);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * cb);
}
BENCHMARK(BM_WriteSave);

void BM_ReadSave(benchmark::State &state)
{
    auto pdata = PBigProfile();
    std::vector<uint8_t> ab(static_cast<size_t>(kcbSaveBuffer));
    const int32_t cb = WriteSaveBuffer(*pdata, ab.data());
    for (auto _ : state) {
        auto pread = std::make_unique<SProfileData>();
        benchmark::DoNotOptimize(ReadSaveFile(ab.data(), cb, pread.get()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * cb);
}
BENCHMARK(BM_ReadSave);

// The floor: copying the same bytes.
void BM_MemcpySave(benchmark::State &state)
{
    auto pdata = PBigProfile();
    std::vector<uint8_t> ab(static_cast<size_t>(kcbSaveBuffer));
    std::vector<uint8_t> abCopy(ab.size());
    const int32_t cb = WriteSaveBuffer(*pdata, ab.data());
    for (auto _ : state) {
        std::memcpy(abCopy.data(), ab.data(), size_t(cb));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * cb);
}
BENCHMARK(BM_MemcpySave);

} // namespace
BENCHMARK_MAIN();
