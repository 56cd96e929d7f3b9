#include "ne/file/archivemgr.h"
#include "ne/file/faarchive.h"
#include "ne/file/famgr.h"
#include "ne/file/faop.h"
#include "tests/ne/file/archivebuilder.h"
#include "tests/ne/file/installdir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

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
    CFaOp *pop = nullptr;
    EXPECT_EQ(g_famgr.Stat(&pop, true, (dir + "/Seven.bin").c_str(), &stat, nullptr), FASTK_Ok);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(g_famgr.OpStatus(pop, false), FASTK_Ok);
    ReleaseUnderOwnerLock(pop);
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
    CFaOp *pop = nullptr;
    const int32_t status = g_famgr.Stat(&pop, false, "/no/such/path", &stat, &opt);
    EXPECT_TRUE(status == FASTK_Pending || status == FASTK_NotFound) << status;
    EXPECT_EQ(g_famgr.OpStatus(pop, true), FASTK_NotFound);
    EXPECT_EQ(log.cCall, 1);
    EXPECT_EQ(log.status, FASTK_NotFound);
    ReleaseUnderOwnerLock(pop);
    // Refused at once, on the calling thread.
    EXPECT_EQ(g_famgr.Stat(nullptr, false, nullptr, &stat, &opt), FASTK_BadArgument);
    EXPECT_EQ(log.cCall, 2);
}

namespace {

struct SListing
{
    std::vector<std::string> aName;
    std::vector<bool> afFolder;
};

void OnEntry(const SFaDirEntry *pentry, void *pvUser)
{
    auto *plisting = static_cast<SListing *>(pvUser);
    plisting->aName.push_back(pentry->pszName);
    plisting->afFolder.push_back(pentry->fFolder != 0);
}

} // namespace

TEST(FaMgr, ExistenceMakeFolderAndListingAreQueuedRequests)
{
    const std::string dir = qmtest::MakeTempDir("folders");
    qmtest::WriteFile(dir + "/File.bin", "x");
    const std::string strNew = dir + "/New";
    struct SExists
    {
        std::string path;
        bool fFile;
        bool fDir;
    };
    const SExists aexists[] = {
        {dir + "/File.bin", true, false},
        {dir + "/file.bin", false, false}, // the host's names keep their case
        {dir, false, true},
        {dir + "/missing", false, false},
        {dir + "/" + std::string(300, 'n'), false, false},
    };
    for (const SExists &c : aexists) {
        bool f = true;
        EXPECT_EQ(g_famgr.FileExists(nullptr, true, c.path.c_str(), &f, nullptr), FASTK_Ok) << c.path;
        EXPECT_EQ(f, c.fFile) << c.path;
        f = true;
        EXPECT_EQ(g_famgr.DirExists(nullptr, true, c.path.c_str(), &f, nullptr), FASTK_Ok) << c.path;
        EXPECT_EQ(f, c.fDir) << c.path;
    }
    EXPECT_EQ(g_famgr.FileExists(nullptr, true, nullptr, nullptr, nullptr), FASTK_BadArgument);

    CFaOp *pop = nullptr;
    const int32_t status = g_famgr.MakeDir(&pop, false, strNew.c_str(), 0x180, nullptr);
    EXPECT_TRUE(status == FASTK_Pending || status == FASTK_Ok) << status;
    EXPECT_EQ(g_famgr.OpStatus(pop, true), FASTK_Ok);
    struct stat st;
    ASSERT_EQ(::stat(strNew.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(st.st_mode & S_IWUSR) << "the mode is not used as permission bits";
    EXPECT_EQ(g_famgr.MakeDir(&pop, true, strNew.c_str(), 0, nullptr), FASTK_AlreadyExists);
    EXPECT_EQ(g_famgr.MakeDir(&pop, true, (dir + "/a/b").c_str(), 0, nullptr), FASTK_NotFound)
        << "one level only";
    EXPECT_EQ(g_famgr.MakeDir(&pop, true, nullptr, 0, nullptr), FASTK_BadArgument);
    ReleaseUnderOwnerLock(pop);

    SListing listing;
    EXPECT_EQ(g_famgr.EnumDir(nullptr, true, dir.c_str(), OnEntry, &listing, nullptr), FASTK_Ok);
    ASSERT_EQ(listing.aName.size(), 4u);
    for (size_t i = 0; i < listing.aName.size(); ++i)
        EXPECT_EQ(listing.afFolder[i], listing.aName[i] != "File.bin") << listing.aName[i];
    EXPECT_EQ(g_famgr.EnumDir(nullptr, true, (dir + "/missing").c_str(), OnEntry, &listing, nullptr),
              FASTK_Failed);
    EXPECT_EQ(g_famgr.EnumDir(nullptr, true, dir.c_str(), nullptr, nullptr, nullptr), FASTK_BadArgument);
}

namespace {

struct SListingDone
{
    int cCall = 0;
    int32_t status = -1;
    size_t cEntryAtEnd = 0; // entries already listed when the listing finished
    const SListing *plisting = nullptr;
};

void OnListingDone(CFaOp *pop, int32_t status, void *pvUser)
{
    (void)pop;
    auto *pdone = static_cast<SListingDone *>(pvUser);
    ++pdone->cCall;
    pdone->status = status;
    pdone->cEntryAtEnd = pdone->plisting->aName.size();
}

} // namespace

// A listing opens its folder as a file (which lists it), runs a list request on that file and
// closes it: every entry arrives before it finishes, its callback runs once, and its records go
// back to their heap.
TEST(FaMgr, ListingOpensListsAndClosesItsFolderFile)
{
    const std::string dir = qmtest::MakeTempDir("listing");
    for (const char *psz : {"/a.bin", "/b.bin", "/c.bin"})
        qmtest::WriteFile(dir + psz, "x");
    const struct
    {
        std::string path;
        bool fWait;
        int32_t status;
        size_t cEntry;
    } kaCase[] = {
        {dir, false, FASTK_Ok, 5}, // with "." and ".."
        {dir, true, FASTK_Ok, 5},
        {dir + "/missing", false, FASTK_Failed, 0},
        {dir + "/a.bin", true, FASTK_Failed, 0}, // a file is no folder
    };
    const int cOpsBefore = g_famgr.m_shbOps.m_cSlotUsed;
    for (const auto &c : kaCase) {
        SListing listing;
        SListingDone done;
        done.plisting = &listing;
        const SFaOptions opt = {OnListingDone, &done, -1, -1};
        CFaOp *pop = nullptr;
        const int32_t statusStart = g_famgr.EnumDir(&pop, c.fWait, c.path.c_str(), OnEntry, &listing, &opt);
        EXPECT_TRUE(statusStart == c.status || (!c.fWait && statusStart == FASTK_Pending)) << c.path;
        EXPECT_EQ(g_famgr.OpStatus(pop, true), c.status) << c.path;
        EXPECT_EQ(done.cCall, 1) << c.path;
        EXPECT_EQ(done.status, c.status) << c.path;
        EXPECT_EQ(listing.aName.size(), c.cEntry) << c.path;
        EXPECT_EQ(done.cEntryAtEnd, c.cEntry) << c.path;
        ReleaseUnderOwnerLock(pop);
    }
    EXPECT_EQ(g_famgr.m_shbOps.m_cSlotUsed, cOpsBefore) << "folder files and list requests are freed";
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
    // Archives hold files, no folders, and cannot be listed or changed.
    bool f = false;
    EXPECT_EQ(g_famgr.FileExists(nullptr, false, "\\in_archive\\foo\\a.bin", &f, nullptr), FASTK_Ok);
    EXPECT_TRUE(f);
    EXPECT_EQ(g_famgr.DirExists(nullptr, false, "\\in_archive\\foo\\a.bin", &f, nullptr), FASTK_Ok);
    EXPECT_FALSE(f);
    EXPECT_EQ(g_famgr.FileExists(nullptr, false, "\\in_archive\\foo\\b.bin", &f, nullptr), FASTK_Ok);
    EXPECT_FALSE(f);
    EXPECT_EQ(g_famgr.MakeDir(nullptr, true, "\\in_archive\\foo\\a.bin", 0, nullptr), FASTK_NotFound);
    EXPECT_EQ(g_famgr.EnumDir(nullptr, true, "\\in_archive\\foo\\a.bin", OnEntry, nullptr, nullptr),
              FASTK_NotFound);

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
