#include "ne/input/rumblepresets.h"

#include <gtest/gtest.h>

TEST(RumblePresets, StepsLieWithinTheCountAndLastAPositiveTime)
{
    for (int rumk = 0; rumk < kcRumblePreset; ++rumk) {
        SCOPED_TRACE(rumk);
        const SRumblePattern &pattern = g_arumblepreset[rumk].pattern;
        ASSERT_GE(pattern.cstep, 1);
        ASSERT_LE(pattern.cstep, kcRumbleStepMax);
        for (int i = 0; i < pattern.cstep; ++i)
            EXPECT_GT(pattern.astep[i].dtStep, 0.0f) << i;
        for (int i = pattern.cstep; i < kcRumbleStepMax; ++i) {
            const SRumbleStep &step = pattern.astep[i];
            EXPECT_TRUE(step.bMotorLeft == 0 && step.bMotorRight == 0 && step.dtStep == 0.0f) << i;
        }
    }
}

TEST(RumblePresets, ShapesOfTheNotablePresets)
{
    // Presets 0 to 4 hold one endless step.
    for (int rumk = 0; rumk <= 4; ++rumk) {
        const SRumblePattern &pattern = g_arumblepreset[rumk].pattern;
        EXPECT_EQ(pattern.cstep, 1) << rumk;
        EXPECT_EQ(pattern.astep[0].dtStep, g_dtRumbleEndless) << rumk;
        EXPECT_EQ(pattern.fLoop, 1) << rumk;
    }
    const SRumblePattern &refusal = g_arumblepreset[20].pattern;
    EXPECT_EQ(refusal.cstep, 1);
    EXPECT_EQ(refusal.astep[0].bMotorLeft, 255);
    EXPECT_EQ(refusal.astep[0].bMotorRight, 255);
    EXPECT_EQ(refusal.astep[0].dtStep, 1.0f);

    const SRumblePattern &full = g_arumblepreset[18].pattern;
    EXPECT_EQ(full.cstep, kcRumbleStepMax);
    EXPECT_EQ(full.fLoop, 0);
    EXPECT_EQ(full.astep[7].bMotorLeft, 255);
    EXPECT_FLOAT_EQ(full.astep[7].dtStep, 0.1f);

    // Looping presets: 0 to 7, 11 to 15 and 20.
    uint32_t grfLoop = 0;
    for (int rumk = 0; rumk < kcRumblePreset; ++rumk)
        grfLoop |= uint32_t(g_arumblepreset[rumk].pattern.fLoop) << rumk;
    EXPECT_EQ(grfLoop, 0x000000ffu | 0x0000f800u | 0x00100000u);
}

TEST(RumblePresets, KindsOutsideTheTableHaveNoPreset)
{
    EXPECT_EQ(PRumblePresetFromKind(-1), nullptr);
    EXPECT_EQ(PRumblePresetFromKind(kcRumblePreset), nullptr);
    EXPECT_EQ(PRumblePresetFromKind(0), &g_arumblepreset[0]);
    EXPECT_EQ(PRumblePresetFromKind(20), &g_arumblepreset[20]);
}
