#include "ne/environ/noise.h"
#include "ne/environ/renderparams.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The frame's resolve with the active list full, every block setting every row.
void BM_ResolveFrameRenderParams32Blocks(benchmark::State &state)
{
    std::vector<std::unique_ptr<CRenderParamBlock>> apblock;
    for (int i = 0; i < kcRenderParamBlockActiveMax; ++i) {
        apblock.push_back(std::make_unique<CRenderParamBlock>());
        CRenderParamBlock &block = *apblock.back();
        block.ResetRows(-1, true);
        block.SetAllRowsSet(true);
        block.m_rtwkpri = i % 4;
        block.SetWeight(0.5f);
    }
    for (auto _ : state) {
        ResolveFrameRenderParams();
        benchmark::DoNotOptimize(g_renderParams.blockFrame.m_arow[0].value.fl);
    }
    apblock.clear();
}
BENCHMARK(BM_ResolveFrameRenderParams32Blocks);

// The floor the resolve is measured against: copying the same bytes, 33 blocks of rows.
void BM_CopyRowsOf33Blocks(benchmark::State &state)
{
    std::vector<CRenderParamBlock> ablock(kcRenderParamBlockActiveMax + 1);
    CRenderParamBlock blockOut;
    for (auto _ : state) {
        for (const CRenderParamBlock &block : ablock) {
            std::memcpy(blockOut.m_arow, block.m_arow, sizeof(blockOut.m_arow));
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_CopyRowsOf33Blocks);

template <class F> void RunNoise(benchmark::State &state, F f)
{
    float s = 0.0f;
    int i = 0;
    for (auto _ : state) {
        const SVec4 p = {i * 0.37f, i * -0.21f, 5.5f + i * 0.01f, 0.25f};
        s += f(p);
        ++i;
    }
    benchmark::DoNotOptimize(s);
}

void BM_PerlinNoise4D(benchmark::State &state)
{
    RunNoise(state, [](const SVec4 &p) { return PerlinNoise4D(p); });
}
void BM_PerlinNoise4DRef(benchmark::State &state)
{
    RunNoise(state, [](const SVec4 &p) { return PerlinNoise4DRef(p); });
}
void BM_SimplexNoise4D(benchmark::State &state)
{
    RunNoise(state, [](const SVec4 &p) { return SimplexNoise4D(p); });
}
void BM_SimplexNoise4DRef(benchmark::State &state)
{
    RunNoise(state, [](const SVec4 &p) { return SimplexNoise4DRef(p); });
}
void BM_ComputeNoiseCurl(benchmark::State &state)
{
    RunNoise(state, [](const SVec4 &p) { return ComputeNoiseCurl(p).x; });
}
void BM_ComputeNoiseCurlRef(benchmark::State &state)
{
    RunNoise(state, [](const SVec4 &p) { return ComputeNoiseCurlRef(p).x; });
}
BENCHMARK(BM_PerlinNoise4D);
BENCHMARK(BM_PerlinNoise4DRef);
BENCHMARK(BM_SimplexNoise4D);
BENCHMARK(BM_SimplexNoise4DRef);
BENCHMARK(BM_ComputeNoiseCurl);
BENCHMARK(BM_ComputeNoiseCurlRef);

} // namespace
BENCHMARK_MAIN();
