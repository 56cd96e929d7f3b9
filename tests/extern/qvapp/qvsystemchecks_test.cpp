#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsystemchecks.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "extern/standin/msgbox/msgbox.h"
#include "extern/standin/registry/registry.h"
#include "tests/extern/qvapp/capturelog.h"
#include "tests/support/temphome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace qv;

constexpr SQvOsVersionRange kaWindowsRow[] = {{{10, 0, 18363, -1}, {-1, -1, -1, -1}}};

TEST(VersionTable, RowsHoldTheirRangeLevelByLevel)
{
    const struct
    {
        SQvOsVersion v;
        bool fWindows; // in the row of the supported Windows versions
        bool fHere;    // in this program's table
    } kaCase[] = {
        {{10, 0, 18362, 9999}, false, true}, {{10, 0, 18363, 0}, true, true},
        {{10, 0, 22631, 4460}, true, true},  {{6, 2, 9200, -1}, false, true},
        {{3, 16, 0, 0}, false, false},       {{3, 17, 0, -1}, false, true},
        {{11, 0, 0, 0}, true, true},
    };
    for (const auto &c : kaCase) {
        EXPECT_EQ(FVersionInTable(c.v, kaWindowsRow), c.fWindows)
            << c.v.major << "." << c.v.minor << "." << c.v.build;
        EXPECT_EQ(FVersionInTable(c.v), c.fHere) << c.v.major << "." << c.v.minor << "." << c.v.build;
    }
    const SQvOsVersion v = OsVersionFromRelease("6.1.0-18-amd64");
    EXPECT_EQ(v.major, 6);
    EXPECT_EQ(v.minor, 1);
    EXPECT_EQ(v.build, 0);
    EXPECT_EQ(v.ubr, 18);
}

class SystemChecksTest : public ::testing::Test
{
protected:
    SystemChecksTest()
    {
        CreateServices();
        m_pvLogOld = SwapServiceForTest(kSlotLog, &m_log);
        msgbox::Reset();
    }
    ~SystemChecksTest() override
    {
        SetProcessorSourceForTest(nullptr, nullptr);
        SwapServiceForTest(kSlotLog, m_pvLogOld);
        DestroyServices();
        msgbox::Reset();
    }
    qmtest::CaptureLog m_log;
    void *m_pvLogOld = nullptr;
};

TEST_F(SystemChecksTest, GateAcceptsEitherRecordAndRefusesWithAMessage)
{
    QvOsVersionInfo version;
    version.api = {2, 6, 32, 0};
    version.registry = {6, 1, 0, 18};
    EXPECT_TRUE(FIsWindowsVersionSupported(version));
    EXPECT_EQ(m_log.lines,
              std::vector<std::string>{"QvApp|Windows version detection mismatch: 2.6 build 32.0 "
                                       "(detected); 6.1 build 0.18 (registry)"});
    EXPECT_TRUE(msgbox::Records().empty());
    version.registry = version.api;
    EXPECT_FALSE(FIsWindowsVersionSupported(version));
    ASSERT_GE(m_log.lines.size(), 2u);
    EXPECT_EQ(m_log.lines[1], "QvApp|Windows version 2.6 build 32.0 not supported");
    ASSERT_EQ(msgbox::Records().size(), 1u);
    // This machine runs.
    EXPECT_TRUE(DetectWindowsVersion(&version));
    EXPECT_TRUE(FIsWindowsVersionSupported(version));
    EXPECT_STREQ(GetSystemInformation()->GetString(kSysInfoOsVersion), version.name.c_str());
}

TEST_F(SystemChecksTest, RegistryRecordReadsTheVersionValuesAndSaysWhichIsMissing)
{
    constexpr char kszKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    const auto setDword = [&](const char *pszName, uint32_t dw) {
        reg::SetMachineValueForTest(kszKey, pszName, reg::kTypeDword, &dw, sizeof(dw));
    };
    struct SCase
    {
        const char *pszMissing; // a value left out; "key": the whole key
        bool fResult;
        SQvOsVersion registry;
        const char *pszLine; // the line logged, or null
    };
    const SCase acase[] = {
        {nullptr, true, {10, 0, 19045, 3803}, nullptr},
        {"UBR", true, {10, 0, 19045, -1}, "QvApp|Failed to get CurrentVersion\\UBR from registry"},
        {"CurrentMinorVersionNumber", false, {-1, -1, -1, -1},
         "QvApp|Failed to get CurrentVersion\\CurrentMajorVersionNumber or "
         "CurrentVersion\\CurrentMinorVersionNumber from registry"},
        {"CurrentBuild", false, {10, 0, -1, 3803}, "QvApp|Failed to get CurrentVersion\\CurrentBuild from registry"},
        {"key", false, {-1, -1, -1, -1}, "QvApp|Failed to open CurrentVersion key on registry"},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszMissing ? c.pszMissing : "all present");
        reg::ResetMachine();
        setDword("CurrentMajorVersionNumber", 10);
        setDword("CurrentMinorVersionNumber", 0);
        setDword("UBR", 3803);
        reg::SetMachineValueForTest(kszKey, "CurrentBuild", reg::kTypeSz, "19045", 6);
        if (c.pszMissing && std::string(c.pszMissing) == "key")
            reg::RemoveMachineKeyForTest(kszKey);
        else if (c.pszMissing)
            reg::RemoveMachineValueForTest(kszKey, c.pszMissing);
        m_log.lines.clear();
        QvOsVersionInfo version;
        EXPECT_EQ(DetectWindowsVersion(&version), c.fResult);
        if (c.fResult || (c.pszMissing && std::string(c.pszMissing) != "key")) {
            EXPECT_EQ(version.registry.major, c.registry.major);
            EXPECT_EQ(version.registry.minor, c.registry.minor);
            EXPECT_EQ(version.registry.build, c.registry.build);
            EXPECT_EQ(version.registry.ubr, c.registry.ubr);
        }
        // Without the registry's revision the system call's stands; the host's may have none.
        std::vector<std::string> lines = m_log.lines;
        std::erase(lines, "QvApp|Failed to get CurrentVersion\\UBR from system");
        if (c.pszLine)
            EXPECT_EQ(lines, std::vector<std::string>{c.pszLine});
        else
            EXPECT_TRUE(m_log.lines.empty());
        // The update revision joins the system call's record whenever the key is there.
        if (!c.pszMissing) {
            EXPECT_EQ(version.api.ubr, 3803);
        }
    }
    reg::ResetMachine();
}

TEST_F(SystemChecksTest, TopologyGivesCoresLogicalProcessorsAndMultithreading)
{
    const std::string root = qmtest::MakeTempDir("cputopo");
    const int aCore[] = {0, 1, 0, 1}; // two cores, two threads each
    for (int i = 0; i < 4; ++i) {
        const std::filesystem::path dir =
            std::filesystem::path(root) / ("cpu" + std::to_string(i)) / "topology";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "physical_package_id") << 0;
        std::ofstream(dir / "core_id") << aCore[i];
    }
    std::filesystem::create_directories(std::filesystem::path(root) / "cpufreq"); // not a processor
    const SQvCpuFeatures features{true, true};
    SetProcessorSourceForTest(root.c_str(), &features);
    QvProcessorInfo::Query();
    EXPECT_TRUE(g_processorInfo.initialised);
    EXPECT_EQ(g_processorInfo.logicalCount, 4u);
    EXPECT_EQ(g_processorInfo.coreCount, 2u);
    EXPECT_TRUE(g_processorInfo.multithreading);
    std::filesystem::remove_all(root);
}

TEST_F(SystemChecksTest, UnreadableTopologyFallsBackWithoutFeatureChecks)
{
    const SQvCpuFeatures none{false, false};
    SetProcessorSourceForTest("", &none);
    QvProcessorInfo::Query(); // would end the process if the features were checked
    EXPECT_FALSE(g_processorInfo.initialised);
    EXPECT_EQ(g_processorInfo.logicalCount, std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(g_processorInfo.coreCount, g_processorInfo.logicalCount);
    EXPECT_FALSE(g_processorInfo.multithreading);
    EXPECT_EQ(m_log.lines,
              std::vector<std::string>{"QvProcessorInfo|Failed to retrieve processor information."});
}

TEST(SystemChecksDeathTest, MissingF16cEndsWithMinusOne)
{
    const SQvCpuFeatures noF16c{true, false};
    EXPECT_EXIT(
        {
            SetProcessorSourceForTest(nullptr, &noF16c);
            QvProcessorInfo::Query();
        },
        ::testing::ExitedWithCode(255), "");
}

} // namespace
