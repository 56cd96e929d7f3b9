#include "ne/math/colormatrices.h"

#include <gtest/gtest.h>

namespace {

void Multiply(const SColorMatrix3 &a, const SColorMatrix3 &b, SColorMatrix3 &out)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.m[r][c] = 0.0f;
            for (int k = 0; k < 3; ++k)
                out.m[r][c] += a.m[r][k] * b.m[k][c];
        }
    }
}

void ExpectIdentity(const SColorMatrix3 &m)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, 2e-6f) << r << ", " << c;
    }
}

} // namespace

TEST(ColorMatrices, GamutPairInvertsEachOtherBothWays)
{
    SColorMatrix3 m;
    Multiply(g_cmatGamutForward, g_cmatGamutInverse, m);
    ExpectIdentity(m);
    Multiply(g_cmatGamutInverse, g_cmatGamutForward, m);
    ExpectIdentity(m);
}

TEST(ColorMatrices, WhiteStaysWhite)
{
    for (const SColorMatrix3 *pm : {&g_cmatGamutForward, &g_cmatGamutInverse}) {
        // [1 1 1] x M is the column sums.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pm->m[0][c] + pm->m[1][c] + pm->m[2][c], 1.0f, 2e-6f) << c;
    }
}

TEST(ColorMatrices, HsvAdjustTurnsHueAndScalesSaturationAndValue)
{
    struct SCase
    {
        float hue, sat, val;
        float rgbIn[3];
        float rgbOut[3];
    };
    const SCase acase[] = {
        {0, 0, 0, {0.2f, 0.5f, 0.9f}, {0.2f, 0.5f, 0.9f}},      // identity
        {120, 0, 0, {1, 0, 0}, {0, 1, 0}},                      // a third of a turn: red to green
        {-120, 0, 0, {1, 0, 0}, {0, 0, 1}},                     // and back round to blue
        {0, -100, 0, {0.9f, 0.3f, 0.0f}, {0.4f, 0.4f, 0.4f}},   // no saturation: the mean grey
        {0, 100, 0, {0.6f, 0.4f, 0.5f}, {0.7f, 0.3f, 0.5f}},    // twice the distance from grey
        {0, 0, -50, {0.8f, 0.4f, 0.2f}, {0.4f, 0.2f, 0.1f}},    // half the value
        {77, 30, 0, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},    // grey stays grey
    };
    for (const SCase &c : acase) {
        float m[3][4];
        BuildHsvColorMatrix(m, c.hue, c.sat, c.val);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(m[r][3], 0.0f);
            const float v = m[r][0] * c.rgbIn[0] + m[r][1] * c.rgbIn[1] + m[r][2] * c.rgbIn[2];
            EXPECT_NEAR(v, c.rgbOut[r], 1e-5f) << c.hue << " " << c.sat << " " << c.val << " row " << r;
        }
    }
}
