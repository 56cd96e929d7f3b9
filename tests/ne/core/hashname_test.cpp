#include "ne/core/hashname.h"

#include <cstdint>
#include <gtest/gtest.h>

TEST(HashName, PinnedValues)
{
    struct SCase
    {
        const char *psz;
        int64_t hash;
    };
    const SCase aCase[] = {
        {"hero", 108193230},
        {"a", 97},
        {"A", 97},
        {"ab", 97 * 101 + 98},
        {"", 0},
        {"nil ", ((110 * 101 + 105) * 101 + 108) * 101 + 32},
        {"nill", ((110 * 101 + 105) * 101 + 108) * 101 + 108},
        // Wraps at 64 bits; only A to Z fold.
        {"abcdefghijklmnop", -7840365218491987992},
        {"ABCDEFGHIJKLMNOP", -7840365218491987992},
        {"\xC4x", 0xC4 * 101 + 'x'},
        // Whole groups of four and a tail; the letters' neighbours do not fold.
        {"HeroIne", 111471594144546},
        {"@[`{Z\xC4\xC4\xC4\xC4", 702887934882291680},
    };
    for (const SCase &c : aCase)
        EXPECT_EQ(HashName(c.psz), c.hash) << c.psz;
}

TEST(HashName, NilInAnyCaseAndNullAreNoName)
{
    for (const char *psz : {"nil", "NIL", "Nil", "nIl", "niL"})
        EXPECT_EQ(HashName(psz), -1) << psz;
    EXPECT_EQ(HashName(nullptr), -1);
    // Prefixes of "nil" are ordinary names.
    EXPECT_EQ(HashName("ni"), 110 * 101 + 105);
}

TEST(SoundIdFromName, IsLowerCaseFnv1)
{
    EXPECT_EQ(SoundIdFromName(""), 0x811c9dc5u);
    EXPECT_EQ(SoundIdFromName("a"), 0x050c5d7eu);
    EXPECT_EQ(SoundIdFromName("Speaker_Config_51"), 0x44f14012u);
    EXPECT_EQ(SoundIdFromName("speaker_config_51"), SoundIdFromName("SPEAKER_CONFIG_51"));
    EXPECT_EQ(SoundIdFromName(nullptr), SoundIdFromName(""));
}

TEST(HashBytes997, FoldsBytesFromTheSeed)
{
    const uint8_t ab[] = {1, 2, 3};
    EXPECT_EQ(HashBytes997(3, ab, 0), 996006u);
    EXPECT_EQ(HashBytes997(0, ab, 1234), 1234u);
    const uint8_t abHigh[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(HashBytes997(8, abHigh, 0xdeadbeef), 420143639u) << "bytes unsigned, wraps at 32 bits";
}
