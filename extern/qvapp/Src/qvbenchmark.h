#pragma once

#include "extern/qvapp/Src/qvgraphicsconfig.h"

#include <cstdint>
#include <vector>

// The benchmark service (service slot 27): measures frame rate and frame timings over one or
// more runs, summarises them and writes a text report and per-run frame-time files into the
// user's documents folder. Times are microseconds of a monotonic clock. Game thread only.
namespace qv {

struct SQvBenchStats
{
    uint64_t minFrameTime, maxFrameTime, avgFrameTime, p95FrameTime; // microseconds
    float minFps, maxFps, avgFps, lowFps;
    std::vector<uint64_t> samples; // the kept samples
};

struct SQvBenchRun
{
    float minFps, maxFps, avgFps;
    uint32_t frameCount;
    std::vector<uint64_t> frameTimes; // microseconds since the capture start
    std::vector<uint64_t> memory;     // bytes
    std::vector<uint64_t> series1, series2;
};

class IQvBenchmark
{
public:
    virtual ~IQvBenchmark() = default;
    virtual void Start(float delaySeconds, uint32_t delayFrames, float durationSeconds) = 0;
    virtual void Stop() = 0;
    virtual void SetPaused(bool fPaused) = 0;
    virtual void OnFrame() = 0;
    virtual void GetWriteOptions(bool *pfWriteResults, bool *pfWithDxDiag) = 0;
    virtual void SetWriteOptions(bool fWriteResults, bool fWithDxDiag) = 0;
    virtual float GetMinFps() = 0;
    virtual float GetMaxFps() = 0;
    virtual float GetAverageFps() = 0;
    virtual std::vector<uint64_t> GetFpsHistory() = 0;
    virtual float GetCurrentFps() = 0;
    virtual uint32_t GetFrameCount() = 0;
    virtual uint64_t GetElapsedMicroseconds() = 0;
    virtual bool FIsCapturing() = 0;
    virtual bool FIsRunning() = 0;
    virtual bool FIsActive() = 0;
    virtual bool FIsInitial() = 0;
    virtual void SetRequestFlag(bool f) = 0;
    virtual void SetMultiRun(bool f, int32_t cRuns) = 0;
    virtual void SetSkipConfigDialog(bool f) = 0;
    virtual void SetStoredFlagA(bool f) = 0;
    virtual void SetHoldFlag(bool f) = 0;
    virtual void SetBenchConfig(bool f, const SQvGraphicsConfig &config) = 0;
    virtual void SetStoredFlagB(bool f) = 0;
    virtual void SetFinished(bool f) = 0;
    virtual bool FRequestFlag() = 0;
    virtual bool FMultiRun() = 0;
    virtual int32_t RunsLeft() = 0;
    virtual bool FSkipConfigDialog() = 0;
    virtual bool FStoredFlagA() = 0;
    virtual bool FHoldFlag() = 0;
    virtual bool FGetBenchConfig(SQvGraphicsConfig *pconfig) = 0;
    virtual bool FStoredFlagB() = 0;
    virtual bool FFinished() = 0;
    virtual void SetResultsPrefix(const char16_t *pwszPrefix) = 0;
    virtual void BeginTimer1(uint32_t frame) = 0;
    virtual void EndTimer1() = 0;
    virtual void BeginTimer2(uint32_t frame) = 0;
    virtual void EndTimer2() = 0;
    virtual void ResumeTimer2() = 0;
    virtual void SuspendTimer2() = 0;
    virtual void BeginTimer3(uint32_t frame) = 0;
    virtual void EndTimer3() = 0;
    virtual void AddSample4(uint32_t frame, uint64_t ticks) = 0;
    virtual float GetBoundFraction4() = 0;
    virtual SQvBenchStats GetStats1() = 0;
    virtual SQvBenchStats GetStats2() = 0;
    virtual SQvBenchStats GetStats4() = 0;
    virtual SQvBenchStats GetStats3() = 0;
};

// Made once by the service table.
IQvBenchmark *NewBenchmark();

// Statistics of a series of frame durations (microseconds).
SQvBenchStats ComputeSeriesStats(const std::vector<uint64_t> &series);

// Test seam: the clock the service reads (microseconds); null restores the monotonic clock.
void SetBenchmarkClockForTest(uint64_t (*pfnNow)());

} // namespace qv
