#include "ne/core/jobmgr.h"
#include "ne/file/texman.h"
#include "ne/file/texmeshformat.h"

#include <benchmark/benchmark.h>

#include <vector>

// The streaming jobs per instance: the four batches on the job manager against every job run
// on one thread (the scalar reference), over the same scene.
namespace {

constexpr int kcInstance = 4096;
constexpr int kcSet = 64;

struct SBenchScene
{
    CTexman texman;
    std::vector<CTexman::SMaterialTexture> amt;
    std::vector<STexmanPartGroup> agroup;
    std::vector<STexmanGroupBounds> abounds;
    STexmanStreamDesc desc;
    std::vector<int32_t> aiPos;

    SBenchScene()
    {
        texman.Init();
        amt.resize(kcSet);
        std::vector<uint16_t> aidSet;
        for (int i = 0; i < kcSet; ++i) {
            STexmanTextureDesc tex;
            tex.key = 0x4000 + uint64_t(i);
            tex.grfConfig = 1;
            tex.dx = tex.dy = 512;
            tex.dz = 1;
            tex.cLevel = 10;
            texman.RegisterTexture(0x77, tex, 0, -1);
            amt[size_t(i)] = {texman.FHasResource(tex.key), 0};
            const uint16_t idSet = texman.TakeMaterialSetId(0);
            texman.m_amatset[idSet] = {&amt[size_t(i)], 1};
            aidSet.push_back(idSet);
        }
        agroup.resize(4);
        abounds.resize(4);
        for (int g = 0; g < 4; ++g) {
            for (int lane = 0; lane < 4; ++lane) {
                agroup[size_t(g)].aflDensity[lane] = 1.0f;
                agroup[size_t(g)].aflArea[lane] = 1.0f;
                agroup[size_t(g)].aflDistMin[lane] = 0.1f;
                agroup[size_t(g)].aidSet[lane] = aidSet[size_t((g * 4 + lane) % kcSet)];
                STexmanGroupBounds &b = abounds[size_t(g)];
                b.aflMinX[lane] = b.aflMinY[lane] = b.aflMinZ[lane] = -1.0f;
                b.aflMaxX[lane] = b.aflMaxY[lane] = b.aflMaxZ[lane] = 1.0f;
            }
        }
        desc = {0, agroup.data(), abounds.data(), 4};
        aiPos.assign(kcInstance, -1);
        for (int i = 0; i < kcInstance; ++i) {
            CTexman::SInstance inst;
            inst.pdesc = &desc;
            inst.cls = 3;
            inst.aflXform[12] = float(i % 200);
            inst.aflXform[13] = float(i / 200);
            texman.AddInstance(0, &aiPos[size_t(i)], inst);
        }
        texman.SubmitJobs();
        texman.FinishJobs();
    }
    ~SBenchScene() { texman.Shutdown(); }
};

SBenchScene &Scene()
{
    static SBenchScene s_scene;
    return s_scene;
}

void BM_TexmanJobs(benchmark::State &state)
{
    PJobManager()->StartWorkers(-1);
    SBenchScene &scene = Scene();
    for (auto _ : state) {
        scene.texman.SubmitJobs();
        scene.texman.FinishJobs();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kcInstance);
}
BENCHMARK(BM_TexmanJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TexmanJobsOneThread(benchmark::State &state)
{
    SBenchScene &scene = Scene();
    for (auto _ : state) {
        scene.texman.m_fJobsInline = true;
        scene.texman.SubmitJobs();
        scene.texman.m_fJobsInline = false;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kcInstance);
}
BENCHMARK(BM_TexmanJobsOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
