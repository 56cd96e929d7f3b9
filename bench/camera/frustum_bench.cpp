// Frustum tests per object: the view's sphere and box tests over all six planes against a plain
// scalar loop over the same planes (the reference every culling path must beat or match).
#include "ne/camera/view.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr int kcObject = 4096;

struct SScene
{
    CView view;
    std::vector<SVec4> aposCenter; // w = radius
    std::vector<SVec4> aposCorner; // 8 per object
};

SScene &Scene()
{
    static SScene *s_pscene = [] {
        SScene *pscene = new SScene;
        pscene->view.SetLookAt({2000.0f, 0.0f, 500.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f);
        std::mt19937 rng(38);
        std::uniform_real_distribution<float> pos(-8000.0f, 8000.0f), rad(10.0f, 400.0f);
        for (int i = 0; i < kcObject; ++i) {
            const SVec4 c = {pos(rng), pos(rng), pos(rng) * 0.1f, rad(rng)};
            pscene->aposCenter.push_back(c);
            for (int k = 0; k < 8; ++k)
                pscene->aposCorner.push_back({c.x + ((k & 1) ? c.w : -c.w), c.y + ((k & 2) ? c.w : -c.w),
                                              c.z + ((k & 4) ? c.w : -c.w), 1.0f});
        }
        return pscene;
    }();
    return *s_pscene;
}

// The plain reference: every plane, no early exit structure beyond the first miss.
bool FSphereScalar(const SVec4 *aplane, int cplane, const SVec4 &c)
{
    for (int i = 0; i < cplane; ++i) {
        const SVec4 &p = aplane[i];
        if (p.x * c.x + p.y * c.y + p.z * c.z - p.w + c.w < 0.0f)
            return false;
    }
    return true;
}

bool FBoxScalar(const SVec4 *aplane, int cplane, const SVec4 *apos)
{
    for (int i = 0; i < cplane; ++i) {
        const SVec4 &p = aplane[i];
        int cOut = 0;
        for (int k = 0; k < 8; ++k)
            cOut += p.x * apos[k].x + p.y * apos[k].y + p.z * apos[k].z - p.w < 0.0f;
        if (cOut == 8)
            return false;
    }
    return true;
}

void BM_SphereInFrustumView(benchmark::State &state)
{
    SScene &scene = Scene();
    for (auto _ : state) {
        int cIn = 0;
        for (const SVec4 &c : scene.aposCenter)
            cIn += scene.view.FSphereInFrustum(c, c.w, CView::PLANESK_All);
        benchmark::DoNotOptimize(cIn);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kcObject);
}

void BM_SphereInFrustumScalar(benchmark::State &state)
{
    SScene &scene = Scene();
    for (auto _ : state) {
        int cIn = 0;
        for (const SVec4 &c : scene.aposCenter)
            cIn += FSphereScalar(scene.view.m_aplaneFrustum, CView::IPLANE_Max, c);
        benchmark::DoNotOptimize(cIn);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kcObject);
}

void BM_BoxInFrustumView(benchmark::State &state)
{
    SScene &scene = Scene();
    for (auto _ : state) {
        int cIn = 0;
        for (int i = 0; i < kcObject; ++i)
            cIn += scene.view.FBoxInFrustum(&scene.aposCorner[size_t(i) * 8], 0.0f, CView::PLANESK_All);
        benchmark::DoNotOptimize(cIn);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kcObject);
}

void BM_BoxInFrustumScalar(benchmark::State &state)
{
    SScene &scene = Scene();
    for (auto _ : state) {
        int cIn = 0;
        for (int i = 0; i < kcObject; ++i)
            cIn +=
                FBoxScalar(scene.view.m_aplaneFrustum, CView::IPLANE_Max, &scene.aposCorner[size_t(i) * 8]);
        benchmark::DoNotOptimize(cIn);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kcObject);
}

BENCHMARK(BM_SphereInFrustumView);
BENCHMARK(BM_SphereInFrustumScalar);
BENCHMARK(BM_BoxInFrustumView);
BENCHMARK(BM_BoxInFrustumScalar);

} // namespace

BENCHMARK_MAIN();
