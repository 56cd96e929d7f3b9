#include "ne/profile/virtualkey.h"

#include <gtest/gtest.h>

namespace {

TEST(VirtualKey, IndexIsThePositionInTheKeyTable)
{
    const struct
    {
        uint32_t vk;
        int32_t index;
    } kaCase[] = {
        {0x1B, 0},
        {0x0D, 1},
        {0x08, 4},
        {0x26, 14},
        {'A', 15},
        {'Z', 40},
        {'0', 41},
        {'9', 50},
        {0xBA, 51},
        {0xC0, 57},
        {0xDB, 58},
        {0xDE, 61},
        {0x70, 62},
        {0x7B, 73},
        {0x2C, 74},
        {0x13, 76},
        {0x60, 77},
        {0x61, 78},
        {0x69, 86},
        {0x6A, 87},
        {0x6F, 92},
        {0x5D, 93},
        // Codes the engine does not use.
        {0x00, -1},
        {0x10, -1},
        {0xA0, -1},
        {0xC1, -1},
        {0x7C, -1},
        {0x5B, -1},
        {0x1B + 0x100, -1},
    };
    for (const auto &c : kaCase)
        EXPECT_EQ(VirtualKeyIndex(c.vk), c.index) << std::hex << c.vk;
}

} // namespace
