#include "extern/qvapp/Src/qvmoduleprefetch.h"
#include "extern/qvapp/Src/qvservices.h"
#include "tests/extern/qvapp/capturelog.h"

#include <chrono>
#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kszStartLine[] = "QvApp|Initializing module prefetch thread";

class QvModulePrefetch : public testing::Test
{
protected:
    QvModulePrefetch()
    {
        qv::CreateServices();
        m_pvLogOld = qv::SwapServiceForTest(qv::kSlotLog, &m_log);
    }
    ~QvModulePrefetch() override
    {
        m_pprefetch.reset();
        qv::SwapServiceForTest(qv::kSlotLog, m_pvLogOld);
        qv::DestroyServices();
    }

    static std::string ProgramName()
    {
        char sz[PATH_MAX] = {};
        const ssize_t cch = readlink("/proc/self/exe", sz, sizeof(sz) - 1);
        const std::string path(sz, size_t(cch > 0 ? cch : 0));
        return path.substr(path.rfind('/') + 1);
    }

    qmtest::CaptureLog m_log;
    void *m_pvLogOld = nullptr;
    std::unique_ptr<qv::IQvModulePrefetch> m_pprefetch{qv::NewModulePrefetch()};
};

TEST_F(QvModulePrefetch, EmptyListStaysIdleAndALaterStartDoesNothing)
{
    m_pprefetch->Start(nullptr, 0);
    const char *apszName[] = {"libc.so.6"};
    m_pprefetch->Start(apszName, 1);
    m_pprefetch->Stop();
    EXPECT_TRUE(m_log.lines.empty());
    // Stop cleared started: the service can start again.
    m_pprefetch->Start(apszName, 1);
    EXPECT_EQ(m_log.lines, std::vector<std::string>{kszStartLine});
}

TEST_F(QvModulePrefetch, StopWithoutStartOnlyClearsTheNames)
{
    m_pprefetch->Stop();
    m_pprefetch->Stop();
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(QvModulePrefetch, LoadedModulesBytesShowInTheStopLine)
{
    // The program's own image, in another case than the file's; it is several MiB.
    std::string name = ProgramName();
    for (char &ch : name)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    const char *apszName[] = {"not-loaded.so", name.c_str()};
    m_pprefetch->Start(apszName, 2);
    // The first pass waits a second, then reads at low priority: give a loaded machine time.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    m_pprefetch->Stop();
    ASSERT_EQ(m_log.lines.size(), 2u);
    EXPECT_EQ(m_log.lines[0], kszStartLine);
    int cMiB = -1;
    ASSERT_EQ(std::sscanf(m_log.lines[1].c_str(),
                          "QvApp|Shutting down module prefetch thread - %d MiB was prefetched", &cMiB),
              1)
        << m_log.lines[1];
    EXPECT_GT(cMiB, 0);
}

TEST_F(QvModulePrefetch, ServiceTableMakesAndDestroysTheService)
{
    void *pv = qv::SwapServiceForTest(qv::kSlotModulePrefetch, nullptr);
    EXPECT_NE(pv, nullptr);
    qv::SwapServiceForTest(qv::kSlotModulePrefetch, pv); // destroyed with the table
}

} // namespace
