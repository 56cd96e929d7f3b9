#include "ne/reflect/enumreflect.h"
#include "ne/script/splicetype.h"

#include <cstdint>
#include <gtest/gtest.h>

TEST(SpliceType, KindsOfCodes)
{
    const struct
    {
        splicetype type;
        vark vk;
    } kaCase[] = {
        {-1, kVarkNone},     {0, kVarkVoid},      {2, kVarkInt},       {24, kVarkInt},
        {7, kVarkCid},       {13, kVarkRgba},     {14, kVarkString},   {15, kVarkSysTime},
        {16, kVarkProc},     {17, kVarkNull},     {18, kVarkVariant},  {19, kVarkMethod},
        {20, kVarkOft},      {21, kVarkStruct},   {22, kVarkNone},     {23, kVarkObject},
        {25, kVarkNone},     {0x1005, kVarkEnum}, {0x9005, kVarkList}, {0x2002, kVarkObject},
        {0x3000, kVarkOid},  {0x3002, kVarkAnid}, {0x3003, kVarkNone}, {0x4002, kVarkInt},
        {0x8000, kVarkList},
    };
    for (const auto &c : kaCase)
        EXPECT_EQ(VarkFromSpliceType(c.type), c.vk) << std::hex << c.type;
    EXPECT_EQ(VarkSize(kVarkNone), 0);
    EXPECT_EQ(SpliceTypeSize(22), 8); // Address has a size by code though it is no kind
}

TEST(SpliceType, EveryKindRoundTripsThroughItsCanonicalCode)
{
    for (int vk = 0; vk < kcVark; ++vk) {
        const splicetype type = SpliceTypeFromVark(vark(vk));
        if (vk == kVarkMethod) {
            EXPECT_EQ(type, -1);
            continue;
        }
        EXPECT_EQ(VarkFromSpliceType(type), vk) << vk;
    }
    EXPECT_EQ(SpliceTypeFromVark(kVarkInt), 2); // never UserEnum
    EXPECT_EQ(SpliceTypeFromVark(kVarkNone), -1);
}

TEST(SpliceType, ShapesAndReferenceClasses)
{
    EXPECT_EQ(VarkSize(kVarkMapRange), 16);
    EXPECT_EQ(VarkAlign(kVarkMapRange), 4);
    EXPECT_EQ(VarkPackedSize(kVarkLm), 8);
    EXPECT_EQ(VarkPackedSize(kVarkPoint), 12);
    EXPECT_EQ(VarkSize(kVarkProc), 24);
    EXPECT_EQ(VarkAlign(kVarkVoid), 1);
    EXPECT_EQ(SpliceTypeAlign(0), 0);
    EXPECT_EQ(VarkAlign(kVarkRgba), 4);
    EXPECT_EQ(SpliceTypeAlign(13), 1);
    EXPECT_EQ(SpliceTypeSize(0x8003), 8);
    EXPECT_EQ(SpliceTypeSize(0x1003), 4);
    EXPECT_EQ(SpliceTypeSize(6), 64);
    EXPECT_EQ(SpliceTypeSize(99), 0);

    EXPECT_FALSE(FVarkIsRef(kVarkNone));
    EXPECT_FALSE(FVarkIsRef(kVarkMethod));
    EXPECT_TRUE(FVarkIsRef(kVarkOft));
    EXPECT_TRUE(FVarkIsRef(kVarkString));
    EXPECT_FALSE(FVarkNeedsFixup(kVarkObject));
    EXPECT_TRUE(FVarkNeedsFixup(kVarkSysTime));
    EXPECT_TRUE(FVarkIsBoxed(kVarkCid) == false && FVarkIsBoxed(kVarkMapRange) && FVarkIsBoxed(kVarkMatrix));
    EXPECT_FALSE(FVarkIsBoxed(kVarkVariant));
}

TEST(SpliceType, NamesParseWithPrefixes)
{
    const struct
    {
        const char *psz;
        splicetype type;
    } kaCase[] = {
        {"int", 2},
        {"LIST:list:Remote:int", 0xC002},
        {"remote:list:int", -1},
        {"remote:remote:int", -1},
        {"lo", 0x2002},
        {"CLo", 0x2002},
        {"tbid", 0x3001},
        {"list:vector", 0x8005},
        {"list:", -1},
        {"nosuchtype", -1},
        {"", -1},
    };
    for (const auto &c : kaCase)
        EXPECT_EQ(SpliceTypeFromName(c.psz), c.type) << c.psz;
    EXPECT_EQ(SpliceTypeFromName(nullptr), -1);
}

TEST(SpliceType, NamesOfCodes)
{
    EXPECT_STREQ(SpliceTypeName(-1), "Nil");
    EXPECT_STREQ(SpliceTypeName(0x2002), "LO");
    EXPECT_STREQ(SpliceTypeName(0x8003), "float");
    EXPECT_STREQ(SpliceTypeName(0x3002), "ANID");
    EXPECT_STREQ(SpliceTypeName(0x3003), "Nil");
    EXPECT_STREQ(SpliceTypeName(18), "Variant");

    // Every enum's tag names it and parses back to it.
    const char *pszTag = PszFromTypeTag(5);
    EXPECT_STREQ(SpliceTypeName(0x1005), pszTag);
    EXPECT_EQ(SpliceTypeFromName(pszTag), 0x1005);
}

TEST(SpliceType, NoneIdAndFlagEnums)
{
    uint64_t id = 0;
    PackNoneId(&id);
    EXPECT_EQ(id, ~uint64_t(0));
    EXPECT_FALSE(FEnumIsFlags(-1));
    EXPECT_FALSE(FEnumIsFlags(711));
}
