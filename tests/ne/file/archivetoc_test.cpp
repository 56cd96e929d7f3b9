#include "ne/core/md5.h"
#include "ne/file/archivetoc.h"
#include "tests/ne/file/archivebuilder.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

const uint8_t *Pb(const std::string &bytes)
{
    return reinterpret_cast<const uint8_t *>(bytes.data());
}

// The parsed header and the table of a built archive.
struct STocFixture
{
    std::string bytes;
    CArchiveToc toc = {};
    const uint8_t *PbTable() const { return Pb(bytes) + toc.ibTable; }
};

STocFixture Parse(const qmtest::SArchiveLayout &layout)
{
    STocFixture fixture;
    fixture.bytes = qmtest::BuildArchive(layout);
    EXPECT_TRUE(fixture.toc.ParseHeader(Pb(fixture.bytes)));
    return fixture;
}

} // namespace

TEST(ArchiveToc, HeaderChecks)
{
    struct SCase
    {
        uint16_t ver;
        uint32_t cbTable;
        uint32_t grf;
        bool fValid;
    };
    const SCase aCase[] = {
        {1, 32, 0, false}, {1, 33, 0, true},  {3, 0, 15, true},
        {3, 0, 16, false}, {2, 64, 0, false}, {3, 64, 4, true},
    };
    for (const SCase &c : aCase) {
        const std::string header = qmtest::ArchiveHeader(c.ver, c.cbTable, c.grf);
        CArchiveToc toc;
        EXPECT_EQ(toc.ParseHeader(Pb(header)), c.fValid) << c.ver << " " << c.cbTable << " " << c.grf;
        if (!c.fValid) {
            EXPECT_EQ(toc.verMajor, 0) << "an invalid header leaves the descriptor cleared";
        }
    }
    std::string header = qmtest::ArchiveHeader(3, 0, 0);
    header[0] = 'X';
    CArchiveToc toc;
    EXPECT_FALSE(toc.ParseHeader(Pb(header)));
}

TEST(ArchiveToc, VersionOneTableFollowsTheShortHeader)
{
    const std::string header = qmtest::ArchiveHeader(1, 33, 0);
    CArchiveToc toc;
    ASSERT_TRUE(toc.ParseHeader(Pb(header)));
    EXPECT_EQ(toc.ibTable, 32u);
    EXPECT_EQ(toc.cbTable, 1u);
    EXPECT_EQ(toc.ibAfterTable, 33u);
}

TEST(ArchiveToc, BlockValueWidthFollowsBlockSize)
{
    const uint32_t acbBlock[] = {256, 257, 65536, 65537, 16777216, 16777217};
    const int acbValue[] = {1, 2, 2, 3, 3, 4};
    for (int i = 0; i < 6; ++i) {
        const std::string header = qmtest::ArchiveHeader(3, 0, 0, 48, 0, 32, acbBlock[i]);
        CArchiveToc toc;
        ASSERT_TRUE(toc.ParseHeader(Pb(header)));
        EXPECT_EQ(toc.cbBlockValue, acbValue[i]) << acbBlock[i];
    }
}

TEST(ArchiveToc, PackedBlockTest)
{
    // Block size 16: a 20-byte file covers a full block and a 4-byte last block.
    struct SCase
    {
        const char *pszWhat;
        uint32_t compression;
        std::string data;
        std::vector<uint32_t> acbStored;
        bool fPacked;
    };
    const SCase aCase[] = {
        {"stored raw", 1, std::string(20, 'a'), {0, 0}, false},
        {"last block holding its raw length", 1, std::string(20, 'a'), {0, 4}, false},
        {"non-last block holding a length", 1, std::string(20, 'a'), {4, 0}, true},
        {"compressed last block", 1, std::string(20, 'a'), {0, 3}, true},
        {"single short block of its own size", 1, std::string(5, 'a'), {5}, false},
        {"no compression type", 0, std::string(20, 'a'), {9, 9}, false},
        {"empty file", 1, std::string(), {7}, false},
    };
    for (const SCase &c : aCase) {
        qmtest::SArchiveLayout layout;
        layout.cbBlock = 16;
        layout.compression = c.compression;
        layout.afile = {{"", "manifest", -1}, {"a.bin", c.data, 0}};
        layout.acbBlockStored = c.acbStored;
        const STocFixture fixture = Parse(layout);
        EXPECT_TRUE(fixture.toc.FTableFits(fixture.PbTable())) << c.pszWhat;
        EXPECT_EQ(fixture.toc.FHasPackedBlocks(fixture.PbTable()), c.fPacked) << c.pszWhat;
    }
}

TEST(ArchiveToc, ManifestFoundSortedOrNot)
{
    qmtest::SArchiveLayout layout;
    layout.afile = {{"a.bin", "a"}, {"b.bin", "b"}, {"", "m"}};
    STocFixture fixture = Parse(layout);
    EXPECT_EQ(fixture.toc.ManifestIndex(fixture.PbTable()), 2);
    EXPECT_EQ(fixture.toc.ManifestIndex(nullptr), -1);

    // Sorted by digest, the all-zero manifest digest comes first.
    layout.afile = {{"", "m"}, {"a.bin", "a"}};
    layout.grf = 4;
    fixture = Parse(layout);
    EXPECT_EQ(fixture.toc.ManifestIndex(fixture.PbTable()), 0);

    layout.afile = {{"a.bin", "a"}};
    fixture = Parse(layout);
    EXPECT_EQ(fixture.toc.ManifestIndex(fixture.PbTable()), -1);
}

TEST(ArchiveToc, EntryDecodingAndRange)
{
    qmtest::SArchiveLayout layout;
    layout.afile = {{"", "m"}, {"dir\\file.bin", std::string(300, 'x')}};
    const STocFixture fixture = Parse(layout);
    uint32_t cBlock = 0;
    uint64_t cbRaw = 0;
    int64_t ib = 0;
    uint8_t abDigest[kcbArchiveDigest];
    ASSERT_TRUE(fixture.toc.ParseEntry(fixture.PbTable(), 1, &cBlock, &cbRaw, &ib, abDigest));
    EXPECT_EQ(cbRaw, 300u);
    EXPECT_EQ(cBlock, 1u);
    EXPECT_EQ(ib, int64_t(kcbArchiveHeader + fixture.toc.cbTable + 1));
    EXPECT_EQ(fixture.bytes.substr(size_t(ib), 3), "xxx");

    EXPECT_FALSE(fixture.toc.ParseEntry(fixture.PbTable(), 2, &cBlock, &cbRaw, &ib, abDigest));
    EXPECT_EQ(cBlock, 0u);
    EXPECT_EQ(cbRaw, 0u);
    EXPECT_EQ(ib, 0);
    const uint8_t abZero[kcbArchiveDigest] = {};
    EXPECT_EQ(std::memcmp(abDigest, abZero, kcbArchiveDigest), 0);
}

TEST(ArchiveToc, TablesThatWouldBeReadOutsideDoNotFit)
{
    qmtest::SArchiveLayout layout;
    layout.afile = {{"a.bin", "a"}};
    layout.cbEntry = 29;
    STocFixture fixture = Parse(layout);
    EXPECT_FALSE(fixture.toc.FTableFits(fixture.PbTable())) << "entries shorter than the decoded fields";

    layout.cbEntry = 32;
    layout.compression = 1;
    layout.cbBlock = 16;
    layout.afile = {{"a.bin", std::string(40, 'a'), 0}};
    layout.acbBlockStored = {0};
    fixture = Parse(layout);
    EXPECT_FALSE(fixture.toc.FTableFits(fixture.PbTable())) << "blocks past the block-size table";

    layout.acbBlockStored = {0};
    layout.afile = {{"a.bin", "a", 0}};
    layout.cbBlock = 0;
    fixture = Parse(layout);
    EXPECT_FALSE(fixture.toc.FTableFits(fixture.PbTable())) << "no block size";
}

TEST(ArchiveToc, NameDigestPutsASlashFirst)
{
    const char szText[] = "/foo\\bar.xpps";
    uint8_t abExpected[kcbMd5Digest];
    SMd5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, reinterpret_cast<const uint8_t *>(szText), uint32_t(sizeof(szText) - 1));
    Md5Final(&ctx, abExpected);

    uint8_t abDigest[kcbArchiveDigest];
    ArchiveNameDigest("foo\\bar.xpps", abDigest);
    EXPECT_EQ(std::memcmp(abDigest, abExpected, kcbArchiveDigest), 0);
    ArchiveNameDigest(szText, abDigest);
    EXPECT_EQ(std::memcmp(abDigest, abExpected, kcbArchiveDigest), 0);
    ArchiveNameDigest(nullptr, abDigest);
    const uint8_t abZero[kcbArchiveDigest] = {};
    EXPECT_EQ(std::memcmp(abDigest, abZero, kcbArchiveDigest), 0);
}
