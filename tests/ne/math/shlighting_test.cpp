#include "ne/math/scalar.h"
#include "ne/math/shlighting.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <gtest/gtest.h>

using mathtest::VecNear;

namespace {

TEST(ShLighting, WindowFactor)
{
    EXPECT_NEAR(ShWindowFactor(0.0f, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(ShWindowFactor(0.0f, 2.0f), 1.0f, 1e-6f);
    // From about 0.18 on the exponent stays at 0.2.
    for (float x : {0.2f, 0.5f}) {
        const float t = g_flPi * x * std::pow(2.0f, 0.2f) * std::pow(2.0f, 0.8f);
        const float s = std::sin(t) / t;
        EXPECT_NEAR(ShWindowFactor(x, 2.0f), s * s * s * s, 1e-6f) << x;
    }
    EXPECT_LT(ShWindowFactor(0.3f, 2.0f), ShWindowFactor(0.3f, 1.0f));
}

TEST(ShLighting, ApplyWindowScalesBandsOneAndTwoOnly)
{
    SShBands bands;
    for (int i = 0; i < 9; ++i)
        bands.afl[i] = float(i + 1);
    SShBands out;
    out.afl[0] = -5.0f;
    const float mid = bands.ApplyWindow(0.3f, &out);
    const float a = ShWindowFactor(0.3f, 1.0f), b = ShWindowFactor(0.3f, 2.0f);
    EXPECT_EQ(out.afl[0], -5.0f);
    EXPECT_FLOAT_EQ(out.afl[2], 3.0f * a);
    EXPECT_FLOAT_EQ(out.afl[8], 9.0f * b);
    EXPECT_FLOAT_EQ(mid, 7.0f * b);
    EXPECT_FLOAT_EQ(bands.ApplyWindow(0.3f), mid);
    EXPECT_EQ(bands.afl[0], 1.0f);
}

TEST(ShLighting, PackAndLuminance)
{
    float in[27];
    for (int i = 0; i < 27; ++i)
        in[i] = float(i);
    SVec4 aPacked[7];
    PackSh9Rgb(in, 0.5f, aPacked);
    const float s = 2.309401f;
    EXPECT_TRUE(VecNear(aPacked[0], {9, 3, 6, 0 - 2.0f / 3.0f * 18}, 1e-5f));
    EXPECT_TRUE(VecNear(aPacked[2], {11, 5, 8, 2 - 2.0f / 3.0f * 20}, 1e-5f));
    EXPECT_TRUE(VecNear(aPacked[4], {s * 13, s * 16, 2 * 19, s * 22}, 1e-4f));
    EXPECT_TRUE(VecNear(aPacked[6], {1.1547005f * 24, 1.1547005f * 25, 1.1547005f * 26, 0.5f}, 1e-4f));

    SVec4 aLum[3];
    LuminanceOfColorRows(aPacked, aLum);
    const SVec4 expect0 = aPacked[0] * 0.2126f + aPacked[1] * 0.7152f + aPacked[2] * 0.0722f;
    EXPECT_TRUE(VecNear(aLum[0], expect0, 1e-4f));
    const float lum6 = 0.2126f * aPacked[6].x + 0.7152f * aPacked[6].y + 0.0722f * aPacked[6].z;
    EXPECT_TRUE(VecNear(aLum[2], VecSplat(lum6), 1e-4f));
}

TEST(ShLighting, CubeTexelSolidAngles)
{
    SCubeSolidAngleTable table;
    EXPECT_EQ(table.m_adbl.C(), 0);
    EXPECT_EQ(table.m_adbl.m_memk, MEMK_RenderMisc);
    EXPECT_DOUBLE_EQ(BuildCubeTexelSolidAngles(table, 2), -1.0);
    ASSERT_EQ(table.m_adbl.C(), 1);
    EXPECT_NEAR(table.m_adbl[0], 3.14159265358979 / 6, 1e-12);

    // A face of 64 texels: a quadrant sums to a sixth of the sphere over four.
    EXPECT_DOUBLE_EQ(BuildCubeTexelSolidAngles(table, 64), -2.0 / 64);
    ASSERT_EQ(table.m_adbl.C(), 32 * 32);
    double sum = 0;
    for (double d : table.m_adbl)
        sum += d;
    EXPECT_NEAR(sum, 4 * 3.14159265358979 / 24, 1e-9);
    // Texels at the face centre subtend more than those at its edge.
    EXPECT_GT(table.m_adbl[31 * 32 + 31], table.m_adbl[0]);
    EXPECT_EQ(table.m_cFace, 64);
    // A smaller face reuses the block.
    const double *pdbl = table.m_adbl.m_pv;
    BuildCubeTexelSolidAngles(table, 4);
    EXPECT_EQ(table.m_adbl.m_pv, pdbl);
    EXPECT_EQ(table.m_adbl.C(), 4);
}

} // namespace
