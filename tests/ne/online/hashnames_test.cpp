#include "ne/core/hashname.h"
#include "ne/online/hashnames.h"

#include <cstdio>
#include <gtest/gtest.h>

TEST(HashNames, RegisteringTwiceKeepsOneNodeAndTheSameHash)
{
    CHashNameTable table;
    table.Rebuild(CHashNameTable::s_cBucketStart);
    const uint64_t hash = table.Register("mm2_host", false);
    EXPECT_EQ(hash, uint64_t(HashName("mm2_host")));
    EXPECT_EQ(table.Register("MM2_HOST", true), hash); // the hash ignores letter case
    EXPECT_EQ(table.CNode(), 1);
    EXPECT_STREQ(table.PszName(hash), "mm2_host"); // the first text stays
}

TEST(HashNames, CopiedTextOutlivesTheCallersBuffer)
{
    CHashNameTable table;
    char szCopied[] = "downloaded.sprig";
    char szKept[] = "game.sprig";
    const uint64_t hashCopied = table.Register(szCopied, true);
    const uint64_t hashKept = table.Register(szKept, false);
    szCopied[0] = 'X';
    EXPECT_STREQ(table.PszName(hashCopied), "downloaded.sprig");
    EXPECT_EQ(table.PszName(hashKept), szKept); // the caller's pointer itself
}

TEST(HashNames, BuiltinNamesAreKnownAndOthersAreNot)
{
    RegisterBuiltinHashNames();
    EXPECT_EQ(PHashNameTable()->CBucket(), CHashNameTable::s_cBucketStart);
    EXPECT_STREQ(PszHashName(~0ull), "Nil");
    for (const char *psz : {"u_horse_name_kage", "u_horse_name_sora", "oskel", "vrh", "Unknown"})
        EXPECT_STREQ(PszHashName(uint64_t(HashName(psz))), psz);
    EXPECT_EQ(PszHashName(uint64_t(HashName("never_registered"))), nullptr);
    EXPECT_FALSE(FIsHashNameRegistered(uint64_t(HashName("never_registered"))));

    const uint64_t hash = RegisterHashName("wispen_title", false);
    EXPECT_TRUE(FIsHashNameRegistered(hash));
}

TEST(HashNames, TableGrowsOnlyPastTwiceItsBucketsAndKeepsEveryName)
{
    CHashNameTable table;
    table.Rebuild(CHashNameTable::s_cBucketStart);
    constexpr int cFill = 2 * int(CHashNameTable::s_cBucketStart);
    char sz[32];
    for (int i = 0; i < cFill; ++i) {
        std::snprintf(sz, sizeof(sz), "name_%d", i);
        table.Register(sz, true);
    }
    ASSERT_EQ(table.CNode(), cFill);
    EXPECT_EQ(table.CBucket(), CHashNameTable::s_cBucketStart);

    table.Register("one_more", true);
    EXPECT_EQ(table.CBucket(), 2 * CHashNameTable::s_cBucketStart + 1);
    for (int i = 0; i < cFill; ++i) {
        std::snprintf(sz, sizeof(sz), "name_%d", i);
        ASSERT_STREQ(table.PszName(uint64_t(HashName(sz))), sz);
    }
}
