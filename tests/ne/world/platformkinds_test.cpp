#include "ne/world/platformkinds.h"

#include <gtest/gtest.h>
#include <string>

TEST(PlatformKinds, PlatformMaskNamesOnlyNameSingleValuesAndAll)
{
    const struct
    {
        int value;
        const char *psz;
    } acase[] = {{0, "None"},
                 {1, "TB4"},
                 {2, "TB5"},
                 {4, "PC"},
                 {7, "All"},
                 {3, "<unknown value>"},
                 {5, "<unknown value>"},
                 {-1, "<unknown value>"},
                 {8, "<unknown value>"}};
    for (const auto &c : acase)
        EXPECT_EQ(std::string(GetPlatformMaskName(c.value)), c.psz) << c.value;
}

TEST(PlatformKinds, MissionKindTablesByKindAndOutsideTheRange)
{
    const struct
    {
        int kind;
        bool fFlag;
        int value;
        int marker;
    } acase[] = {
        {-1, false, 0, 11},  {0, false, 0, 12},   {1, false, 111, 12}, {2, false, 7, 12},
        {3, false, 0, 13},   {7, false, 0, 17},   {8, true, 0, 18},    {16, true, 0, 26},
        {17, false, 59, 11}, {18, false, 0, 11},  {19, false, 0, 28},  {20, true, 10, 11},
        {22, true, 10, 11},  {23, false, 63, 11}, {26, false, 59, 11}, {28, false, 15, 11},
        {30, false, 63, 66}, {32, true, 63, 11},  {33, false, 11, 11}, {34, false, 0, 11},
    };
    for (const auto &c : acase) {
        EXPECT_EQ(FMissionKindFlag(c.kind), c.fFlag) << c.kind;
        EXPECT_EQ(MissionKindValue(c.kind), c.value) << c.kind;
        EXPECT_EQ(MissionKindMarker(c.kind), c.marker) << c.kind;
    }
}
