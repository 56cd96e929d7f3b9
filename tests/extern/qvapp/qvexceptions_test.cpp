#include "extern/qvapp/Src/qvcrashomitted.h"
#include "extern/qvapp/Src/qvexceptions_impl.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace qv;

constexpr uint64_t kStackPointer = 0x7ffd00001000;

TEST(QvExceptions, FaultSignalsMapToTheSystemExceptionCodes)
{
    const struct
    {
        int signo;
        int signalCode;
        uint64_t faultAddress;
        uint32_t code;
    } aCase[] = {
        {SIGSEGV, SEGV_MAPERR, 0, kExceptionAccessViolation},
        {SIGSEGV, SEGV_MAPERR, 0x1000, kExceptionAccessViolation},
        {SIGSEGV, SEGV_ACCERR, kStackPointer - 8, kExceptionStackOverflow},    // a call's push
        {SIGSEGV, SEGV_ACCERR, kStackPointer + 4096, kExceptionStackOverflow}, // a frame's probe
        {SIGBUS, BUS_ADRALN, 0x1001, 0x80000002},
        {SIGBUS, BUS_ADRERR, 0x1000, 0xC0000006},
        {SIGFPE, FPE_INTDIV, 0, 0xC0000094},
        {SIGFPE, FPE_FLTINV, 0, 0xC0000090},
        {SIGILL, ILL_ILLOPN, 0, 0xC000001D},
        {SIGILL, ILL_PRVOPC, 0, 0xC0000096},
        {SIGABRT, SI_TKILL, 0, kExceptionFatalAppExit},
        {SIGFPE, SI_USER, 0, kExceptionFatalAppExit},
    };
    for (const auto &test : aCase)
        EXPECT_EQ(ExceptionCodeOfSignal(test.signo, test.signalCode, test.faultAddress, kStackPointer),
                  test.code)
            << test.signo << " " << test.signalCode;
    // Without a stack pointer nothing is taken for an overflow.
    EXPECT_EQ(ExceptionCodeOfSignal(SIGSEGV, SEGV_MAPERR, 8, 0), kExceptionAccessViolation);
}

class QvExceptionsService : public testing::Test
{
protected:
    std::string Describe(uint32_t code, int signo)
    {
        SQvExceptionPointers ex;
        ex.code = code;
        ex.signal = signo;
        std::string text;
        m_pexceptions->DescribeException(&text, ex);
        return text;
    }

    std::unique_ptr<QvExceptionsImpl> m_pexceptions = std::make_unique<QvExceptionsImpl>();
};

TEST_F(QvExceptionsService, CodesAreDescribedByTheTableThenBySignalThenAsUnknown)
{
    EXPECT_EQ(Describe(0xC0000005, SIGSEGV), "Access violation");
    EXPECT_EQ(Describe(0xC00000FD, SIGSEGV), "Stack overflow");
    EXPECT_EQ(Describe(0x80000001, 0), "Guard page");
    EXPECT_EQ(Describe(0xC0000008, 0), "Invalid handle");
    EXPECT_EQ(Describe(kExceptionFatalAppExit, SIGABRT), strsignal(SIGABRT));
    EXPECT_EQ(Describe(kExceptionCppUnhandled, 0), "Unknown exception");
}

TEST_F(QvExceptionsService, CrashValueChangesOnlyForANewValueOfANamedKey)
{
    EXPECT_FALSE(m_pexceptions->SetCrashValue("", "value"));
    EXPECT_FALSE(m_pexceptions->SetCrashValue(nullptr, "value"));
    EXPECT_TRUE(m_pexceptions->SetCrashValue("Level", "Harbour"));
    EXPECT_FALSE(m_pexceptions->SetCrashValue("Level", "Harbour"));
    EXPECT_TRUE(m_pexceptions->SetCrashValue("Level", "Keep"));
    // A null value is the empty text.
    EXPECT_TRUE(m_pexceptions->SetCrashValue("Mission", nullptr));
    EXPECT_FALSE(m_pexceptions->SetCrashValue("Mission", ""));
}

TEST_F(QvExceptionsService, MetadataTakesCustomValuesUnderTheFixedKeysAndDropsOmittedOnes)
{
    m_pexceptions->SetCrashValue("Level", "Harbour");
    m_pexceptions->SetCrashValue("Platform", "Toaster");
    m_pexceptions->SetCrashValue("DisplaySettings_WindowLeft", "10");
    EXPECT_TRUE(m_pexceptions->Metadata().empty());

    m_pexceptions->RefreshCrashMetadata();
    CrashMap metadata = m_pexceptions->Metadata();
    EXPECT_EQ(metadata["Level"], "Harbour");
    EXPECT_EQ(metadata["Platform"], "PC");
    EXPECT_EQ(metadata.count("DisplaySettings_WindowLeft"), 0u);

    // A refresh drops what is no longer there and takes what changed.
    m_pexceptions->SetCrashValue("Level", "Keep");
    m_pexceptions->RefreshCrashMetadata();
    EXPECT_EQ(m_pexceptions->Metadata()["Level"], "Keep");
}

TEST(QvExceptionsMetadata, SettingsTextBecomesOneDisplaySettingPerLine)
{
    CrashMap map;
    AddDisplaySettings("VSync=1\r\nWindowLeft=-20\r\nHDR=false\r\nFOVCorrection=1.000000\r\nTail=cut", &map);
    EXPECT_EQ(map, (CrashMap{{"DisplaySettings_VSync", "1"},
                             {"DisplaySettings_WindowLeft", "-20"},
                             {"DisplaySettings_HDR", "false"},
                             {"DisplaySettings_FOVCorrection", "1.000000"}}));
    EraseOmittedDisplaySettings(&map);
    EXPECT_EQ(map, (CrashMap{{"DisplaySettings_VSync", "1"}, {"DisplaySettings_HDR", "false"}}));
}

} // namespace
