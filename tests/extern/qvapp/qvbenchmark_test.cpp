#include "extern/qvapp/Src/qvbenchmark.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

using namespace qv;

uint64_t s_now = 0;
uint64_t FakeNow()
{
    return s_now;
}

class BenchmarkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_now = 1000000;
        SetBenchmarkClockForTest(&FakeNow);
    }
    void TearDown() override { SetBenchmarkClockForTest(nullptr); }

    // One frame of dt microseconds with the four timed series.
    void Frame(uint64_t dt, uint64_t t1 = 5000, uint64_t t2 = 6000, uint64_t t3 = 7000, uint64_t t4 = 4000)
    {
        const uint32_t frame = ++m_frame;
        m_pbench->BeginTimer1(frame);
        m_pbench->BeginTimer2(frame);
        m_pbench->BeginTimer3(frame);
        s_now += t1;
        m_pbench->EndTimer1();
        s_now += t2 - t1;
        m_pbench->AddSample4(frame, t4);
        m_pbench->EndTimer2();
        s_now += t3 - t2;
        m_pbench->EndTimer3();
        s_now += dt - t3;
        m_pbench->OnFrame();
    }

    qmtest::ScopedHome m_home{"qvbenchmark"};
    std::unique_ptr<IQvBenchmark> m_pbench{NewBenchmark()};
    uint32_t m_frame = 0;
};

std::vector<std::filesystem::path> ResultFiles()
{
    std::vector<std::filesystem::path> paths;
    for (const auto &entry : std::filesystem::directory_iterator(ProductDocumentsFolder()))
        if (entry.path().extension() == ".txt")
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The report, and the (last) frame-time file; names differ by label and time of day.
std::filesystem::path ResultFile(bool fFrameTimes)
{
    for (const auto &path : ResultFiles())
        if ((path.filename().string().find("_frametimes_") != std::string::npos) == fFrameTimes)
            return path;
    return std::filesystem::path();
}
std::filesystem::path ReportFile()
{
    return ResultFile(false);
}
std::filesystem::path FrameTimesFile()
{
    return ResultFile(true);
}

std::string ReadAll(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream ss;
    ss << file.rdbuf();
    return ss.str();
}

TEST(BenchmarkStats, WindowFpsPercentileAndLowFps)
{
    // Ten 100 ms frames, then ten 50 ms frames.
    std::vector<uint64_t> series(10, 100000);
    series.insert(series.end(), 10, 50000);
    const SQvBenchStats stats = ComputeSeriesStats(series);
    EXPECT_EQ(stats.minFrameTime, 50000u);
    EXPECT_EQ(stats.maxFrameTime, 100000u);
    EXPECT_EQ(stats.avgFrameTime, 75000u);
    EXPECT_EQ(stats.p95FrameTime, 100000u);
    EXPECT_FLOAT_EQ(stats.minFps, 10.0f);
    EXPECT_FLOAT_EQ(stats.maxFps, 15.0f); // five 100 ms frames and ten 50 ms frames
    EXPECT_FLOAT_EQ(stats.avgFps, 20.0f * 1000000.0f / 1500000.0f);
    EXPECT_FLOAT_EQ(stats.lowFps, 10.0f);

    const SQvBenchStats none = ComputeSeriesStats({});
    EXPECT_EQ(none.maxFrameTime, 0u);
    const SQvBenchStats shortRun = ComputeSeriesStats({1000, 2000});
    EXPECT_EQ(shortRun.avgFps, 0.0f); // no full second: no window FPS
    EXPECT_EQ(shortRun.lowFps, 0.0f);
}

TEST_F(BenchmarkTest, NoFramesReadsZeroFps)
{
    EXPECT_TRUE(m_pbench->FIsInitial());
    m_pbench->Start(0.0f, 0, 0.0f);
    EXPECT_TRUE(m_pbench->FIsCapturing());
    EXPECT_EQ(m_pbench->GetMinFps(), 0.0f);
    EXPECT_EQ(m_pbench->GetMaxFps(), 0.0f);
    m_pbench->Stop();
    EXPECT_TRUE(m_pbench->FFinished());
    EXPECT_FALSE(m_pbench->FIsRunning());
}

TEST_F(BenchmarkTest, DelayInFramesStartsCaptureOnItsFrame)
{
    m_pbench->Start(0.0f, 3, 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(m_pbench->FIsCapturing()) << i;
        Frame(10000);
    }
    Frame(10000);
    EXPECT_TRUE(m_pbench->FIsCapturing());
    EXPECT_EQ(m_pbench->GetFrameCount(), 1u);
}

TEST_F(BenchmarkTest, ResumeOnlyResumesAPausedRun)
{
    m_pbench->SetPaused(false); // nothing runs: nothing starts
    EXPECT_FALSE(m_pbench->FIsRunning());
    m_pbench->Start(0.0f, 0, 0.0f);
    Frame(10000);
    m_pbench->SetPaused(true);
    EXPECT_FALSE(m_pbench->FIsRunning());
    s_now += 5000000; // paused time does not count
    m_pbench->OnFrame();
    m_pbench->SetPaused(false);
    EXPECT_TRUE(m_pbench->FIsRunning());
    Frame(10000);
    EXPECT_LT(m_pbench->GetElapsedMicroseconds() - 5000000, 30000u);
    m_pbench->Stop();
    m_pbench->SetPaused(false);
    EXPECT_FALSE(m_pbench->FIsRunning());
}

TEST_F(BenchmarkTest, RunWritesReportAndFrameTimesAndDropsOutliers)
{
    m_pbench->SetResultsPrefix(u"Quillmarch_bench");
    m_pbench->SetWriteOptions(true, true);
    m_pbench->Start(0.0f, 0, 0.0f);
    for (int i = 0; i < 99; ++i)
        Frame(20000);
    Frame(20000, 5000, 6000, 19000, 4000); // series 3 far above its 95th percentile
    m_pbench->SetPaused(true);
    s_now += 1000000;
    m_pbench->SetPaused(false);
    Frame(20000);
    EXPECT_NEAR(m_pbench->GetMaxFps(), 50.0f, 0.01f);
    m_pbench->Stop();

    EXPECT_EQ(m_pbench->GetFrameCount(), 100u); // 101 timed frames, one dropped
    const SQvBenchStats stats3 = m_pbench->GetStats3();
    EXPECT_EQ(stats3.samples.size(), 100u);
    EXPECT_EQ(stats3.p95FrameTime, 7000u);
    EXPECT_EQ(m_pbench->GetStats1().samples.size(), 100u);
    EXPECT_EQ(m_pbench->GetBoundFraction4(), 0.0f);
    bool fWrite = true, fDxDiag = true;
    m_pbench->GetWriteOptions(&fWrite, &fDxDiag);
    EXPECT_FALSE(fWrite);
    EXPECT_FALSE(fDxDiag);

    const std::string report = ReadAll(ReportFile());
    const std::string frames = ReadAll(FrameTimesFile());
    EXPECT_EQ(ReportFile().filename().string().rfind("Quillmarch_bench_", 0), 0u);
    EXPECT_NE(report.find("\r\nRaw Benchmark Statistics for 1 run:\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\t\tMax FPS: 50.0\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\t\tNum Frames: 101\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Average Benchmark Statistics for 1 runs with 0 extremes excluded:"),
              std::string::npos);
    EXPECT_NE(report.find("\r\nSettings:\r\n\r\n"), std::string::npos);
    EXPECT_NE(report.find("DxDiag FAILED (1)\r\n"), std::string::npos); // no diagnostics tool here
    EXPECT_EQ(frames.rfind("Frame, Time (ms), Delta (ms)\n    1, 0.000, 0.000\n    2,20.000,20.000\n", 0), 0u)
        << frames.substr(0, 200);
    EXPECT_NE(frames.find("  102,2020.000,20.000\n"), std::string::npos); // the pause left out
}

TEST_F(BenchmarkTest, FiveRunsAverageTheMiddleThree)
{
    m_pbench->SetWriteOptions(true, false);
    m_pbench->SetMultiRun(true, 5);
    // Averages of 95, 47.5, 38, 23.75 and 19 fps: the middle three average 36.4.
    const uint64_t aFrame[5] = {10000, 20000, 25000, 40000, 50000};
    for (uint64_t dt : aFrame) {
        m_pbench->Start(0.0f, 0, 0.0f);
        for (int i = 0; i < 20; ++i)
            Frame(dt, 1000, 2000, 3000, 500);
        m_pbench->Stop();
    }
    EXPECT_FALSE(m_pbench->FMultiRun());
    EXPECT_EQ(m_pbench->RunsLeft(), 0);
    const std::string report = ReadAll(ReportFile());
    EXPECT_NE(report.find("Raw Benchmark Statistics for 5 runs:"), std::string::npos) << report;
    EXPECT_NE(report.find("for 5 runs with 2 extremes excluded:\r\n\tMin FPS: "), std::string::npos)
        << report;
    EXPECT_NE(report.find("\tAverage FPS: 36.4\r\n\r\n"), std::string::npos) << report;
}

} // namespace
