#include "ne/core/parse.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

constexpr int knUntouched = 12345;

} // namespace

TEST(ParseInt, Table)
{
    struct SCase
    {
        const char *psz;
        int mode;
        bool fOk;
        int nOut; // value left in the output
    };
    const SCase aCase[] = {
        {"42", 1, true, 42},
        {"-17", 1, true, -17},
        {"0x1F", 1, true, 31},
        {"0X1f", 1, true, 31},
        {"010", 1, true, 10}, // a leading 0 is not octal
        {"INT_MIN", 1, true, INT32_MIN},
        {"int_max", 1, true, INT32_MAX},
        {"-INT_MAX", 1, true, -INT32_MAX},
        {"12abc", 1, false, 0},
        {"12abc", 0, true, 12},
        {"abc", 0, false, 0},
        {"-", 0, false, 0},
        // The engine's int is 32 bits: values beyond it fail, never truncate.
        {"2147483647", 1, true, 2147483647},
        {"-2147483648", 1, true, INT32_MIN},
        {"2147483648", 1, false, 0},
        {"-2147483649", 1, false, 0},
        {"4294967296", 1, false, 0},
        {"0x7FFFFFFF", 1, true, 0x7FFFFFFF},
        {"0x80000000", 1, false, 0},
        {"0xFFFFFFFF", 1, false, 0},
        {"99999999999999999999999", 0, false, 0},
    };
    for (const SCase &c : aCase) {
        int n = knUntouched;
        EXPECT_EQ(FParseInt(c.psz, &n, c.mode), c.fOk) << c.psz << " mode " << c.mode;
        EXPECT_EQ(n, c.nOut) << c.psz << " mode " << c.mode;
    }
}

TEST(ParseInt, NullOrEmptyTextLeavesTheOutputAlone)
{
    int n = knUntouched;
    EXPECT_FALSE(FParseInt(nullptr, &n, 0));
    EXPECT_FALSE(FParseInt("", &n, 0));
    EXPECT_FALSE(ParseIntText("", &n));
    EXPECT_EQ(n, knUntouched);

    EXPECT_TRUE(ParseIntText("8", &n));
    EXPECT_EQ(n, 8);
    EXPECT_FALSE(ParseIntText("8 ", &n)) << "the whole text must be the number";
}

TEST(ParseInt, ConstantLookupOnly)
{
    int n = knUntouched;
    EXPECT_TRUE(FParseIntConstant("Int_Max", &n));
    EXPECT_EQ(n, INT32_MAX);
    EXPECT_FALSE(FParseIntConstant("12", &n));
    EXPECT_EQ(n, 0);
}

TEST(ParseFloat, Table)
{
    struct SCase
    {
        const char *psz;
        bool fOk;
        uint32_t bitsOut; // exact single-precision result
    };
    const SCase aCase[] = {
        {"pi", true, 0x40490fdb},
        {"-PI", true, 0xc0490fdb},
        {"twopi", true, 0x40c90fdb},
        {"-twoPi", true, 0xc0c90fdb},
        {"halfpi", true, 0x3fc90fdb},
        {"-halfPi", true, 0xbfc90fdb},
        {"FLT_MIN", true, 0x00800000},
        {"flt_max", true, 0x7f7fffff},
        {"-FLT_MAX", true, 0xff7fffff},
        {"2.5x", true, 0x40200000},
        {"-0.5", true, 0xbf000000},
        {"1e39", false, 0},
        {"x", false, 0},
    };
    for (const SCase &c : aCase) {
        float f = 7.0f;
        EXPECT_EQ(FParseFloat(c.psz, &f), c.fOk) << c.psz;
        EXPECT_EQ(std::bit_cast<uint32_t>(f), c.bitsOut) << c.psz;
    }
    float f = 7.0f;
    EXPECT_FALSE(FParseFloat("", &f));
    EXPECT_FALSE(FParseFloat(nullptr, &f));
    EXPECT_EQ(f, 7.0f);
    EXPECT_FALSE(FParseFloatConstant("3.14", &f));
    EXPECT_EQ(f, 0.0f);
}

TEST(ParseBool, WordsTable)
{
    struct SCase
    {
        const char *psz;
        bool fWordOk;
        int nWord;
        bool fBoolOk;
        bool fBool;
    };
    const SCase aCase[] = {
        {"Enabled", true, 1, true, true},
        {"", true, 1, true, true},
        {"0", true, 0, true, false},
        {"FALSE", true, 0, true, false},
        {"off", true, 0, true, false},
        {"y", true, 1, true, true},
        {"On", true, 1, true, true},
        {"nil", true, -1, false, false},
        {"-1", true, -1, false, false},
        {"maybe", false, knUntouched, false, false},
        {"2", false, knUntouched, false, false},
    };
    for (const SCase &c : aCase) {
        int n = knUntouched;
        EXPECT_EQ(ParseBoolWord(c.psz, &n), c.fWordOk) << c.psz;
        EXPECT_EQ(n, c.nWord) << c.psz;
        bool f = !c.fBool;
        EXPECT_EQ(FParseBool(c.psz, &f), c.fBoolOk) << c.psz;
        EXPECT_EQ(f, c.fBool) << c.psz;
    }
    int n = 0;
    EXPECT_TRUE(ParseBoolWord(nullptr, &n));
    EXPECT_EQ(n, 1);
}

TEST(ParseSourcePrefixes, ListsThenOneFinalRemote)
{
    struct SCase
    {
        const char *psz;
        bool fOk;
        const char *pszRest;
        int cList;
        bool fRemote;
    };
    const SCase aCase[] = {
        {"list:list:remote:int", true, "int", 2, true},
        {"LIST:float", true, "float", 1, false},
        {"remote:int", true, "int", 0, true},
        {"int", true, "int", 0, false},
        {"list", true, "list", 0, false},
        {"remote:list:int", false, nullptr, 0, false},
        {"remote:remote:int", false, nullptr, 0, false},
    };
    for (const SCase &c : aCase) {
        const char *psz = c.psz;
        int cList = -7;
        bool fRemote = false;
        EXPECT_EQ(ParseSourcePrefixes(&psz, &cList, &fRemote), c.fOk) << c.psz;
        if (c.fOk) {
            EXPECT_STREQ(psz, c.pszRest) << c.psz;
            EXPECT_EQ(cList, c.cList) << c.psz;
            EXPECT_EQ(fRemote, c.fRemote) << c.psz;
        } else {
            EXPECT_EQ(psz, nullptr) << c.psz;
        }
    }
    const char *pszNull = nullptr;
    int cList = 0;
    bool fRemote = false;
    EXPECT_FALSE(ParseSourcePrefixes(&pszNull, &cList, &fRemote));
}
