#include "ne/render/renderconsts.h"
#include "tests/ne/math/vec_expect.h"

#include <gtest/gtest.h>

using mathtest::XformNear;

TEST(RenderConsts, RgbXyzPairInvertsAndKeepsTheAffineRow)
{
    SXform m;
    SXform::Multiply(m, g_xformRgbToXyz, g_xformXyzToRgb);
    EXPECT_TRUE(XformNear(m, g_xformIdentity, 2e-5f));
    SXform::Multiply(m, g_xformXyzToRgb, g_xformRgbToXyz);
    EXPECT_TRUE(XformNear(m, g_xformIdentity, 2e-5f));
}

TEST(RenderConsts, RgbToXyzMatchesTheMatrixDerivedFromRec709Primaries)
{
    constexpr SChromaticities s_chromaRec709 = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};
    SXform derived;
    ASSERT_TRUE(RgbToXyzMatrix(derived, s_chromaRec709));
    EXPECT_TRUE(XformNear(derived, g_xformRgbToXyz, 2e-6f));
}

TEST(RenderConsts, ValuesSetAtStartMatchTheirSources)
{
    const SChromaticities expected = {0.75f, 0.293f, 0.165f, 0.83f, 0.128f, 0.044f, 0.32168f, 0.33767f};
    EXPECT_EQ(g_chromaWideGamut.fRedX, expected.fRedX);
    EXPECT_EQ(g_chromaWideGamut.fGreenY, expected.fGreenY);
    EXPECT_EQ(g_chromaWideGamut.fBlueY, expected.fBlueY);
    EXPECT_EQ(g_chromaWideGamut.fWhiteX, expected.fWhiteX);
    EXPECT_EQ(g_chromaWideGamut.fWhiteY, expected.fWhiteY);

    EXPECT_FLOAT_EQ(g_flBoneRangeScale, 1.0f / 75000.0f);
    EXPECT_FLOAT_EQ(g_flBoneRangeOffset, -1.0f / 3.0f);
    // The range's ends map to 0 and 1.
    EXPECT_NEAR(g_flBoneRangeMin * g_flBoneRangeScale + g_flBoneRangeOffset, 0.0f, 1e-6f);
    EXPECT_NEAR(g_flBoneRangeMax * g_flBoneRangeScale + g_flBoneRangeOffset, 1.0f, 1e-6f);
}
