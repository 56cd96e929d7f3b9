#include "ne/file/archivemgr.h"
#include "ne/file/faarchive.h"
#include "ne/file/famgr.h"
#include "tests/ne/file/archivebuilder.h"
#include "tests/ne/file/installdir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct SCallbackLog
{
    int cCall = 0;
    int32_t status = -1;
};

void OnMounted(CFaArchive *parchive, int32_t status, void *pvUser)
{
    (void)parchive;
    auto *plog = static_cast<SCallbackLog *>(pvUser);
    ++plog->cCall;
    plog->status = status;
}

std::string ArchiveWith(const char *pszName, const std::string &data)
{
    qmtest::SArchiveLayout layout;
    layout.afile = {{pszName, data}, {"", "manifest"}};
    return qmtest::BuildArchive(layout);
}

} // namespace

TEST(FaMgr, DeadlinesOnTheFileSystemClock)
{
    g_famgr.Start();
    EXPECT_EQ(FaDeadline(0), kusFaClockOrigin);
    EXPECT_EQ(FaDeadline(kusFaClockOrigin - 1), kusFaClockOrigin);
    EXPECT_EQ(FaDeadline(-2), kusFaClockOrigin);
    EXPECT_EQ(FaDeadline(kusFaClockOrigin), kusFaClockOrigin);
    EXPECT_EQ(FaDeadline(kusFaClockOrigin + 7), kusFaClockOrigin + 7);
    const int64_t usBefore = FaNowUs();
    const int64_t usDeadline = FaDeadline(-1);
    EXPECT_GE(usDeadline, usBefore + kusFaDefaultSlack);
    EXPECT_LE(usDeadline, FaNowUs() + kusFaDefaultSlack);
    EXPECT_GE(usBefore, kusFaClockOrigin);
}

TEST(FaMgr, StatOfLooseFiles)
{
    const std::string dir = qmtest::MakeTempDir("stat");
    qmtest::WriteFile(dir + "/Seven.bin", "1234567");
    SFaStat stat = {};
    CFaOp *pop = reinterpret_cast<CFaOp *>(&stat); // any value: the slot is emptied
    EXPECT_EQ(g_famgr.Stat(&pop, true, (dir + "/Seven.bin").c_str(), &stat, nullptr), FASTK_Ok);
    EXPECT_EQ(pop, nullptr);
    EXPECT_EQ(stat.cb, 7);
    EXPECT_TRUE(stat.mode & kgrfFaModeFile);
    EXPECT_FALSE(stat.mode & kgrfFaModeFolder);
    EXPECT_EQ(g_famgr.Stat(nullptr, true, dir.c_str(), &stat, nullptr), FASTK_Ok);
    EXPECT_TRUE(stat.mode & kgrfFaModeFolder);
    EXPECT_EQ(g_famgr.Stat(nullptr, true, (dir + "/missing").c_str(), &stat, nullptr), FASTK_NotFound);
    EXPECT_EQ(g_famgr.Stat(nullptr, true, nullptr, &stat, nullptr), FASTK_BadArgument);
}

TEST(FaMgr, CallbackReceivesTheStatus)
{
    SCallbackLog log;
    SFaOptions opt;
    opt.pfnComplete = [](CFaOp *, int32_t status, void *pvUser) {
        auto *plog = static_cast<SCallbackLog *>(pvUser);
        ++plog->cCall;
        plog->status = status;
    };
    opt.pvUser = &log;
    SFaStat stat;
    EXPECT_EQ(g_famgr.Stat(nullptr, false, "/no/such/path", &stat, &opt), FASTK_NotFound);
    EXPECT_EQ(log.cCall, 1);
    EXPECT_EQ(log.status, FASTK_NotFound);
}

TEST(FaMgr, ArchivePathsAreAnsweredFromTheNameTable)
{
    const std::string dir = qmtest::MakeTempDir("archive");
    (void)qmtest::InstallDir(); // the archive root exists
    qmtest::WriteFile(dir + "/one.tbarc", ArchiveWith("foo\\a.bin", "12345"));
    qmtest::WriteFile(dir + "/two.tbarc", ArchiveWith("foo\\a.bin", "123"));

    CFaArchive *parchiveOne = nullptr;
    CFaArchive *parchiveTwo = nullptr;
    SCallbackLog log;
    ASSERT_EQ(g_famgr.MountArchive(&parchiveOne, true, (dir + "/one.tbarc").c_str(), 0, -1, OnMounted, &log),
              FASTK_Ok);
    EXPECT_EQ(log.cCall, 1);
    EXPECT_EQ(log.status, FASTK_Ok);
    SFaStat stat = {};
    ASSERT_EQ(g_famgr.Stat(nullptr, true, "\\in_archive\\foo\\a.bin", &stat, nullptr), FASTK_Ok);
    EXPECT_EQ(stat.cb, 5);
    EXPECT_EQ(g_famgr.Stat(nullptr, true, "\\in_archive\\foo\\b.bin", &stat, nullptr), FASTK_NotFound);
    EXPECT_EQ(g_famgr.Stat(nullptr, true, "foo\\a.bin", &stat, nullptr), FASTK_NotFound)
        << "without the root the path is a loose file";

    // The later mount hides the earlier one; unmounting it shows the earlier again.
    ASSERT_EQ(g_famgr.MountArchive(&parchiveTwo, true, (dir + "/two.tbarc").c_str(), 0, -1, nullptr, nullptr),
              FASTK_Ok);
    ASSERT_EQ(g_famgr.Stat(nullptr, true, "\\in_archive\\foo\\a.bin", &stat, nullptr), FASTK_Ok);
    EXPECT_EQ(stat.cb, 3);
    EXPECT_FALSE(g_famgr.UnmountArchive(parchiveTwo, true));
    EXPECT_FALSE(g_famgr.UnmountArchive(parchiveTwo, true)) << "already done";
    ASSERT_EQ(g_famgr.Stat(nullptr, true, "\\in_archive\\foo\\a.bin", &stat, nullptr), FASTK_Ok);
    EXPECT_EQ(stat.cb, 5);

    // Dropping the last handle unmounts.
    ReleaseUnderOwnerLock(parchiveOne);
    EXPECT_EQ(log.cCall, 2);
    EXPECT_EQ(g_famgr.Stat(nullptr, true, "\\in_archive\\foo\\a.bin", &stat, nullptr), FASTK_NotFound);
    ReleaseUnderOwnerLock(parchiveTwo);
}

TEST(FaMgr, MountFailures)
{
    const std::string dir = qmtest::MakeTempDir("mountfail");
    (void)qmtest::InstallDir();
    qmtest::WriteFile(dir + "/bad.tbarc", std::string(64, 'x'));
    // A 48-byte file whose header claims a table of almost 4 GiB, or a table past its end.
    qmtest::WriteFile(dir + "/hugetable.tbarc", qmtest::ArchiveHeader(3, 0xFFFFFFF0u, 0));
    qmtest::WriteFile(dir + "/tablepastend.tbarc", qmtest::ArchiveHeader(3, 32, 0, 1u << 30));
    // An entry whose bytes run past the end of the file (its data comes before the manifest's).
    std::string shortData = ArchiveWith("foo\\a.bin", "12345");
    shortData.resize(shortData.size() - std::strlen("manifest") - 1);
    qmtest::WriteFile(dir + "/entrypastend.tbarc", shortData);
    ASSERT_EQ(mkfifo((dir + "/pipe.tbarc").c_str(), 0600), 0);
    struct SCase
    {
        std::string path;
        int32_t status;
    };
    const SCase aCase[] = {
        {dir + "/missing.tbarc", FASTK_NotFound},
        {dir + "/bad.tbarc", FASTK_BadArchive},
        {dir + "/hugetable.tbarc", FASTK_BadArchive},
        {dir + "/tablepastend.tbarc", FASTK_BadArchive},
        {dir + "/entrypastend.tbarc", FASTK_BadArchive},
        {dir + "/pipe.tbarc", FASTK_BadArchive},
        {dir, FASTK_BadArchive},
        {"\\in_archive\\inner.tbarc", FASTK_Unsupported},
    };
    for (const SCase &c : aCase) {
        CFaArchive *parchive = nullptr;
        SCallbackLog log;
        EXPECT_EQ(g_famgr.MountArchive(&parchive, true, c.path.c_str(), 0, -1, OnMounted, &log), c.status)
            << c.path;
        EXPECT_EQ(log.cCall, 1) << c.path;
        EXPECT_EQ(log.status, c.status) << c.path;
        ASSERT_NE(parchive, nullptr);
        EXPECT_EQ(g_famgr.ArchiveStatus(parchive, false), c.status);
        ReleaseUnderOwnerLock(parchive);
    }
    EXPECT_EQ(g_famgr.MountArchive(nullptr, true, (dir + "/bad.tbarc").c_str(), 0, -1, nullptr, nullptr),
              FASTK_BadArgument);
    EXPECT_EQ(g_famgr.ArchiveStatus(nullptr, false), FASTK_BadFile);
}
