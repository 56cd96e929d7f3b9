#include "ne/core/frameclock.h"
#include "ne/object/so.h"
#include "ne/object/transformpass.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// n moving solid objects outside the world: the solve and the pass touch
// only the objects themselves, so the cost per object should stay flat.
struct SMovingObjects
{
    explicit SMovingObjects(int cObject)
    {
        g_frameclock.m_aclk[CLOCKK_Game].m_dt = 1.0f / 60;
        apso.reserve(size_t(cObject));
        for (int i = 0; i < cObject; ++i) {
            auto pso = std::make_unique<CSo>();
            pso->m_vel = SVec4{1, float(i % 7), 0, 0};
            pso->m_angvel = SVec4{0, 0, 0.5f, 0};
            apso.push_back(std::move(pso));
        }
    }
    std::vector<std::unique_ptr<CSo>> apso;
};

// The solve each object's updater runs in the world update: the staged solve of a solid object.
void BM_SolveTransform(benchmark::State &state)
{
    SMovingObjects objects(int(state.range(0)));
    for (auto _ : state) {
        for (auto &pso : objects.apso)
            benchmark::DoNotOptimize(pso->Solve());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SolveTransform)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_SaveObjectPrevTransforms(benchmark::State &state)
{
    SMovingObjects objects(int(state.range(0)));
    for (auto &pso : objects.apso)
        pso->CacheWorldMatrix(); // joins the pass list
    for (auto _ : state) {
        // Every object moved this frame, so the pass keeps them all.
        for (auto &pso : objects.apso)
            pso->m_bXformFlags |= CSo::kfXformMoved;
        SaveObjectPrevTransforms();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveObjectPrevTransforms)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
