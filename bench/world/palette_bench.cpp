#include "ne/anim/modelskeleton.h"
#include "ne/boot/frame.h"
#include "ne/camera/view.h"
#include "ne/core/jobmgr.h"
#include "ne/render/skinnedinstance.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"
#include "tests/support/worldframedriver.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kcInstance = 2048;
constexpr int kcBone = 64;
constexpr int64_t kcbPalettes = int64_t(kcInstance) * (kcBone - 1) * 48;

// 2,048 instances of 64 bones sharing one pose and skeleton: the arithmetic and the uploads
// are per instance, as in a crowded frame.
struct SPaletteScene
{
    SPaletteScene() : aflPose(size_t(kcBone) * 16, 0.0f), aflInvBind(size_t(kcBone) * 12, 0.0f)
    {
        for (int i = 0; i < kcBone; ++i) {
            aflPose[16 * i] = aflPose[16 * i + 5] = aflPose[16 * i + 10] = aflPose[16 * i + 15] = 1.0f;
            aflInvBind[12 * i] = aflInvBind[12 * i + 5] = aflInvBind[12 * i + 10] = 1.0f;
        }
        skel.m_cBone = kcBone;
        skel.m_aflInvBind = aflInvBind.data();
        model.cBone = kcBone;
        model.aflPose[0] = aflPose.data();
        model.pskel = &skel;
        ainst = std::make_unique<CSkinnedInstance[]>(kcInstance);
        for (int i = 0; i < kcInstance; ++i)
            ainst[i].pmodel = &model;
    }
    std::vector<float> aflPose, aflInvBind;
    CModelSkeleton skel;
    SSkinnedModel model;
    std::unique_ptr<CSkinnedInstance[]> ainst;
};

// One frame of palette work: registration, the late batch of submission and the frame's wait.
void BM_PaletteUploadFrame(benchmark::State &state)
{
    PJobManager()->StartWorkers(-1); // refused after the first run; the workers stay
    const int32_t cWorkersSaved = CJobManager::s_cWorkersPerClass;
    CJobManager::s_cWorkersPerClass = int32_t(state.range(0));
    auto pworld = std::make_unique<CWorldManager>();
    pworld->EnsureCurrentView();
    pworld->m_bPresentationMode = kPresentationGameplay;
    SPaletteScene scene;
    for (auto _ : state) {
        pworld->BeginFrame();
        for (int i = 0; i < kcInstance; ++i)
            pworld->RegisterPaletteInstance(&scene.ainst[i], nullptr, false);
        pworld->SubmitViews();
        benchmark::DoNotOptimize(pworld->EndFrame());
    }
    state.SetBytesProcessed(state.iterations() * kcbPalettes);
    CJobManager::s_cWorkersPerClass = cWorkersSaved;
}
BENCHMARK(BM_PaletteUploadFrame)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->UseRealTime();

// The floor: copying the same palette bytes once.
void BM_PaletteBytesMemcpy(benchmark::State &state)
{
    std::vector<uint8_t> abFrom(static_cast<size_t>(kcbPalettes), 1);
    std::vector<uint8_t> abTo(static_cast<size_t>(kcbPalettes));
    for (auto _ : state) {
        std::memcpy(abTo.data(), abFrom.data(), abTo.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kcbPalettes);
}
BENCHMARK(BM_PaletteBytesMemcpy);

// Only the world's entry points of one frame, with the game clock running; compare with the
// whole frame's dispatch (bench_boot's BM_UpdateFrameWithoutClock).
class CWorldOnlyDriver final : public CWorldFrameDriverBase
{
public:
    CWorldOnlyDriver() { m_dtGame = m_dtFrame = 1.0f / 60.0f; }
    void Call(FRAMECALL framecall, int64_t arg) override
    {
        switch (framecall) {
        case FRAMECALL_WorldBeginFrame:
        case FRAMECALL_FireDueWorldTimers:
        case FRAMECALL_WorldRunEarlyFrameLists:
        case FRAMECALL_WorldUpdate:
        case FRAMECALL_WorldPreUpdateViews:
        case FRAMECALL_WorldRunLateFrameLists:
        case FRAMECALL_WorldUpdateLateStage:
        case FRAMECALL_WorldUpdatePresentationMode:
        case FRAMECALL_WorldUpdateViews:
        case FRAMECALL_WorldSetRenderHold:
        case FRAMECALL_WorldPrepareRender:
        case FRAMECALL_WorldSubmitViews:
        case FRAMECALL_WorldBeginFrameViews:
        case FRAMECALL_WorldEndFrame:
        case FRAMECALL_WorldFlushDespawnQueue: PEngineFrameDriver()->Call(framecall, arg); break;
        default: break;
        }
    }
};

void BM_WorldFrameCalls(benchmark::State &state)
{
    PJobManager()->StartWorkers(-1);
    CWorldOnlyDriver driver;
    SFrameState frame;
    for (auto _ : state)
        UpdateFrameWith(&driver, &frame);
    benchmark::DoNotOptimize(frame.m_cFrame);
}
BENCHMARK(BM_WorldFrameCalls);

} // namespace
