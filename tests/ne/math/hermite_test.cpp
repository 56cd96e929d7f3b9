#include "ne/math/hermite.h"
#include "ne/math/vec.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

testing::AssertionResult Near(const SVec4 &a, const SVec4 &b, float tol)
{
    const float *pa = &a.x, *pb = &b.x;
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(pa[i] - pb[i]) <= tol))
            return testing::AssertionFailure() << "lane " << i << ": " << pa[i] << " vs " << pb[i];
    }
    return testing::AssertionSuccess();
}

const SVec4 s_p0 = {1.0f, 2.0f, 3.0f, 1.0f};
const SVec4 s_m0 = {4.0f, -1.0f, 0.5f, 0.0f};
const SVec4 s_p1 = {-2.0f, 5.0f, 1.0f, 1.0f};
const SVec4 s_m1 = {0.0f, 3.0f, -2.0f, 0.0f};

} // namespace

TEST(EvalCubicHermite, MeetsItsEndValuesAndVelocities)
{
    constexpr float D = 2.5f;
    SVec4 pos, vel;
    EvalCubicHermite(D, 0.0f, 1.0f, &s_p0, &s_m0, &s_p1, &s_m1, &pos, &vel, nullptr);
    EXPECT_TRUE(Near(pos, s_p0, 1e-5f));
    EXPECT_TRUE(Near(vel, s_m0, 1e-5f));
    EvalCubicHermite(D, D, 1.0f, &s_p0, &s_m0, &s_p1, &s_m1, &pos, &vel, nullptr);
    EXPECT_TRUE(Near(pos, s_p1, 1e-5f));
    EXPECT_TRUE(Near(vel, s_m1, 1e-5f));
}

TEST(EvalCubicHermite, DerivativesMatchDifferencesAndScaleWithTheRate)
{
    constexpr float D = 2.0f, t = 0.7f, h = 1e-2f;
    SVec4 pm, pp, p, v, a, v2, a2;
    EvalCubicHermite(D, t - h, 1.0f, &s_p0, &s_m0, &s_p1, &s_m1, &pm, nullptr, nullptr);
    EvalCubicHermite(D, t + h, 1.0f, &s_p0, &s_m0, &s_p1, &s_m1, &pp, nullptr, nullptr);
    SVec4 *pAcc = EvalCubicHermite(D, t, 1.0f, &s_p0, &s_m0, &s_p1, &s_m1, &p, &v, &a);
    EXPECT_EQ(pAcc, &a);
    EXPECT_TRUE(Near(v, (pp - pm) * (0.5f / h), 2e-3f));
    EXPECT_TRUE(Near(a, (pp + pm - p * 2.0f) * (1.0f / (h * h)), 5e-2f));

    EXPECT_EQ(EvalCubicHermite(D, t, 2.0f, &s_p0, &s_m0, &s_p1, &s_m1, nullptr, &v2, nullptr), nullptr);
    EvalCubicHermite(D, t, 2.0f, &s_p0, &s_m0, &s_p1, &s_m1, nullptr, nullptr, &a2);
    EXPECT_TRUE(Near(v2, v * 2.0f, 1e-5f));
    EXPECT_TRUE(Near(a2, a * 4.0f, 1e-4f));
}

TEST(EvalCubicHermite, StillEndsMeetHalfwayAtTheMidpoint)
{
    SVec4 pos;
    EvalCubicHermite(3.0f, 1.5f, 1.0f, &s_p0, &g_vecZero, &s_p1, &g_vecZero, &pos, nullptr, nullptr);
    EXPECT_TRUE(Near(pos, (s_p0 + s_p1) * 0.5f, 1e-6f));
}
