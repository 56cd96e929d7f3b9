#include "extern/padlib/padlib.h"
#include "extern/padlib/padtrigger.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace padlib;

namespace {

PadTriggerParams Params(uint32_t mode, std::vector<uint8_t> p)
{
    PadTriggerParams t{};
    t.mode = mode;
    for (size_t i = 0; i < p.size(); ++i)
        t.p[i] = p[i];
    return t;
}

std::string Hex(const uint8_t *p, int cb)
{
    std::string s;
    char buf[4];
    for (int i = 0; i < cb; ++i) {
        snprintf(buf, sizeof(buf), i ? " %02X" : "%02X", p[i]);
        s += buf;
    }
    return s;
}

struct EncodeCase
{
    const char *name;
    PadTriggerParams params;
    const char *hex;
};

class TriggerEncoding : public testing::TestWithParam<EncodeCase>
{
};

TEST_P(TriggerEncoding, EncodesToTheWireBlock)
{
    uint8_t block[kcbTriggerBlock];
    PadTriggerEncodeBlock(GetParam().params, block);
    EXPECT_EQ(Hex(block, kcbTriggerBlock), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, TriggerEncoding,
    testing::Values(
        EncodeCase{"ResistanceFromZone3", Params(1, {3, 8}), "21 F8 03 00 FE FF 3F 00 00 00 00"},
        EncodeCase{"Section2To7", Params(2, {2, 7, 5}), "25 84 00 04 00 00 00 00 00 00 00"},
        EncodeCase{"VibrationAt30Hz", Params(3, {0, 1, 30}), "26 FF 03 00 00 00 00 00 00 1E 00"},
        EncodeCase{"MultiResistanceAllZeroIsOff", Params(4, {}), "05 00 00 00 00 00 00 00 00 00 00"},
        EncodeCase{"ResistanceStrength0IsOff", Params(1, {3, 0}), "05 00 00 00 00 00 00 00 00 00 00"},
        EncodeCase{"Ramp1To8", Params(5, {1, 8, 2, 7}), "22 02 01 31 00 00 00 00 00 00 00"},
        EncodeCase{"MultiVibrationNoZoneKeepsFrequency", Params(6, {40}), "05 00 00 00 00 00 00 00 00 28 00"},
        EncodeCase{"MultiVibrationTwoZones", Params(6, {40, 0, 2, 0, 0, 0, 0, 0, 0, 0, 8}),
                   "26 02 02 08 00 00 38 00 00 28 00"}),
    [](const testing::TestParamInfo<EncodeCase> &info) { return std::string(info.param.name); });

struct ValidCase
{
    const char *name;
    uint8_t targets;
    PadTriggerParams left;
    bool fValid;
};

class TriggerValidation : public testing::TestWithParam<ValidCase>
{
};

TEST_P(TriggerValidation, AcceptsOnlyWellFormedCommands)
{
    PadTriggerCommand cmd{};
    cmd.targets = GetParam().targets;
    cmd.left = GetParam().left;
    cmd.right = Params(99, {}); // looked at only when targeted
    EXPECT_EQ(PadTriggerValid(cmd), GetParam().fValid);
}

INSTANTIATE_TEST_SUITE_P(Commands, TriggerValidation,
                         testing::Values(ValidCase{"Section", 1, Params(2, {2, 7, 5}), true},
                                         ValidCase{"SectionStartingAtZone1", 1, Params(2, {1, 7, 5}), false},
                                         ValidCase{"SectionStartEqualsEnd", 1, Params(2, {4, 4, 5}), false},
                                         ValidCase{"RampEndingAtZone10", 1, Params(5, {1, 10, 2, 2}), false},
                                         ValidCase{"RampStrengthZero", 1, Params(5, {1, 9, 0, 2}), false},
                                         ValidCase{"ResistanceStrength9", 1, Params(1, {0, 9}), false},
                                         ValidCase{"ModeAbove6", 1, Params(7, {}), false},
                                         ValidCase{"NoTarget", 0, Params(0, {}), false},
                                         ValidCase{"TargetsAbove3", 4, Params(0, {}), false},
                                         ValidCase{"RightTargetedWithBadMode", 2, Params(0, {}), false}),
                         [](const testing::TestParamInfo<ValidCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(TriggerDecode, EncodingsRoundTrip)
{
    const PadTriggerParams cases[] = {
        Params(1, {3, 8}),
        Params(1, {0, 1}),
        Params(2, {2, 7, 5}),
        Params(2, {6, 8, 1}),
        Params(3, {0, 1, 30}),
        Params(3, {9, 8, 255}),
        Params(4, {1, 0, 3, 8, 0, 0, 2, 0, 0, 5}),
        Params(5, {1, 8, 2, 7}),
        Params(6, {40, 0, 2, 0, 0, 0, 0, 0, 0, 0, 8}),
    };
    for (const PadTriggerParams &t : cases) {
        uint8_t block[kcbTriggerBlock], again[kcbTriggerBlock];
        PadTriggerEncodeBlock(t, block);
        PadTriggerParams decoded{};
        EXPECT_EQ(PadTriggerDecode(block, &decoded), PadTriggerMode(t.mode)) << "mode " << t.mode;
        PadTriggerEncodeBlock(decoded, again);
        EXPECT_EQ(Hex(block, kcbTriggerBlock), Hex(again, kcbTriggerBlock)) << "mode " << t.mode;
    }
}

TEST(TriggerDecode, SimpleAndMultiZoneBlocksAreTold)
{
    uint8_t block[kcbTriggerBlock];
    // Resistance with the same strength in every zone from 4 on is a simple effect...
    PadTriggerEncodeBlock(Params(4, {0, 0, 0, 0, 3, 3, 3, 3, 3, 3}), block);
    EXPECT_EQ(PadTriggerDecode(block, nullptr), PADTRIG_Resistance);
    // ...but one that stops before zone 9 is not.
    PadTriggerEncodeBlock(Params(4, {0, 0, 0, 0, 3, 3, 3, 3, 3, 0}), block);
    EXPECT_EQ(PadTriggerDecode(block, nullptr), PADTRIG_MultiResistance);
    const uint8_t badSection[kcbTriggerBlock] = {0x25, 0x03, 0x00, 0x04};
    EXPECT_EQ(PadTriggerDecode(badSection, nullptr), PADTRIG_Invalid);
    const uint8_t unknown[kcbTriggerBlock] = {0x77};
    EXPECT_EQ(PadTriggerDecode(unknown, nullptr), PADTRIG_Off);
}

} // namespace
