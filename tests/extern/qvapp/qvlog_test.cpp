#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvtext.h"
#include "ne/core/platform_thread.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The text after the "hh:mm:ss:mmm (thread) > " prefix, or "<no prefix>" when the line lacks it.
std::string AfterPrefix(const std::string &line)
{
    const auto fDigits = [&](size_t ich, size_t c) {
        for (size_t i = ich; i < ich + c; ++i)
            if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i])))
                return false;
        return true;
    };
    const bool fTime = fDigits(0, 2) && line[2] == ':' && fDigits(3, 2) && line[5] == ':' && fDigits(6, 2) &&
                       line[8] == ':' && fDigits(9, 3) && line.compare(12, 2, " (") == 0;
    size_t ich = 14;
    while (fTime && ich < line.size() && std::isdigit(static_cast<unsigned char>(line[ich])))
        ++ich;
    if (!fTime || ich < 14 + 8 || line.compare(ich, 4, ") > ") != 0)
        return "<no prefix>";
    return line.substr(ich + 4);
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t ich = 0;
    for (size_t ichEnd; (ichEnd = text.find('\n', ich)) != std::string::npos; ich = ichEnd + 1)
        lines.push_back(text.substr(ich, ichEnd - ich));
    return lines;
}

class QvLog : public testing::Test
{
protected:
    std::string LogText() { return qmtest::ReadFile(Path()); }
    std::string Path()
    {
        const char16_t *pwsz = m_plog->GetLogPath();
        return qv::WideToMultiByte(pwsz, int(std::char_traits<char16_t>::length(pwsz)), qv::kcpUtf8);
    }

    qmtest::ScopedHome m_home{"log"};
    std::unique_ptr<qv::IQvLog> m_plog{qv::NewLog()};
};

TEST_F(QvLog, LineCarriesTimeThreadChannelAndMessage)
{
    ASSERT_TRUE(m_plog->Open());
    m_plog->Log("Startup", "value %d of %s", 42, "answer");
    m_plog->Log("", "no channel");
    m_plog->Log("Crash", "%s", "");
    m_plog->Close();

    const std::vector<std::string> lines = Lines(LogText());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(AfterPrefix(lines[0]), "[Startup] value 42 of answer");
    EXPECT_EQ(AfterPrefix(lines[1]), "no channel");
    EXPECT_EQ(AfterPrefix(lines[2]), "[Crash] ");
    EXPECT_EQ(lines[3], qv::kszLogClosedLine);

    char szThread[32];
    std::snprintf(szThread, sizeof(szThread), "(%08d) > ", int(ksd::Platform::CurrentThreadId()));
    EXPECT_NE(lines[0].find(szThread), std::string::npos) << lines[0];
}

TEST_F(QvLog, LongMessageIsCutInsideTheBufferOnAWholeCharacter)
{
    ASSERT_TRUE(m_plog->Open());
    m_plog->Log("Chan", "%s", std::string(6000, 'x').c_str());
    std::string accents;
    for (int i = 0; i < 3000; ++i)
        accents += "\xc3\xa9"; // two bytes each
    m_plog->Log("Chan", "%s", accents.c_str());
    m_plog->Close();

    const std::vector<std::string> lines = Lines(LogText());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), size_t(qv::kcbLogLine - 1));
    EXPECT_LE(lines[1].size(), size_t(qv::kcbLogLine - 1));
    EXPECT_GE(lines[1].size(), size_t(qv::kcbLogLine - 3));
    const std::u16string wide = qv::MultiByteToWide(lines[1].data(), int(lines[1].size()));
    EXPECT_FALSE(wide.empty()) << "the cut line is not valid UTF-8";
}

TEST_F(QvLog, StartWritesTheBannerOnceAndAgainAfterClose)
{
    ASSERT_TRUE(m_plog->Start());
    const std::string first = LogText();
    EXPECT_NE(first.find("[Startup] Distribution platform: undefined"), std::string::npos) << first;
    EXPECT_NE(first.find("[Startup] Memory statistics:"), std::string::npos) << first;
    EXPECT_NE(first.find("[Startup]   Total RAM = "), std::string::npos) << first;
    EXPECT_TRUE(m_plog->Start());
    EXPECT_EQ(LogText(), first);

    m_plog->Log("Test", "before close");
    m_plog->Close();
    m_plog->Close(); // the second close line is dropped
    const std::string closed = LogText();
    EXPECT_EQ(closed.find(qv::kszLogClosedLine), closed.size() - std::strlen(qv::kszLogClosedLine) - 1);

    ASSERT_TRUE(m_plog->Start());
    const std::string restarted = LogText();
    EXPECT_EQ(restarted.find("before close"), std::string::npos);
    EXPECT_NE(restarted.find("[Startup] Distribution platform:"), std::string::npos);
    m_plog->Close();
}

TEST_F(QvLog, LinesAreDroppedWhileClosed)
{
    m_plog->Log("Test", "nobody hears this");
    m_plog->WriteLine("nor this");
    ASSERT_TRUE(m_plog->Open());
    m_plog->Close();
    EXPECT_EQ(LogText(), std::string(qv::kszLogClosedLine) + "\n");
}

TEST_F(QvLog, StandardOutputGoesIntoTheLogWhileOpen)
{
    ASSERT_TRUE(m_plog->Open());
    std::printf("printed by a library\n");
    std::fflush(stdout);
    m_plog->Log("Test", "after print");
    m_plog->Close();
    const std::vector<std::string> lines = Lines(LogText());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "printed by a library");
}

TEST_F(QvLog, ReadTailReturnsTheLastMebibyte)
{
    ASSERT_TRUE(m_plog->Open());
    m_plog->Log("Test", "short");
    EXPECT_NE(std::string(m_plog->ReadTail()).find("[Test] short\n"), std::string::npos);

    const std::string chunk(1000, 'y');
    for (int i = 0; i < 1200; ++i)
        m_plog->Log("Test", "%04d %s", i, chunk.c_str());
    const std::string tail = m_plog->ReadTail();
    EXPECT_EQ(tail.size(), size_t(qv::kcbLogTail));
    EXPECT_EQ(tail.substr(tail.size() - 1006), "1199 " + chunk + "\n");
    // Reading the tail does not disturb later lines.
    m_plog->Log("Test", "last");
    m_plog->Close();
    const std::string text = LogText();
    EXPECT_NE(text.find("[Test] last\n" + std::string(qv::kszLogClosedLine)), std::string::npos);
}

TEST_F(QvLog, LinesFromManyThreadsNeverInterleave)
{
    constexpr int kcThread = 4;
    constexpr int kcLine = 300;
    ASSERT_TRUE(m_plog->Open());
    std::vector<std::thread> threads;
    for (int t = 0; t < kcThread; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kcLine; ++i)
                m_plog->Log("Worker", "thread %d line %d %s", t, i, std::string(200, char('a' + t)).c_str());
        });
    for (std::thread &thread : threads)
        thread.join();
    m_plog->Close();
    const std::vector<std::string> lines = Lines(LogText());
    ASSERT_EQ(lines.size(), size_t(kcThread * kcLine + 1));
    std::vector<int> next(kcThread, 0); // each thread's lines arrive in its own order
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string text = AfterPrefix(lines[i]);
        int t = -1;
        int n = -1;
        ASSERT_EQ(std::sscanf(text.c_str(), "[Worker] thread %d line %d ", &t, &n), 2) << lines[i];
        ASSERT_TRUE(t >= 0 && t < kcThread) << lines[i];
        EXPECT_EQ(n, next[t]++);
        EXPECT_EQ(text.substr(text.size() - 201), " " + std::string(200, char('a' + t))) << lines[i];
    }
}

TEST_F(QvLog, ASecondInstanceNeitherTruncatesNorInterleavesTheFirstsLog)
{
    ASSERT_TRUE(m_plog->Start());
    m_plog->Log("Test", "first instance");
    const std::string before = LogText();

    // A second instance on the same folder: its own process, its standard error on a file.
    const std::string errPath = m_home.Dir() + "/second.err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int fdErr = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fdErr, STDERR_FILENO);
        std::unique_ptr<qv::IQvLog> plogSecond(qv::NewLog());
        const bool fStarted = plogSecond->Start();
        plogSecond->Log("Test", "second instance");
        plogSecond->Close();
        _exit(fStarted ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second instance opened the log";
    EXPECT_EQ(qmtest::ReadFile(errPath),
              "Launcher_LogAccessFailed " + m_home.Dir() + "/documents/Quillmarch EMBERFOLD/\n");

    m_plog->Log("Test", "first instance goes on");
    EXPECT_EQ(LogText().substr(0, before.size()), before);
    EXPECT_EQ(LogText().find("second instance"), std::string::npos);
    m_plog->Close();

    // Once the first has closed it, the log can be opened again.
    std::unique_ptr<qv::IQvLog> plogLater(qv::NewLog());
    EXPECT_TRUE(plogLater->Open());
    plogLater->Close();
}

TEST(QvLogAccess, AFolderThatCannotBeMadeIsNamedInTheMessage)
{
    qmtest::ScopedHome home("log-noaccess");
    qmtest::WriteFile(home.Dir() + "/documents", "a file where the documents folder belongs");
    std::unique_ptr<qv::IQvLog> plog(qv::NewLog());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plog->Start());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Launcher_LogAccessFailed " + home.Dir() + "/documents/Quillmarch EMBERFOLD/\n");
}

TEST(QvPaths, UserNameIsMaskedInAnyLetterCase)
{
    EXPECT_EQ(qv::ReplaceUserNameInPath(u"/home/ALICE/Docs/alice/x", u"alice"),
              u"/home/<username>/Docs/<username>/x");
    EXPECT_EQ(qv::ReplaceUserNameInPath(u"/home/alice", u""), u"/home/alice");
}

TEST(QvPaths, BannerFoldersCarryNoUserName)
{
    const std::string name = qv::CurrentUserName();
    if (name.empty())
        GTEST_SKIP() << "no user name on this machine";
    std::string upper = name;
    for (char &ch : upper)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    qmtest::ScopedHome home("mask");
    const std::string root = home.Dir() + "/" + upper;
    setenv("QUILLMARCH_HOME", root.c_str(), 1);
    std::unique_ptr<qv::IQvLog> plog(qv::NewLog());
    ASSERT_TRUE(plog->Start());
    plog->Close();
    const char16_t *pwsz = plog->GetLogPath();
    const std::string text = qmtest::ReadFile(
        qv::WideToMultiByte(pwsz, int(std::char_traits<char16_t>::length(pwsz)), qv::kcpUtf8));
    const size_t ich = text.find("Game directory: ");
    ASSERT_NE(ich, std::string::npos) << text;
    const std::string line = text.substr(ich, text.find('\n', ich) - ich);
    EXPECT_NE(line.find("/<username>/documents/"), std::string::npos) << line;
    EXPECT_EQ(line.find(upper), std::string::npos) << line;
}

TEST(QvPaths, RootsFollowTheHomeVariable)
{
    qmtest::ScopedHome home("roots");
    EXPECT_EQ(qv::UserRoot(qv::UserRootk::Documents), home.Dir() + "/documents");
    EXPECT_EQ(qv::UserRoot(qv::UserRootk::Data), home.Dir() + "/data");
    EXPECT_EQ(qv::UserRoot(qv::UserRootk::Config), home.Dir() + "/config");
    EXPECT_EQ(qv::ProductDocumentsFolder(), home.Dir() + "/documents/Quillmarch EMBERFOLD/");
}

} // namespace
