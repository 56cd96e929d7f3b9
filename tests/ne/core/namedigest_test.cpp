#include "ne/core/namedigest.h"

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
