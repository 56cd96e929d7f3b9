#include "ne/core/namedigest.h"

#include "ne/core/str.h"

#include <gtest/gtest.h>

TEST(NameDigest, HashNameNoCaseFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(HashNameNoCase("ABC"), HashNameNoCase("abc"));
    EXPECT_EQ(HashNameNoCase(nullptr), 0u);
    EXPECT_EQ(HashNameNoCase(""), 0u);
    // h = h * 997 + byte * 103, 32-bit.
    EXPECT_EQ(HashNameNoCase("a"), 97u * 103u);
    EXPECT_EQ(HashNameNoCase("ab"), 97u * 103u * 997u + 98u * 103u);
    // Bytes from 128 up are taken as they are, unsigned.
    EXPECT_EQ(HashNameNoCase("\xC9"), 0xC9u * 103u);
    EXPECT_NE(HashNameNoCase("\xC9"), HashNameNoCase("\xE9"));
}

TEST(NameDigest, CompareNamesNoCaseTreatsNullAsEmpty)
{
    EXPECT_EQ(CompareNamesNoCase("Id", "iD"), 0);
    EXPECT_EQ(CompareNamesNoCase(nullptr, ""), 0);
    EXPECT_LT(CompareNamesNoCase(nullptr, "a"), 0);
    EXPECT_GT(CompareNamesNoCase("b", "A"), 0);
}

TEST(NameDigest, Md5NamesAreLowerCaseHexOfTheDigest)
{
    EXPECT_STREQ(SMd5Name::HashOfValue(3, "abc").Psz(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_STREQ(SMd5Name::HashOfString(CStr("AbC")).Psz(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_STREQ(SMd5Name::HashOfValue(0, "abc").Psz(), "00000000000000000000000000000000");
    EXPECT_STREQ(SMd5Name::HashOfString(CStr("")).Psz(), "00000000000000000000000000000000");

    SMd5Name name;
    name.Init();
    name.UpdateCString("ab");
    name.UpdateString(CStr("c"));
    name.FinalizeOnce();
    uint8_t abFirst[kcbGuid];
    name.GetDigest(abFirst);
    name.UpdateCString("more");
    name.FinalizeOnce(); // finished: the first digest stays
    EXPECT_TRUE(FEqualGuid(name.PDigestWords(), abFirst));
    char ach[kcchDigestHex + 1];
    EXPECT_STREQ(DigestToHex(abFirst, ach), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(NameDigest, GuidsCompareHashAndParseAsRawBytes)
{
    uint8_t ab[kcbGuid] = {};
    EXPECT_TRUE(FIsZeroGuid(ab));
    EXPECT_TRUE(ParseHexBytes("0102030405060708090A0b0C0d0E0f10 and more", ab, kcbGuid));
    EXPECT_EQ(ab[0], 0x01);
    EXPECT_EQ(ab[15], 0x10);
    EXPECT_FALSE(FIsZeroGuid(ab));
    EXPECT_EQ(HashGuid(ab), 0x04030201u ^ 0x08070605u ^ 0x0c0b0a09u ^ 0x100f0e0du);

    struct SCase
    {
        const char *psz;
        int cb;
        bool fOk;
    };
    for (const SCase &c : {SCase{"abc", 2, false}, SCase{"a", 1, false}, SCase{"zz", 1, false},
                           SCase{nullptr, 1, false}, SCase{"ABCDEF", 2, true}}) {
        uint8_t abOut[4] = {0xff, 0xff, 0xff, 0xff};
        EXPECT_EQ(ParseHexBytes(c.psz, abOut, c.cb), c.fOk) << (c.psz ? c.psz : "null");
        if (!c.fOk) {
            for (int i = 0; i < c.cb; ++i)
                EXPECT_EQ(abOut[i], 0) << i;
        }
    }
}
