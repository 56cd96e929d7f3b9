#include "extern/qvapp/Src/qvbenchmark.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvtext.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <unistd.h>

namespace qv {

std::string RunDiagnosticsTool(); // qvbenchmark_dxdiag.cpp

namespace {

constexpr char kszChannel[] = "Benchmark";
constexpr uint64_t kcusSecond = 1000000;
constexpr uint32_t kcusWindow = 20000;
constexpr float kOutlierFactor = 1.2f;
constexpr double kPercentile = 0.95;
constexpr double kLowFpsShare = 0.05;
constexpr double kExtremeShare = 0.4;
constexpr size_t kcchResultsPath = 260;
constexpr size_t kcchComputerName = 15; // including the terminator
constexpr uint64_t kcbMegabyte = 1048576;

uint64_t NowMonotonic()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t (*s_pfnNow)() = &NowMonotonic; // game thread; tests swap it

uint64_t Now()
{
    return s_pfnNow();
}

std::string ComputerName()
{
    char sz[kcchComputerName] = {};
    if (gethostname(sz, sizeof(sz)) != 0 || !sz[0])
        return "X";
    sz[kcchComputerName - 1] = 0;
    return sz;
}

std::string Narrow(const char16_t *pwsz)
{
    if (!pwsz)
        return std::string();
    return WideToMultiByte(pwsz, int(std::char_traits<char16_t>::length(pwsz)), kcpUtf8);
}

// The average of a list after x / 2 values at each end are left out.
float TrimmedAverage(std::vector<float> values, size_t cExcluded)
{
    std::sort(values.begin(), values.end());
    const size_t first = cExcluded / 2;
    const size_t last = values.size() - cExcluded / 2;
    if (last <= first)
        return 0.0f;
    float sum = 0.0f;
    for (size_t i = first; i < last; ++i)
        sum += values[i];
    return sum / float(last - first);
}

class QvBenchmarkImpl final : public IQvBenchmark
{
public:
    QvBenchmarkImpl() = default;

    void Start(float delaySeconds, uint32_t delayFrames, float durationSeconds) override
    {
        if (m_fRunning) {
            LogChannel(kszChannel, "Assertion failed: \"%s\"", "!s_bIsRunning");
            return;
        }
        LogChannel(kszChannel, "Benchmark started.");
        m_captureFirstFrame = 0;
        m_fMemoryTracking = false; // video memory is reported by the Direct3D 12 adapter only
        m_fRunning = true;
        m_fPaused = false;
        m_delayFrames = delayFrames;
        m_delaySeconds = std::max(delaySeconds, 0.0f);
        m_durationSeconds = std::max(durationSeconds, 0.0f);
        m_fCapturing = m_delaySeconds == 0.0f && m_delayFrames == 0;
        if (m_fCapturing)
            LogChannel(kszChannel, "Benchmark delay expired (delay of 0); starting statistics capture.");
        m_fFinished = false;
        if (m_resultsPrefix.empty()) {
            IQvApp *papp = GetApp();
            m_resultsPrefix =
                (papp ? Narrow(papp->PszProductFolderName()) : std::string()) + "_benchmarkresults";
        }
        const uint64_t t = Now();
        m_captureStart = t;
        m_pauseStart = m_pausedTotal = 0;
        m_frameCounter = 0;
        m_historyAccumulator = 0;
        ResetFps();
        m_previousFrame = t;
        m_windowStart = m_captureStart;
        m_windowFrameCounter = 0;
        m_frameTimes.push_back(0);
        m_fpsHistory.clear();
        if (m_fMemoryTracking)
            m_memory.push_back(QueryVideoMemory());
    }

    void Stop() override
    {
        LogChannel(kszChannel, "Benchmark stopped.");
        if (m_fMultiRun) {
            m_runsLeft = std::max(m_runsLeft - 1, 0);
            m_fMultiRun = m_runsLeft != 0;
        }
        const size_t n = std::min({m_series4.size(), m_series3.size(), m_series2.size(), m_series1.size()});
        m_runs.push_back(SQvBenchRun{m_minFps, m_maxFps, m_avgFps, uint32_t(n), m_frameTimes, m_memory,
                                     m_series1, m_series2});
        std::vector<uint64_t> *apSeries[4] = {&m_series1, &m_series2, &m_series4, &m_series3};
        SQvBenchStats *apStats[4] = {&m_stats1, &m_stats2, &m_stats4, &m_stats3};
        for (int i = 0; i < 4; ++i) {
            apSeries[i]->resize(n);
            *apStats[i] = ComputeSeriesStats(*apSeries[i]);
        }
        size_t cRemain = n;
        for (size_t i = n; i-- > 0;) {
            bool fOutlier = false;
            for (int b = 0; b < 4 && !fOutlier; ++b)
                fOutlier = float((*apSeries[b])[i]) > kOutlierFactor * float(apStats[b]->p95FrameTime);
            if (!fOutlier)
                continue;
            for (SQvBenchStats *pstats : apStats)
                pstats->samples.erase(pstats->samples.begin() + ptrdiff_t(i));
            --cRemain;
        }
        m_frameCounter = uint32_t(cRemain);
        m_frameTimes.clear();
        m_memory.clear();
        for (std::vector<uint64_t> *pseries : apSeries)
            pseries->clear();
        if (!m_fMultiRun) {
            if (m_fWriteResults) {
                WriteResults(m_fWithDxDiag);
                m_fWriteResults = m_fWithDxDiag = false;
            }
            m_runs.clear();
            m_fFinished = true;
        }
        m_windowStart = 0;
        m_windowFrameCounter = 0;
        m_fInitial = false;
        m_fRunning = false;
        m_fPaused = false;
    }

    // Only a running benchmark pauses and only a paused one resumes: resuming a stopped
    // benchmark must not start counting again without a run.
    void SetPaused(bool fPaused) override
    {
        if (fPaused && m_fRunning) {
            m_pauseStart = Now();
            m_fRunning = false;
            m_fPaused = true;
        } else if (!fPaused && m_fPaused) {
            m_pausedTotal += Now() - m_pauseStart;
            m_fRunning = true;
            m_fPaused = false;
        }
    }

    void OnFrame() override
    {
        const uint64_t t = Now();
        const uint64_t dt = t - m_previousFrame;
        m_currentFps = dt ? float(kcusSecond) / float(dt) : 0.0f;
        m_historyAccumulator += dt;
        if (m_historyAccumulator > kcusSecond) {
            m_fpsHistory.push_back(uint64_t(m_currentFps));
            m_historyAccumulator = 0;
        }
        if (m_fRunning) {
            const uint64_t e = t - m_pausedTotal - m_captureStart;
            if (m_fCapturing) {
                m_frameTimes.push_back(e);
                if (t > m_windowStart + m_cusWindow) {
                    const float fps = float(kcusSecond) / float(t - m_windowStart) *
                                      float(m_frameCounter - m_windowFrameCounter);
                    m_minFps = std::min(m_minFps, fps);
                    m_maxFps = std::max(m_maxFps, fps);
                    m_windowStart = t;
                    m_windowFrameCounter = m_frameCounter;
                }
                if (e)
                    m_avgFps = float(kcusSecond) / float(e) * float(m_frameCounter);
                if (m_fMemoryTracking)
                    m_memory.push_back(QueryVideoMemory());
                if (m_durationSeconds > 0.0f && e > uint64_t(m_durationSeconds * float(kcusSecond))) {
                    LogChannel(kszChannel, "Benchmark stopping because the duration has expired.");
                    Stop();
                }
            } else if (e >= uint64_t(m_delaySeconds * float(kcusSecond)) && m_frameCounter >= m_delayFrames) {
                LogChannel(kszChannel, "Benchmark delay expired; starting statistics capture.");
                m_fCapturing = true;
                ResetFps();
                m_captureStart = t;
                m_frameCounter = 0;
                m_windowStart = t;
                m_windowFrameCounter = 0;
            }
            ++m_frameCounter;
        }
        m_previousFrame = t;
    }

    void GetWriteOptions(bool *pfWriteResults, bool *pfWithDxDiag) override
    {
        if (pfWriteResults)
            *pfWriteResults = m_fWriteResults;
        if (pfWithDxDiag)
            *pfWithDxDiag = m_fWithDxDiag;
    }
    void SetWriteOptions(bool fWriteResults, bool fWithDxDiag) override
    {
        m_fWriteResults = fWriteResults;
        m_fWithDxDiag = fWithDxDiag;
    }
    float GetMinFps() override { return m_minFps == std::numeric_limits<float>::max() ? 0.0f : m_minFps; }
    float GetMaxFps() override { return m_maxFps == -std::numeric_limits<float>::max() ? 0.0f : m_maxFps; }
    float GetAverageFps() override { return m_avgFps; }
    std::vector<uint64_t> GetFpsHistory() override { return m_fpsHistory; }
    float GetCurrentFps() override { return m_currentFps; }
    uint32_t GetFrameCount() override { return m_frameCounter; }
    uint64_t GetElapsedMicroseconds() override { return Now() - m_captureStart; }
    bool FIsCapturing() override { return m_fCapturing; }
    bool FIsRunning() override { return m_fRunning; }
    bool FIsActive() override { return m_fRequest || m_fRunning || m_fHold; }
    bool FIsInitial() override { return m_fInitial; }
    void SetRequestFlag(bool f) override { m_fRequest = f; }
    void SetMultiRun(bool f, int32_t cRuns) override
    {
        m_fMultiRun = f;
        m_runsLeft = cRuns;
    }
    void SetSkipConfigDialog(bool f) override { m_fSkipConfigDialog = f; }
    void SetStoredFlagA(bool f) override { m_fStoredA = f; }
    void SetHoldFlag(bool f) override { m_fHold = f; }
    void SetBenchConfig(bool f, const SQvGraphicsConfig &config) override
    {
        m_fConfig = f;
        m_benchConfig = config;
    }
    void SetStoredFlagB(bool f) override { m_fStoredB = f; }
    void SetFinished(bool f) override { m_fFinished = f; }
    bool FRequestFlag() override { return m_fRequest; }
    bool FMultiRun() override { return m_fMultiRun; }
    int32_t RunsLeft() override { return m_runsLeft; }
    bool FSkipConfigDialog() override { return m_fSkipConfigDialog; }
    bool FStoredFlagA() override { return m_fStoredA; }
    bool FHoldFlag() override { return m_fHold; }
    bool FGetBenchConfig(SQvGraphicsConfig *pconfig) override
    {
        if (pconfig)
            *pconfig = m_benchConfig;
        return m_fConfig;
    }
    bool FStoredFlagB() override { return m_fStoredB; }
    bool FFinished() override { return m_fFinished; }
    void SetResultsPrefix(const char16_t *pwszPrefix) override { m_resultsPrefix = Narrow(pwszPrefix); }

    void BeginTimer1(uint32_t frame) override
    {
        if (!m_fRunning) {
            m_timer1 = 0;
            return;
        }
        if (!m_captureFirstFrame)
            m_captureFirstFrame = frame;
        m_timer1 = Now();
    }
    void EndTimer1() override { EndTimer(&m_timer1, &m_series1); }
    void BeginTimer2(uint32_t frame) override { BeginTimer(frame, &m_timer2); }
    void EndTimer2() override { EndTimer(&m_timer2, &m_series2); }
    void ResumeTimer2() override
    {
        if (m_fRunning)
            m_timer2 += Now();
    }
    void SuspendTimer2() override
    {
        if (m_fRunning)
            m_timer2 -= Now();
    }
    void BeginTimer3(uint32_t frame) override { BeginTimer(frame, &m_timer3); }
    void EndTimer3() override { EndTimer(&m_timer3, &m_series3); }
    void AddSample4(uint32_t frame, uint64_t ticks) override
    {
        if (m_timer2 && FTimedFrame(frame)) {
            IQvApp *papp = GetApp();
            const int32_t cGpu = papp ? std::max(papp->MultiGpuCount(), 1) : 1;
            m_series4.push_back(ticks / uint64_t(cGpu));
        }
    }

    float GetBoundFraction4() override
    {
        const size_t n =
            std::min({m_stats4.samples.size(), m_stats1.samples.size(), m_stats2.samples.size()});
        if (!n)
            return 0.0f;
        size_t cBound = 0;
        for (size_t i = 0; i < n; ++i)
            if (m_stats4.samples[i] > m_stats1.samples[i] && m_stats4.samples[i] > m_stats2.samples[i])
                ++cBound;
        return float(cBound) / float(n);
    }
    SQvBenchStats GetStats1() override { return m_stats1; }
    SQvBenchStats GetStats2() override { return m_stats2; }
    SQvBenchStats GetStats4() override { return m_stats4; }
    SQvBenchStats GetStats3() override { return m_stats3; }

private:
    void ResetFps()
    {
        m_minFps = std::numeric_limits<float>::max();
        m_maxFps = -std::numeric_limits<float>::max();
        m_avgFps = 0.0f;
    }

    bool FTimedFrame(uint32_t frame) const
    {
        return m_fRunning && m_captureFirstFrame && frame >= m_captureFirstFrame;
    }

    void BeginTimer(uint32_t frame, uint64_t *pstart) { *pstart = FTimedFrame(frame) ? Now() : 0; }

    void EndTimer(uint64_t *pstart, std::vector<uint64_t> *pseries)
    {
        if (*pstart && m_fRunning)
            pseries->push_back(Now() - *pstart);
        *pstart = 0;
    }

    // Video memory in use; only the Direct3D 12 adapter reports it, so 0 here.
    static uint64_t QueryVideoMemory() { return 0; }

    FILE *OpenResultsFile(const char *pszLabel)
    {
        IQvApp *papp = GetApp();
        std::string folder = papp ? Narrow(papp->PszDocumentsFolder()) : std::string();
        if (folder.empty())
            folder = ProductDocumentsFolder();
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char szPath[kcchResultsPath + 1];
        const int cch =
            std::snprintf(szPath, sizeof(szPath), "%s%s_%s_%s%04i-%02i-%02i_%02i.%02i.%02i.txt",
                          folder.c_str(), m_resultsPrefix.c_str(), ComputerName().c_str(), pszLabel,
                          tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        if (cch < 0 || size_t(cch) > kcchResultsPath)
            return nullptr;
        return std::fopen(szPath, "wb");
    }

    void WriteResults(bool fWithDxDiag)
    {
        const int r = int(m_runs.size());
        char sz[512];
        std::string text;
        std::snprintf(sz, sizeof(sz), "\r\nRaw Benchmark Statistics for %i %s:\r\n", r,
                      r <= 1 ? "run" : "runs");
        text += sz;
        std::vector<float> aMin, aMax, aAvg;
        for (int k = 0; k < r; ++k) {
            const SQvBenchRun &run = m_runs[size_t(k)];
            std::snprintf(sz, sizeof(sz),
                          "\r\n\tBenchmark Statistics (Run No. %i):\r\n\t\tMin FPS: %.1f\r\n\t\tMax FPS: "
                          "%.1f\r\n\t\tAverage FPS: %.1f\r\n\t\tNum Frames: %i\r\n",
                          k + 1, double(run.minFps), double(run.maxFps), double(run.avgFps),
                          int(run.frameCount));
            text += sz;
            aMin.push_back(run.minFps);
            aMax.push_back(run.maxFps);
            aAvg.push_back(run.avgFps);
        }
        const int x = 2 * (int(r * kExtremeShare) / 2);
        std::snprintf(sz, sizeof(sz),
                      "\r\nAverage Benchmark Statistics for %i runs with %i extremes excluded:", r, x);
        text += sz;
        std::snprintf(sz, sizeof(sz), "\r\n\tMin FPS: %.1f\r\n\tMax FPS: %.1f\r\n\tAverage FPS: %.1f\r\n\r\n",
                      double(TrimmedAverage(aMin, size_t(x))), double(TrimmedAverage(aMax, size_t(x))),
                      double(TrimmedAverage(aAvg, size_t(x))));
        text += sz;
        if (m_fMemoryTracking) {
            std::snprintf(sz, sizeof(sz), "\r\nVideo Memory Budget: %llu MB\r\n",
                          static_cast<unsigned long long>(m_videoMemoryBudget / kcbMegabyte));
            text += sz;
        }
        text += "\r\nSettings:\r\n\r\n";
        IQvApp *papp = GetApp();
        IQvSettings *psettings = GetSettings();
        std::string settingsText;
        if (papp && psettings && papp->PGraphicsConfig())
            psettings->WriteSettingsText(*papp->PGraphicsConfig(), &settingsText);
        text += settingsText;
        text += "\r\n";
        if (fWithDxDiag)
            text += RunDiagnosticsTool();

        if (FILE *pfile = OpenResultsFile("")) {
            std::fwrite(text.data(), 1, text.size(), pfile);
            std::fclose(pfile);
        } else {
            LogChannel(kszChannel, "Could not create benchmark results file!");
        }

        for (const SQvBenchRun &run : m_runs) {
            FILE *pfile = OpenResultsFile("frametimes_");
            if (!pfile)
                continue;
            const bool fMemory = m_fMemoryTracking && !run.memory.empty();
            std::fprintf(pfile, "Frame, Time (ms), Delta (ms)%s\n", fMemory ? " , Memory (mb)" : "");
            uint64_t previous = 0;
            for (size_t j = 0; j < run.frameTimes.size(); ++j) {
                const uint64_t stamp = run.frameTimes[j];
                const double delta = j ? double(stamp - previous) / 1000.0 : 0.0;
                if (fMemory)
                    std::fprintf(pfile, "%5i,%6.3f,%6.3f,%llu\n", int(j + 1), double(stamp) / 1000.0, delta,
                                 static_cast<unsigned long long>(
                                     j < run.memory.size() ? run.memory[j] / kcbMegabyte : 0));
                else
                    std::fprintf(pfile, "%5i,%6.3f,%6.3f\n", int(j + 1), double(stamp) / 1000.0, delta);
                previous = stamp;
            }
            std::fclose(pfile);
        }
    }

    float m_delaySeconds = 0.0f, m_durationSeconds = 0.0f;
    uint32_t m_delayFrames = 0;
    bool m_fInitial = true;
    bool m_fRunning = false;
    bool m_fPaused = false; // a running benchmark was paused and may resume
    bool m_fWriteResults = false, m_fWithDxDiag = false;
    float m_minFps = 0.0f, m_maxFps = 0.0f, m_avgFps = 0.0f, m_currentFps = 0.0f;
    int32_t m_runsLeft = 0;
    bool m_fRequest = false, m_fMultiRun = false, m_fSkipConfigDialog = false, m_fStoredA = false;
    bool m_fHold = false, m_fStoredB = false, m_fConfig = false, m_fFinished = false;
    bool m_fMemoryTracking = false;
    SQvGraphicsConfig m_benchConfig{};
    uint64_t m_captureStart = 0;
    uint32_t m_frameCounter = 0, m_captureFirstFrame = 0;
    uint64_t m_pauseStart = 0, m_pausedTotal = 0, m_previousFrame = 0;
    uint32_t m_cusWindow = kcusWindow;
    uint64_t m_windowStart = 0, m_windowFrameCounter = 0;
    uint64_t m_timer1 = 0, m_timer2 = 0, m_timer3 = 0, m_historyAccumulator = 0;
    bool m_fCapturing = false;
    uint64_t m_videoMemoryBudget = 0;
    std::string m_resultsPrefix; // UTF-8
    std::vector<SQvBenchRun> m_runs;
    std::vector<uint64_t> m_frameTimes, m_fpsHistory, m_series1, m_series2, m_series4, m_series3, m_memory;
    SQvBenchStats m_stats1{}, m_stats2{}, m_stats4{}, m_stats3{};
};

} // namespace

SQvBenchStats ComputeSeriesStats(const std::vector<uint64_t> &series)
{
    SQvBenchStats stats{};
    stats.samples = series;
    if (series.empty())
        return stats;
    uint64_t sum = 0;
    stats.minFrameTime = std::numeric_limits<uint64_t>::max();
    for (uint64_t sample : series) {
        stats.minFrameTime = std::min(stats.minFrameTime, sample);
        stats.maxFrameTime = std::max(stats.maxFrameTime, sample);
        sum += sample;
    }
    stats.avgFrameTime = sum / series.size();
    std::vector<uint64_t> sorted = series;
    std::sort(sorted.begin(), sorted.end());
    stats.p95FrameTime = sorted[std::min(size_t(double(sorted.size()) * kPercentile), sorted.size() - 1)];

    stats.minFps = std::numeric_limits<float>::max();
    stats.maxFps = 0.0f;
    std::vector<float> aFps;
    size_t first = 0;
    uint64_t total = 0;
    for (size_t i = 0; i < series.size(); ++i) {
        total += series[i];
        if (total < kcusSecond)
            continue;
        const float fps = float(i + 1 - first) * float(kcusSecond) / float(total);
        stats.minFps = std::min(stats.minFps, fps);
        stats.maxFps = std::max(stats.maxFps, fps);
        aFps.push_back(fps);
        while (total >= kcusSecond && first <= i)
            total -= series[first++];
    }
    if (aFps.empty()) {
        stats.minFps = 0.0f;
        return stats;
    }
    stats.avgFps = float(double(series.size()) * double(kcusSecond) / double(sum));
    std::sort(aFps.begin(), aFps.end());
    stats.lowFps = aFps[size_t(double(aFps.size()) * kLowFpsShare)];
    return stats;
}

IQvBenchmark *NewBenchmark()
{
    return new QvBenchmarkImpl();
}

void SetBenchmarkClockForTest(uint64_t (*pfnNow)())
{
    s_pfnNow = pfnNow ? pfnNow : &NowMonotonic;
}

} // namespace qv
