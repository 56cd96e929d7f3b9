#include "ne/math/flinch.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

CFixedAry<int, kcFlinchParam> Identity()
{
    CFixedAry<int, kcFlinchParam> ai = {{0, 1, 2, 3, 4, 5, 6, 7}, kcFlinchParam};
    return ai;
}

TEST(Flinch, MainWeightsByDirection)
{
    const struct
    {
        SVec4 d;
        float aw[kcFlinchMainWeight];
    } kaCase[] = {
        {{0, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 1}},
        {{0, -1, 0, 0}, {0, 0, 0, 0, 0, 1, 0}},
        {{1, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0}},
        {{-1, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0}},
        {{0, 0, 1, 0}, {0, 0, 0, 0, 1, 0, 0}},
        {{0, 0, -1, 0}, {0, 0, 0, 1, 0, 0, 0}},
        {{0.6f, 0.8f, 0, 0}, {-0.4f, 0, 0.6f, 0, 0, 0, 0.8f}}, // sums to 1: the negative centre stays
        {{0.25f, 0, -0.25f, 0}, {0.5f, 0, 0.25f, 0.25f, 0, 0, 0}},
        {{0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}},
        {{0.2f, 0.2f, 0, 0}, {0.6f, 0, 0.2f, 0, 0, 0, 0.2f}},
    };
    for (const auto &c : kaCase) {
        CFixedAry<float, kcFlinchMainWeight> w;
        FlinchMainWeights(c.d, Identity(), &w);
        ASSERT_EQ(w.count, kcFlinchMainWeight);
        for (int i = 0; i < kcFlinchMainWeight; ++i)
            EXPECT_NEAR(w.a[i], c.aw[i], 1e-5f) << c.d.x << " " << c.d.y << " " << c.d.z << " slot " << i;
    }
}

TEST(Flinch, MainWeightsScaleToSumOne)
{
    CFixedAry<float, kcFlinchMainWeight> w;
    FlinchMainWeights({1, 1, 0, 0}, Identity(), &w); // centre 1 - 2 = -1, sum 1
    float sum = 0;
    for (float x : w.a)
        sum += x;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    FlinchMainWeights({0.5f, 0, 0, 0}, Identity(), &w); // already 1
    EXPECT_NEAR(w.a[2], 0.5f, 1e-6f);
}

TEST(Flinch, MissingParametersShareIndexZeroAndZeroSumStaysFinite)
{
    CFixedAry<int, kcFlinchParam> ai = {{0, 0, 0, 0, 0, 0, 0, 0}, kcFlinchParam};
    CFixedAry<float, kcFlinchMainWeight> w;
    // x writes 1 at index 0, y and z overwrite it with 0, the centre adds 1 - 1: the sum is 0.
    FlinchMainWeights({1, 0, 0, 0}, ai, &w);
    for (float x : w.a) {
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_EQ(x, 0.0f);
    }
    // Only slot 6 resolved: the centre adds onto index 0, which the x and z writes share.
    ai.a[6] = 3;
    FlinchMainWeights({0, 0.5f, 0, 0}, ai, &w);
    EXPECT_NEAR(w.a[3], 0.5f, 1e-6f);
    EXPECT_NEAR(w.a[0], 0.5f, 1e-6f);
    // An index beyond the weights is not written.
    ai.a[6] = 9;
    FlinchMainWeights({0, 0.5f, 0, 0}, ai, &w);
    EXPECT_NEAR(w.a[0], 1.0f, 1e-6f);
}

TEST(Flinch, SideWeightsByDirectionAndMirroring)
{
    // Side rig: slot 7 at index 0, slot 1 at index 1, slot 2 at index 2.
    CFixedAry<int, kcFlinchParam> ai = {{0, 1, 2, 0, 0, 0, 0, 0}, kcFlinchParam};
    const struct
    {
        SVec4 d;
        bool fMirrored;
        float aw[kcFlinchSideWeight];
    } kaCase[] = {
        {{0.6f, 0.8f, 0, 0}, true, {0.8f, 0.2f, 0, 0}},    // mirrored side, x > 0: rest at slot 1
        {{0.6f, 0.8f, 0, 0}, false, {0, 1, 0, 0}},         // wrong side: no side weight
        {{-0.6f, -0.8f, 0, 0}, false, {0.8f, 0, 0.2f, 0}}, // unmirrored side, x <= 0: rest at slot 2
        {{-0.6f, -0.8f, 0, 0}, true, {0, 0, 1, 0}},        {{0, 0, 1, 0}, true, {0, 0, 1, 0}},
    };
    for (const auto &c : kaCase) {
        CFixedAry<float, kcFlinchSideWeight> w;
        FlinchSideWeights(c.d, c.fMirrored, ai, &w);
        ASSERT_EQ(w.count, kcFlinchSideWeight);
        for (int i = 0; i < kcFlinchSideWeight; ++i)
            EXPECT_NEAR(w.a[i], c.aw[i], 1e-5f)
                << c.d.x << " " << c.d.y << " " << c.fMirrored << " slot " << i;
    }
    // A side slot beyond the weights is not written and leaves the whole rest.
    ai.a[7] = 6;
    CFixedAry<float, kcFlinchSideWeight> w;
    FlinchSideWeights({0.6f, 0.8f, 0, 0}, true, ai, &w);
    EXPECT_NEAR(w.a[1], 1.0f, 1e-6f);
}

} // namespace
