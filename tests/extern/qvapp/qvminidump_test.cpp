#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvminidump.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvtext.h"
#include "tests/extern/qvapp/dumpreader.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ucontext.h>
#include <unistd.h>

namespace {

using namespace qv;

constexpr SQvSystemTime kTime = {2025, 1, 0, 5, 7, 8, 9, 10};

// Runs the test in its own folder, so nothing it writes stays behind.
class QvMiniDump : public testing::Test
{
protected:
    QvMiniDump() { EXPECT_TRUE(m_cwd.FChanged()); }

    qmtest::ScopedHome m_home{"minidump"};
    qmtest::ScopedWorkingFolder m_cwd{m_home.Dir()};
    std::unique_ptr<IQvMiniDump> m_pdump{NewMiniDump()};
};

TEST_F(QvMiniDump, WritesOneDumpNamedByTheTimeIntoTheCrashFolder)
{
    ucontext_t context;
    getcontext(&context);
    const uint8_t abCrashData[] = {0x81, 0x00, 0x01};
    SQvExceptionPointers ex;
    ex.code = kExceptionAccessViolation;
    ex.signal = 11;
    ex.threadId = 1234;
    ex.faultAddress = 0x10;
    ex.exceptionAddress = 0x401000;
    ex.pvContext = &context;
    ex.pbCrashData = abCrashData;
    ex.cbCrashData = sizeof(abCrashData);
    static constexpr char s_szTail[] = "last line\n";

    ASSERT_TRUE(m_pdump->WriteDump(ex, kTime, s_szTail, sizeof(s_szTail)));
    EXPECT_FALSE(m_pdump->WriteDump(ex, kTime, s_szTail, sizeof(s_szTail)));

    const std::vector<std::string> dumps = qmtest::FindDumps(m_home.Dir());
    ASSERT_EQ(dumps.size(), 1u);
    const std::filesystem::path path(dumps[0]);
    EXPECT_EQ(path.parent_path().string() + "/", ProductDocumentsFolder()); // beside the log
    const std::string name = path.filename().string();
    EXPECT_EQ(name.substr(name.size() - 25), " 2025-01-05-07-08-09.mdmp") << name;

    const qmtest::SDump dump = qmtest::ReadDump(dumps[0]);
    ASSERT_TRUE(dump.fValid);
    EXPECT_EQ(dump.header.version, kDumpVersion);
    EXPECT_EQ(dump.header.processId, uint32_t(getpid()));
    EXPECT_EQ(dump.header.time.wSecond, 9);
    const SQvDumpException written = dump.Exception();
    EXPECT_EQ(written.code, kExceptionAccessViolation);
    EXPECT_EQ(written.signal, 11);
    EXPECT_EQ(written.threadId, 1234u);
    EXPECT_EQ(written.faultAddress, 0x10u);
    EXPECT_EQ(written.exceptionAddress, 0x401000u);
    EXPECT_EQ(dump.Stream(kDumpStreamComment), std::string(s_szTail, sizeof(s_szTail)));
    EXPECT_EQ(dump.Stream(kDumpStreamCrashData), std::string("\x81\x00\x01", 3));
    EXPECT_FALSE(dump.Stream(kDumpStreamModules).empty());
#if defined(__x86_64__)
    EXPECT_EQ(dump.Registers().at("rsp"), uint64_t(context.uc_mcontext.gregs[REG_RSP]));
#endif
}

TEST_F(QvMiniDump, WithoutCommentOrContextTheirStreamsAreLeftOut)
{
    SQvExceptionPointers ex;
    ex.code = kExceptionFatalAppExit;
    ASSERT_TRUE(m_pdump->WriteDump(ex, kTime, nullptr, 0));
    const std::vector<std::string> dumps = qmtest::FindDumps(m_home.Dir());
    ASSERT_EQ(dumps.size(), 1u);
    const qmtest::SDump dump = qmtest::ReadDump(dumps[0]);
    ASSERT_TRUE(dump.fValid);
    EXPECT_TRUE(dump.FHas(kDumpStreamException));
    EXPECT_FALSE(dump.FHas(kDumpStreamComment));
    EXPECT_FALSE(dump.FHas(kDumpStreamRegisters));
    EXPECT_FALSE(dump.FHas(kDumpStreamCrashData));
}

TEST_F(QvMiniDump, UncreatableFileIsLoggedAndNeverRetried)
{
    ASSERT_TRUE(CreateServices());
    ASSERT_TRUE(GetLog()->Open());
    // A folder where the dump file should be.
    const char16_t *pwszProduct = GetApp()->PszProductName();
    std::string product =
        WideToMultiByte(pwszProduct, int(std::char_traits<char16_t>::length(pwszProduct)), kcpUtf8);
    if (product.empty())
        product = kszProductName;
    const std::string name = product + "-" + GetApp()->PszVersionText() + " 2025-01-05-07-08-09" + kszDumpExtension;
    const std::string inTheWay = ProductDocumentsFolder() + name;
    ASSERT_TRUE(std::filesystem::create_directory(inTheWay));
    SQvExceptionPointers ex;
    EXPECT_FALSE(GetMiniDump()->WriteDump(ex, kTime, nullptr, 0));
    std::filesystem::remove(inTheWay);
    EXPECT_FALSE(GetMiniDump()->WriteDump(ex, kTime, nullptr, 0));
    const char *pszTail = GetLog()->ReadTail();
    const std::string tail = pszTail;
    DestroyServices();
    EXPECT_NE(tail.find("[Crash] Could not open minidump file \""), std::string::npos) << tail;
    EXPECT_NE(tail.find("for writing (error: 0x15)"), std::string::npos) << tail; // a folder
    EXPECT_TRUE(qmtest::FindDumps(m_home.Dir()).empty());
}

} // namespace
