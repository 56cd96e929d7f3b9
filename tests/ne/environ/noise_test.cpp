#include "ne/environ/noise.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A spread of points, negative coordinates and cell borders among them.
SVec4 PointOf(int i)
{
    const float f = float(i);
    return {std::sin(f * 1.7f) * 40.0f, std::cos(f * 0.9f) * 25.0f - 3.0f, f * 0.37f - 20.0f,
            std::sin(f) * 7.5f};
}

} // namespace

TEST(Noise, FourDimensionalNoiseMatchesItsScalarReferences)
{
    for (int i = 0; i < 2000; ++i) {
        const SVec4 p = PointOf(i);
        EXPECT_NEAR(PerlinNoise4D(p), PerlinNoise4DRef(p), 1e-5f) << i;
        EXPECT_NEAR(SimplexNoise4D(p), SimplexNoise4DRef(p), 1e-5f) << i;
        const SVec4 g = SimplexNoiseGrad4D(p), gRef = SimplexNoiseGrad4DRef(p);
        const SVec4 c = ComputeNoiseCurl(p), cRef = ComputeNoiseCurlRef(p);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR((&g.x)[k], (&gRef.x)[k], 1e-5f) << i << " " << k;
            EXPECT_NEAR((&c.x)[k], (&cRef.x)[k], 1e-5f) << i << " " << k;
        }
        EXPECT_EQ(c.w, 0.0f);
    }
}

TEST(Noise, LatticeOriginAndPeriod)
{
    const SVec4 alattice[] = {{0, 0, 0, 0}, {3, -7, 12, 255}, {-1, -1, -1, -1}, {100, 2, -300, 5}};
    for (const SVec4 &p : alattice) {
        EXPECT_EQ(PerlinNoise4D(p), 0.0f);
        EXPECT_EQ(PerlinNoise4DRef(p), 0.0f);
    }
    EXPECT_EQ(SimplexNoise4D({0, 0, 0, 0}), 0.0f);

    // Inside a cell the noise is not zero, and the tables repeat every 256 cells.
    float flMax = 0.0f;
    for (int i = 0; i < 200; ++i) {
        const SVec4 p = PointOf(i) * 0.37f;
        flMax = std::max(flMax, std::fabs(PerlinNoise4D(p)));
        for (const SVec4 &d : {SVec4{256, 0, 0, 0}, SVec4{0, 0, -256, 0}, SVec4{0, 0, 0, 256}}) {
            EXPECT_NEAR(PerlinNoise4D(p + d), PerlinNoise4D(p), 2e-4f) << i;
        }
    }
    EXPECT_GT(flMax, 0.1f);

    // Just below an integer the lower cell is used: the noise is continuous there.
    const SVec4 pEdge = {-2.0f, 0.5f, 0.25f, 0.75f};
    EXPECT_NEAR(PerlinNoise4D(pEdge - SVec4{1e-4f, 0, 0, 0}), PerlinNoise4D(pEdge), 1e-3f);
    EXPECT_NEAR(SimplexNoise4D(pEdge - SVec4{1e-4f, 0, 0, 0}), SimplexNoise4D(pEdge), 1e-3f);
}
