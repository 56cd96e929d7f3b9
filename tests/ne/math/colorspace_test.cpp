#include "ne/math/colorspace.h"
#include "ne/math/xform.h"
#include "tests/ne/math/vec_expect.h"

#include <gtest/gtest.h>

using mathtest::VecNear;
using mathtest::XformNear;

namespace {

constexpr SChromaticities s_chromaSrgb = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};
constexpr SVec4 s_whiteD65 = {0.3127f, 0.3290f, 0.0f, 0.0f};
constexpr SVec4 s_whiteD50 = {0.3457f, 0.3585f, 0.0f, 0.0f};

} // namespace

TEST(ColorSpace, SrgbPrimariesGiveTheTransposedSrgbMatrix)
{
    SXform m;
    ASSERT_TRUE(RgbToXyzMatrix(m, s_chromaSrgb));
    const SXform expected = {{
        {0.412391f, 0.212639f, 0.0193308f, 0},
        {0.357584f, 0.715169f, 0.119195f, 0},
        {0.180481f, 0.0721923f, 0.950532f, 0},
        {0, 0, 0, 1},
    }};
    EXPECT_TRUE(XformNear(m, expected, 2e-6f));

    // Each primary maps to its own chromaticity, and white to Y = 1 at the
    // white point's chromaticity.
    const SVec4 white = SXform::TransformPoint({1, 1, 1, 1}, m);
    const float sum = white.x + white.y + white.z;
    EXPECT_NEAR(white.y, 1.0f, 1e-6f);
    EXPECT_NEAR(white.x / sum, s_chromaSrgb.fWhiteX, 1e-6f);
    EXPECT_NEAR(white.y / sum, s_chromaSrgb.fWhiteY, 1e-6f);
    const float *pf = &s_chromaSrgb.fRedX;
    for (int i = 0; i < 3; ++i) {
        const SVec4 &row = m.row[i];
        const float s = row.x + row.y + row.z;
        EXPECT_NEAR(row.x / s, pf[2 * i], 1e-6f);
        EXPECT_NEAR(row.y / s, pf[2 * i + 1], 1e-6f);
    }
}

TEST(ColorSpace, BradfordAdaptationMatchesTheStandardMatrix)
{
    SXform m;
    ASSERT_TRUE(ChromaticAdaptationMatrix(m, s_whiteD65, s_whiteD50));
    const SXform expected = {{
        {1.04793f, 0.0296278f, -0.00924304f, 0},
        {0.0229469f, 0.990434f, 0.0150552f, 0},
        {-0.0501923f, -0.0170738f, 0.751874f, 0},
        {0, 0, 0, 1},
    }};
    EXPECT_TRUE(XformNear(m, expected, 2e-5f));

    // The source white lands on the destination white.
    const SVec4 d65 = {0.3127f / 0.3290f, 1, (1 - 0.3127f - 0.3290f) / 0.3290f, 1};
    const SVec4 d50 = {0.3457f / 0.3585f, 1, (1 - 0.3457f - 0.3585f) / 0.3585f, 1};
    EXPECT_TRUE(VecNear(SXform::TransformPoint(d65, m), d50, 1e-5f));

    ASSERT_TRUE(ChromaticAdaptationMatrix(m, s_whiteD65, s_whiteD65));
    EXPECT_TRUE(XformNear(m, g_xformIdentity, 1e-6f));
}

TEST(ColorSpace, DegenerateChromaticitiesGiveTheIdentityInsteadOfNonFiniteRows)
{
    SXform m;
    SChromaticities collinear = s_chromaSrgb;
    collinear.fGreenX = 0.395f; // on the line from red to blue
    collinear.fGreenY = 0.195f;
    EXPECT_FALSE(RgbToXyzMatrix(m, collinear));
    EXPECT_TRUE(XformNear(m, g_xformIdentity, 0));

    SChromaticities blackWhite = s_chromaSrgb;
    blackWhite.fWhiteY = 0;
    EXPECT_FALSE(RgbToXyzMatrix(m, blackWhite));
    EXPECT_TRUE(XformNear(m, g_xformIdentity, 0));

    EXPECT_FALSE(ChromaticAdaptationMatrix(m, {0.3f, 0, 0, 0}, s_whiteD50));
    EXPECT_TRUE(XformNear(m, g_xformIdentity, 0));
    EXPECT_FALSE(ChromaticAdaptationMatrix(m, s_whiteD65, {0.3f, 0, 0, 0}));
}
