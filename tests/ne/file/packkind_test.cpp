#include "ne/file/packkind.h"

#include <gtest/gtest.h>
#include <vector>

TEST(PackKind, AncestorMasksWalkToTheRootWithoutTheKindItself)
{
    EXPECT_EQ(PackKindMask(24), (1ull << 3) | (1ull << 2) | (1ull << 18) | (1ull << 14));
    for (int kind : {0, 14, 35, -1, 36})
        EXPECT_EQ(PackKindMask(kind), 0u) << kind;
}

TEST(PackKind, DescendantMasksCollectEveryKindBelow)
{
    constexpr uint64_t kgrfBelowCore = (1ull << 3) | (1ull << 4) | (1ull << 8) | (1ull << 9) | (1ull << 12) |
                                       (1ull << 22) | (1ull << 23) | (1ull << 24) | (1ull << 25) |
                                       (1ull << 26) | (1ull << 27) | (1ull << 28) | (1ull << 29) |
                                       (1ull << 32) | (1ull << 33) | (1ull << 34);
    EXPECT_EQ(PackKindDependMask(2), kgrfBelowCore);
    EXPECT_EQ(PackKindDependMask(14), kgrfBelowCore | (1ull << 18) | (1ull << 2));
    EXPECT_EQ(PackKindDependMask(3), (1ull << 24) | (1ull << 25));
    for (int kind : {12, 24, 35, -1, 36})
        EXPECT_EQ(PackKindDependMask(kind), 0u) << kind;
    EXPECT_EQ(PackKindManifestClass(1), 2);
    EXPECT_EQ(PackKindManifestClass(6), 1);
    EXPECT_EQ(PackKindManifestClass(7), 0);
    EXPECT_EQ(PackKindManifestClass(2), -1);
    EXPECT_EQ(PackKindManifestClass(36), -1);
    EXPECT_STREQ(PszPackKind(24), "SmallTerrainNode");
}

TEST(PackOffsetList, WordsDecodeToAscendingOffsets)
{
    struct SCase
    {
        std::vector<uint16_t> aw;
        std::vector<int32_t> aoffset;
    };
    const SCase acase[] = {
        {{0xC001, 0x0003, 0x8002}, {131084, 131092, 131100}},
        {{0xC001, 0x0003, 0x8002, 0x0000}, {131084, 131092, 131100, 131072}},
        {{0x8000}, {7}},
        {{0xC001, 0x0000, 0x0002, 0x8003}, {131072, 131080, 131088, 131096, 131104}},
        {{0xC002}, {}},
        {{}, {}},
        // An offset past 2^31 ends the list instead of wrapping.
        {{0xFFFF, 0x7FFF, 0xBFFF}, {2147483644}},
    };
    for (const SCase &c : acase) {
        std::vector<int16_t> aw(c.aw.begin(), c.aw.end());
        SPackOffsetList list(aw.data(), aw.data() + aw.size());
        std::vector<int32_t> aoffset;
        for (int32_t offset; (offset = list.Next()) != -1 && aoffset.size() < 64;)
            aoffset.push_back(offset);
        EXPECT_EQ(aoffset, c.aoffset) << (c.aw.empty() ? 0 : c.aw[0]);
        EXPECT_EQ(list.Next(), -1);
    }
}
