#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/crashclient/crashclient.h"
#include "extern/standin/modules/modules.h"
#include "tests/extern/qvapp/crashchild.h"
#include "tests/extern/qvapp/dumpreader.h"
#include "extern/qvapp/Src/qvpaths.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

// The crashes are real: no sanitizer check may turn them into a report of its own first.
#define QM_CRASH_AS_SHIPPED __attribute__((noinline, no_sanitize("address", "undefined")))

namespace {

using namespace qv;

QM_CRASH_AS_SHIPPED void NullWrite()
{
    volatile int *volatile pi = nullptr;
    *pi = 1;
}

QM_CRASH_AS_SHIPPED int Recurse(int depth)
{
    volatile char ab[512];
    ab[0] = char(depth);
    if (depth == INT_MAX)
        return 0;
    return Recurse(depth + 1) + ab[0];
}

void StackOverflow()
{
    Recurse(0);
}

void Abort()
{
    std::abort();
}

void NullWriteOnAThread()
{
    std::thread(NullWrite).join();
}

void UncaughtExceptionOnAThread()
{
    std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
}

void SetLevel()
{
    GetExceptions()->SetCrashValue("Level", "Harbour");
    GetExceptions()->RefreshCrashMetadata();
}

struct SCrashCase
{
    const char *pszName;
    void (*pfnCrash)();
    uint32_t code;
    const char *pszText;
    bool fSignal; // raised by a signal, so the registers are those of the fault
};

class QvCrash : public testing::TestWithParam<SCrashCase>
{
protected:
    qmtest::ScopedHome m_home{"crash"};
};

TEST_P(QvCrash, CrashIsLoggedDumpedAndEndsWithTheCrashCode)
{
    const SCrashCase &test = GetParam();
    const qmtest::SCrashRun run = qmtest::RunCrashChild(m_home.Dir(), &SetLevel, test.pfnCrash);
    ASSERT_TRUE(run.fExited) << run.log;
    EXPECT_EQ(run.exitCode, kExitCodeCrash) << run.log;

    char szLine[128];
    std::snprintf(szLine, sizeof(szLine), "(code: 0x%08x): \"%s\"", test.code, test.pszText);
    EXPECT_EQ(qmtest::CountOf(run.log, "[Crash] Unhandled exception at address 0x"), 1) << run.log;
    EXPECT_NE(run.log.find(szLine), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("[Crash] Memory statistics:"), std::string::npos);
    EXPECT_NE(run.log.find("[Crash] Created minidump at \""), std::string::npos) << run.log;

    const std::vector<std::string> dumps = qmtest::FindDumps(m_home.Dir());
    ASSERT_EQ(dumps.size(), 1u) << run.log;
    EXPECT_EQ(std::filesystem::path(dumps[0]).parent_path().string() + "/", ProductDocumentsFolder());
    const qmtest::SDump dump = qmtest::ReadDump(dumps[0]);
    ASSERT_TRUE(dump.fValid);
    const SQvDumpException ex = dump.Exception();
    EXPECT_EQ(ex.code, test.code);

    const std::map<std::string, uint64_t> regs = dump.Registers();
#if defined(__x86_64__)
    ASSERT_TRUE(regs.count("rip") && regs.count("rsp"));
    if (test.fSignal) {
        EXPECT_EQ(regs.at("rip"), ex.exceptionAddress);
    }
#endif
    EXPECT_FALSE(regs.empty());

    // The end of the log, up to the exception line, zero-terminated.
    const std::string &tail = dump.Stream(kDumpStreamComment);
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(tail.back(), '\0');
    EXPECT_NE(tail.find(szLine), std::string::npos);

    // The metadata set before the crash travels in the crash data.
    const std::string &data = dump.Stream(kDumpStreamCrashData);
    EXPECT_EQ(data.substr(0, 10), std::string("\x82\x00\x00\x01\xA5ZQEFD", 10));
    EXPECT_NE(data.find(std::string("\x83\x00\x02\x02\xA5Level\x03\xA7Harbour", 18)), std::string::npos);
    EXPECT_NE(data.find(std::string("\xA8Platform\x03\xA2PC", 13)), std::string::npos);
    EXPECT_EQ(data.substr(data.size() - 3), std::string("\x81\x00\x01", 3));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, QvCrash,
    testing::Values(SCrashCase{"NullWrite", &NullWrite, kExceptionAccessViolation, "Access violation", true},
                    SCrashCase{"NullWriteOnAThread", &NullWriteOnAThread, kExceptionAccessViolation,
                               "Access violation", true},
                    SCrashCase{"StackOverflow", &StackOverflow, kExceptionStackOverflow, "Stack overflow",
                               true},
                    SCrashCase{"Abort", &Abort, kExceptionFatalAppExit, "Aborted", true},
                    SCrashCase{"UncaughtException", &UncaughtExceptionOnAThread, kExceptionCppUnhandled,
                               "Unknown exception", false}),
    [](const testing::TestParamInfo<SCrashCase> &info) { return std::string(info.param.pszName); });

// The fake crash-report client writes what it was given into the log.
bool FakeStart(const char *pszProgramFolder, const char *pszCrashFolder, const char *pszCrashTag,
               const char *, const char *, const void *, const char *const *apszAttachments, const void *,
               const void *, int32_t, bool, const void *, bool, int32_t limit)
{
    GetLog()->Log("Test", "start|%s|%s|%s|%s|%s|%d", pszProgramFolder, pszCrashFolder, pszCrashTag,
                  apszAttachments[0], apszAttachments[1] ? "more" : "end", limit);
    return true;
}

bool FakeNotify(const void *pvException)
{
    GetLog()->Log("Test", "notify|0x%08x", static_cast<const SQvExceptionPointers *>(pvException)->code);
    return true;
}

bool NotifyThenFault(const void *)
{
    NullWrite();
    return true;
}

// Another thread faults while this one reports; the report finishes all the same.
bool NotifyWhileAnotherThreadFaults(const void *)
{
    GetLog()->Log("Test", "second fault");
    std::thread(NullWrite).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

class QvCrashClient : public testing::Test
{
protected:
    ~QvCrashClient() override { crashclient::UninstallFake(); }

    // A null write in a child that has this client.
    qmtest::SCrashRun RunNullWrite(crashclient::PfnStartHandler pfnStart,
                                   crashclient::PfnNotifyHandler pfnNotify)
    {
        crashclient::InstallFake(pfnStart, pfnNotify);
        qmtest::SCrashRun run = qmtest::RunCrashChild(m_home.Dir(), nullptr, &NullWrite);
        EXPECT_TRUE(run.fExited) << run.log;
        EXPECT_EQ(run.exitCode, kExitCodeCrash) << run.log;
        return run;
    }

    qmtest::ScopedHome m_home{"crashclient"};
};

TEST_F(QvCrashClient, ClientIsStartedWithTheFoldersAndNotifiedOfTheCrash)
{
    const qmtest::SCrashRun run = RunNullWrite(&FakeStart, &FakeNotify);

    // Program folder, crash folder, tag, attachments, limit.
    const std::string logPath = ProductDocumentsFolder() + kszProductName + ".log";
    const std::string start = "[Test] start|" + modules::ProgramFolder() + "|";
    const size_t ichStart = run.log.find(start);
    ASSERT_NE(ichStart, std::string::npos) << run.log;
    const size_t ichFolder = ichStart + start.size();
    const std::string crashFolder = run.log.substr(ichFolder, run.log.find('|', ichFolder) - ichFolder);
    EXPECT_EQ(crashFolder.rfind(UserRoot(UserRootk::Data) + "/", 0), 0u) << crashFolder;
    EXPECT_EQ(crashFolder.substr(crashFolder.size() - 5), "/crs/");
    const std::string rest = "|" + std::string(qmtest::kszCrashTag) + "|" + logPath + "|end|2147483647\n";
    EXPECT_EQ(run.log.compare(ichFolder + crashFolder.size(), rest.size(), rest), 0) << run.log;

    const std::vector<std::string> dumps = qmtest::FindDumps(m_home.Dir());
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(std::filesystem::path(dumps[0]).parent_path().string() + "/", ProductDocumentsFolder());

    // Notified after the exception line and before the dump.
    const size_t ichException = run.log.find("[Crash] Unhandled exception");
    const size_t ichNotify = run.log.find("[Test] notify|0xc0000005");
    const size_t ichDump = run.log.find("[Crash] Created minidump");
    ASSERT_NE(ichNotify, std::string::npos) << run.log;
    EXPECT_LT(ichException, ichNotify);
    EXPECT_LT(ichNotify, ichDump);
}

TEST(QvCrashDump, DumpBesideTheLogPrintsItsLogTailAndCrashDataAndCutCopiesReadIncomplete)
{
    qmtest::ScopedHome home("crashdump");
    const qmtest::SCrashRun run = qmtest::RunCrashChild(home.Dir(), &SetLevel, &NullWrite);
    ASSERT_TRUE(run.fExited) << run.log;
    const std::vector<std::string> dumps = qmtest::FindDumps(home.Dir());
    ASSERT_EQ(dumps.size(), 1u) << run.log;
    const std::string logPath = ProductDocumentsFolder() + kszProductName + ".log";
    EXPECT_EQ(std::filesystem::path(dumps[0]).parent_path(), std::filesystem::path(logPath).parent_path());

    std::string text;
    ASSERT_TRUE(FDumpText(qmtest::ReadDump(dumps[0]), &text)) << text;
    const size_t ichLog = text.find("log = ");
    const size_t ichException = text.find("[Crash] Unhandled exception at address 0x");
    const size_t ichLevel = text.find("\ndata.Level = Harbour\n");
    ASSERT_NE(ichLog, std::string::npos) << text;
    ASSERT_NE(ichException, std::string::npos) << text;
    ASSERT_NE(ichLevel, std::string::npos) << text;
    EXPECT_LT(ichLog, ichException);
    EXPECT_LT(ichException, ichLevel); // the log tail, then the entries
    EXPECT_EQ(text.substr(text.size() - 18), "status = complete\n");

    // Cut short anywhere (a full disk, a fault while writing): never taken for a whole dump.
    const std::string bytes = qmtest::ReadFile(dumps[0]);
    const std::string cut = home.Dir() + "/cut.bin";
    for (size_t cb : {size_t(0), size_t(39), size_t(40), size_t(100), bytes.size() / 2, bytes.size() - 1}) {
        qmtest::WriteFile(cut, bytes.substr(0, cb));
        std::string textCut;
        EXPECT_FALSE(FDumpText(qmtest::ReadDump(cut), &textCut)) << cb;
        EXPECT_EQ(textCut.substr(textCut.size() - 20), "status = incomplete\n") << cb;
    }
    std::filesystem::remove(cut);
}

TEST_F(QvCrashClient, FaultInsideTheReportEndsTheProcessWithoutRecursing)
{
    const qmtest::SCrashRun run = RunNullWrite(nullptr, &NotifyThenFault);
    EXPECT_EQ(qmtest::CountOf(run.log, "Unhandled exception at address"), 1) << run.log;
    EXPECT_EQ(qmtest::CountOf(run.log, "[Crash] A fault occurred while a crash was being reported."), 1);
    EXPECT_TRUE(qmtest::FindDumps(m_home.Dir()).empty());
}

TEST_F(QvCrashClient, SecondFaultOnAnotherThreadWaitsForTheFirstReport)
{
    const qmtest::SCrashRun run = RunNullWrite(nullptr, &NotifyWhileAnotherThreadFaults);
    EXPECT_EQ(qmtest::CountOf(run.log, "[Test] second fault"), 1) << run.log;
    EXPECT_EQ(qmtest::CountOf(run.log, "Unhandled exception at address"), 1) << run.log;
    EXPECT_EQ(qmtest::FindDumps(m_home.Dir()).size(), 1u);
}

TEST(QvCrashService, HandlersLiveFromInitToDestruction)
{
    qmtest::ScopedHome home("crashservice");
    const qmtest::ScopedWorkingFolder cwd(home.Dir()); // no application-data folder: "crs/" is relative
    ASSERT_TRUE(cwd.FChanged());
    const auto handlerOf = [](int signo) {
        struct sigaction sa = {};
        sigaction(signo, nullptr, &sa);
        return reinterpret_cast<void *>(sa.sa_sigaction);
    };
    void *const pvBefore = handlerOf(SIGSEGV);
    const std::terminate_handler pfnBefore = std::get_terminate();

    ASSERT_TRUE(CreateServices());
    ASSERT_NE(GetExceptions(), nullptr);
    ASSERT_NE(GetMiniDump(), nullptr);
    SQvStartupConfig config;
    GetExceptions()->Init(config);
    void *const pvInstalled = handlerOf(SIGSEGV);
    EXPECT_NE(pvInstalled, pvBefore);
    GetExceptions()->Init(config);
    EXPECT_EQ(handlerOf(SIGSEGV), pvInstalled);
    DestroyServices();

    for (int signo : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        EXPECT_NE(handlerOf(signo), pvInstalled) << signo;
    EXPECT_EQ(handlerOf(SIGSEGV), pvBefore);
    EXPECT_EQ(std::get_terminate(), pfnBefore);
}

} // namespace
