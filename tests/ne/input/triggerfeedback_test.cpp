#include "ne/input/triggerfeedback.h"

#include <gtest/gtest.h>

TEST(TriggerFeedback, StrengthQuantisesByPreference)
{
    struct Case
    {
        int32_t rumpref;
        float s;
        uint8_t b;
    };
    const Case acase[] = {
        {RUMPREF_Default, 0.5f, 4},  {RUMPREF_Subtle, 0.5f, 2},   {RUMPREF_Off, 0.5f, 0},
        {RUMPREF_Default, 1.0f, 8},  {RUMPREF_Default, 0.0f, 0},  {RUMPREF_Default, 5.0f, 8},
        {RUMPREF_Default, -1.0f, 0}, {RUMPREF_Default, 0.06f, 0}, {RUMPREF_Default, 0.07f, 1},
    };
    for (const Case &c : acase)
        EXPECT_EQ(BTriggerStrength(c.rumpref, c.s), c.b) << c.rumpref << " " << c.s;
}

TEST(TriggerFeedback, RumbleStrengthByPreference)
{
    EXPECT_FLOAT_EQ(RumbleStrengthForPref(RUMPREF_Subtle, 0.5f), 0.3f);
    EXPECT_FLOAT_EQ(RumbleStrengthForPref(RUMPREF_Default, 0.5f), 0.5f);
    EXPECT_EQ(RumbleStrengthForPref(RUMPREF_Off, 0.5f), 0.0f);
}

TEST(TriggerFeedback, PositionZonesAndClamping)
{
    EXPECT_EQ(BTriggerPositionZone(0.0f), 0);
    EXPECT_EQ(BTriggerPositionZone(1.0f / 255), 1);
    EXPECT_EQ(BTriggerPositionZone(0.5f), 4);
    EXPECT_EQ(BTriggerPositionZone(128.0f / 255), 5);
    EXPECT_EQ(BTriggerPositionZone(1.0f), 9);
    EXPECT_EQ(BTriggerPositionZone(-1.0f), 0);

    const STriggerFeedback normal = TriggerFeedbackNormal(RUMPREF_Default, 2.0f, 0.5f);
    EXPECT_EQ(normal.mode, kTriggerModeNormal);
    EXPECT_EQ(normal.a, 9);
    EXPECT_EQ(normal.b, 4);

    const STriggerFeedback vibrate = TriggerFeedbackVibrate(RUMPREF_Default, 0.0f, 1.0f, 0.5f);
    EXPECT_EQ(vibrate.mode, kTriggerModeVibrate);
    EXPECT_EQ(vibrate.b, 8);
    EXPECT_EQ(vibrate.c, 128);
}
