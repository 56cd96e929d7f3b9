#include "extern/qvapp/Src/qvmemreport.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

constexpr uint64_t kcbMiB = 1 << 20;

TEST(QvMemoryReport, WakesOncePerPeriodWhateverTheFrameLength)
{
    QvMemoryReport report(1000);
    EXPECT_FALSE(report.NoteFrame(1000 + kmsMemoryReportPeriod - 1));
    EXPECT_TRUE(report.NoteFrame(1000 + kmsMemoryReportPeriod));
    // A frame that took several periods wakes the thread once, and the next period counts
    // from that frame.
    EXPECT_TRUE(report.NoteFrame(1000 + 5 * kmsMemoryReportPeriod));
    EXPECT_FALSE(report.NoteFrame(1000 + 5 * kmsMemoryReportPeriod + 1));
    EXPECT_FALSE(report.NoteFrame(1000 + 6 * kmsMemoryReportPeriod - 1));
    EXPECT_TRUE(report.NoteFrame(1000 + 6 * kmsMemoryReportPeriod));
}

TEST(QvMemoryReport, ReportLineHasTheFiguresInMiBAndTheFrameRate)
{
    SQvMemoryFigures f;
    f.cbWorkingSet = 100 * kcbMiB + 5;
    f.cbPageFile = 200 * kcbMiB;
    f.cbVideoBudget = 4096 * kcbMiB;
    f.cbVideoUsage = 12 * kcbMiB;
    f.cbSystemBudget = 8192 * kcbMiB;
    f.cbSystemUsage = 1 * kcbMiB;
    f.cbDemoted = 3 * kcbMiB;
    EXPECT_EQ(QvMemoryReport::FormatReport(f, " Engine: 7MB", 3600),
              "Working set: 100MB Page file: 200MB Video Budget: 4096MB Video Usage: 12MB Sys Budget: 8192MB "
              "Sys Usage: 1MB Engine: 7MB Demoted: 3MB fps: 60.000000");
    f.fBvhHeap = true;
    f.cbBvhHeap = 64 * kcbMiB;
    f.cbBvhSize = 48 * kcbMiB;
    const std::string text = QvMemoryReport::FormatReport(f, "", 0);
    EXPECT_NE(text.find(" Sys Usage: 1MB BVH heaps: 64MB BVH size: 48MB Demoted: 3MB fps: 0.000000"),
              std::string::npos)
        << text;
}

} // namespace
