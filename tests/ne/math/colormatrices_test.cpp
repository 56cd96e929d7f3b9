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
