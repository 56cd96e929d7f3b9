// Culling cost per model instance: the view's culling job over 10,000 synthetic instances with
// hand-built visibility programs, as copies on the job workers against one copy on the calling
// thread (the single-threaded reference).
#include "tests/ne/render/visscene.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kcInstance = 10000;

vistest::SScene &Scene()
{
    static vistest::SScene *s_pscene = [] {
        g_maincameraview.frame = 1000;
        vistest::SScene *pscene = new vistest::SScene;
        pscene->Build(kcInstance, 147);
        return pscene;
    }();
    return *s_pscene;
}

void CullOnce(benchmark::State &state, bool fWorkers)
{
    vistest::SScene &scene = Scene();
    const bool fGrid = state.range(0) != 0;
    for (auto _ : state) {
        CRenderView view;
        vistest::SetFrustum(&view);
        SViewJobData data;
        vistest::InitJobData(&data, &view, fGrid ? &scene.m_grid : nullptr, 2);
        if (fWorkers)
            vistest::RunOnWorkers(&data, CJobManager::s_cWorkersPerClassMax);
        else
            ViewCullingJob(&data);
        benchmark::DoNotOptimize(view.m_apacket.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kcInstance);
}

void BM_ViewCullingReference(benchmark::State &state)
{
    CullOnce(state, false);
}

void BM_ViewCullingWorkers(benchmark::State &state)
{
    CullOnce(state, true);
}

BENCHMARK(BM_ViewCullingReference)->ArgName("grid")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewCullingWorkers)
    ->ArgName("grid")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
