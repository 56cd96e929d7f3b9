#include "ne/boot/frame.h"
#include "ne/core/frameclock.h"
#include "ne/core/jobmgr.h"

#include <benchmark/benchmark.h>

namespace {

// One frame of the loop as the engine runs it, without the platform's update (no window exists
// here): the real call table into every subsystem's frame work as it stands. With
// fClock false the frame clock does not tick, so the clock's minimum frame time does not pad
// the measurement and what remains is the frame's own dispatch.
class CBenchDriver final : public IFrameDriver
{
public:
    explicit CBenchDriver(bool fClock) : m_fClock(fClock) {}
    void Call(FRAMECALL framecall, int64_t arg) override
    {
        if (m_fClock || framecall != FRAMECALL_FrameClockTick)
            PEngineFrameDriver()->Call(framecall, arg);
    }
    bool FAppUpdate(float) override { return true; }
    float DtGame() override { return PEngineFrameDriver()->DtGame(); }
    float DtFrame() override { return PEngineFrameDriver()->DtFrame(); }
    bool FMenuLatencyOverride() override { return PEngineFrameDriver()->FMenuLatencyOverride(); }
    bool FSteamInitialized() override { return PEngineFrameDriver()->FSteamInitialized(); }
    bool FWorldPackLoaded() override { return PEngineFrameDriver()->FWorldPackLoaded(); }
    bool FFsrFrameGenOn() override { return PEngineFrameDriver()->FFsrFrameGenOn(); }
    bool FTerrainExists() override { return PEngineFrameDriver()->FTerrainExists(); }
    int32_t PresentationMode() override { return PEngineFrameDriver()->PresentationMode(); }

private:
    bool m_fClock;
};

void RunFrames(benchmark::State &state, bool fClock)
{
    PJobManager()->StartWorkers(-1); // refused after the first run; the workers stay
    g_frameclock.Start();
    CBenchDriver driver(fClock);
    uint8_t fRun = 1;
    SFrameState frame;
    frame.m_pfRun = &fRun;
    for (auto _ : state)
        UpdateFrameWith(&driver, &frame);
    benchmark::DoNotOptimize(frame.m_cFrame);
}

void BM_UpdateFrame(benchmark::State &state)
{
    RunFrames(state, true);
}
void BM_UpdateFrameWithoutClock(benchmark::State &state)
{
    RunFrames(state, false);
}
BENCHMARK(BM_UpdateFrame);
BENCHMARK(BM_UpdateFrameWithoutClock);

} // namespace

BENCHMARK_MAIN();
