#include "ne/file/archivemgr.h"
#include "ne/file/famgr.h"
#include "tests/ne/file/archivebuilder.h"
#include "tests/ne/file/installdir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A well-formed archive holding the named files below the archive root.
std::string ArchiveOf(std::initializer_list<const char *> apszName)
{
    qmtest::SArchiveLayout layout;
    layout.afile.push_back({"", "manifest"});
    for (const char *pszName : apszName)
        layout.afile.push_back({pszName, "data"});
    return qmtest::BuildArchive(layout);
}

class ArchiveMgr : public testing::Test
{
protected:
    void SetUp() override { m_dir = qmtest::CleanArchiveFolder(); }
    void TearDown() override
    {
        // Unmounts what the test mounted.
        qmtest::CleanArchiveFolder();
        CArchiveMgr::MountArchives();
    }
    std::string m_dir;
};

} // namespace

TEST_F(ArchiveMgr, RootsAreNormalisedBelowTheWorkingDirectory)
{
    const std::string dir = qmtest::InstallDir();
    std::string expected = dir + "/cache_pc/tbarc";
    for (char &ch : expected)
        ch = ch == '/' ? '\\' : ch;
    EXPECT_STREQ(CArchiveMgr::BuildRoots(kiRootArchives).Psz(), expected.c_str());
    EXPECT_STREQ(CArchiveMgr::PszArchiveRoot(), "\\in_archive");
    EXPECT_STREQ(CArchiveMgr::BuildRoots(0).Psz(), "");
    EXPECT_STREQ(CArchiveMgr::BuildRoots(14).Psz(), "");
}

TEST_F(ArchiveMgr, PathsBelowTheArchiveRoot)
{
    EXPECT_STREQ(CArchiveMgr::BuildPath(kiRootPacks, "Foo/Bar", ".xpps", 0).Psz(),
                 "\\in_archive\\foo\\bar.xpps");
    EXPECT_STREQ(CArchiveMgr::JoinPath(0, "a/b/../c", nullptr).Psz(), "a\\c");
    EXPECT_STREQ(CArchiveMgr::PszBelowRoot(kiArchiveRoot, "\\IN_ARCHIVE\\foo\\a.bin"), "foo\\a.bin");
    EXPECT_EQ(CArchiveMgr::PszBelowRoot(kiArchiveRoot, "c:\\game\\foo"), nullptr);
    EXPECT_EQ(CArchiveMgr::PszBelowRoot(kiArchiveRoot, "\\in_archive2\\foo"), nullptr);
    EXPECT_EQ(CArchiveMgr::PszBelowRoot(kiArchiveRoot, nullptr), nullptr);
    EXPECT_TRUE(CArchiveMgr::BuildPath(kiRootPacks, "x", nullptr, 4).FEmpty())
        << "numbered names are not served";
}

TEST_F(ArchiveMgr, NoArchiveInstalledMountsNothing)
{
    EXPECT_TRUE(CArchiveMgr::MountArchives());
    EXPECT_EQ(CArchiveMgr::CArchiveMounted(), 0);
    std::filesystem::remove_all(m_dir);
    EXPECT_TRUE(CArchiveMgr::MountArchives()) << "a missing archive folder holds no archive";
}

TEST_F(ArchiveMgr, MountsOnlyGapackArchives)
{
    qmtest::WriteFile(m_dir + "/GAPACK_World.TBARC", ArchiveOf({"world\\a.xpps"}));
    // Not archives of the installation: ignored even though they would not mount.
    qmtest::WriteFile(m_dir + "/gapack_x.tbarc.bak", "junk");
    qmtest::WriteFile(m_dir + "/mygapack_x.tbarc", "junk");
    std::filesystem::create_directories(m_dir + "/gapack_dir.tbarc");

    EXPECT_TRUE(CArchiveMgr::MountArchives());
    EXPECT_EQ(CArchiveMgr::CArchiveMounted(), 1);
    EXPECT_TRUE(CArchiveMgr::FPackFileExists("World/A", 3));
    EXPECT_FALSE(CArchiveMgr::FPackFileExists("world/b", 3));
}

TEST_F(ArchiveMgr, ArchiveThatCannotBeOpenedFailsTheMount)
{
    struct SCase
    {
        const char *pszWhat;
        std::string bytes;
    };
    qmtest::SArchiveLayout layoutPacked;
    layoutPacked.compression = 1;
    layoutPacked.afile = {{"", "m"}, {"a.bin", "abcd", 0}};
    layoutPacked.acbBlockStored = {3};
    const SCase aCase[] = {
        {"bad magic", "not an archive at all, but long enough to hold a header of forty-eight bytes"},
        {"too short for a header", "TBAR"},
        {"compressed blocks", qmtest::BuildArchive(layoutPacked)},
    };
    for (const SCase &c : aCase) {
        qmtest::CleanArchiveFolder();
        qmtest::WriteFile(m_dir + "/gapack_bad.tbarc", c.bytes);
        EXPECT_FALSE(CArchiveMgr::MountArchives()) << c.pszWhat;
        EXPECT_EQ(CArchiveMgr::CArchiveMounted(), 0) << c.pszWhat;
    }
}

TEST_F(ArchiveMgr, RemountingReleasesTheEarlierArchives)
{
    qmtest::WriteFile(m_dir + "/gapack_a.tbarc", ArchiveOf({"lang_english_text.xpps"}));
    ASSERT_TRUE(CArchiveMgr::MountArchives());
    ASSERT_TRUE(CArchiveMgr::FPackFileExists("lang_english_text", 7));

    std::filesystem::remove(m_dir + "/gapack_a.tbarc");
    EXPECT_TRUE(CArchiveMgr::MountArchives());
    EXPECT_FALSE(CArchiveMgr::FPackFileExists("lang_english_text", 7));
}
