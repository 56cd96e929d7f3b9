#include "ne/math/catmullrom.h"
#include "tests/ne/math/vec_expect.h"

using mathtest::VecNear;

TEST(CatmullRomWeights, PassesThroughTheInnerPointsWithWeightsSummingToOne)
{
    const SVec4 p0 = {0, 0, 0, 1}, p1 = {1, 2, 0, 1}, p2 = {3, 2, 1, 1}, p3 = {4, 0, 5, 1};
    SVec4 out;
    CatmullRomWeights(out, p0, p1, p2, p3, 0.0f);
    EXPECT_TRUE(VecNear(out, p1, 1e-6f));
    CatmullRomWeights(out, p0, p1, p2, p3, 1.0f);
    EXPECT_TRUE(VecNear(out, p2, 1e-6f));
    CatmullRomWeights(out, p0, p1, p2, p3, 0.5f);
    EXPECT_TRUE(VecNear(out, (p1 * 9.0f + p2 * 9.0f - p0 - p3) * (1.0f / 16.0f), 1e-6f));
    for (float t : {0.1f, 0.37f, 0.8f}) {
        CatmullRomWeights(out, p0, p1, p2, p3, t);
        EXPECT_NEAR(out.w, 1.0f, 1e-6f) << t;
    }
}

TEST(CatmullRomSegment, HitsItsEndPointsAndExtrapolatesMissingNeighbours)
{
    // w = 0 in the data: every point is taken as a point.
    const SVec4 aPoint[4] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {3, 1, 0, 0}, {4, 3, 2, 0}};
    SVec4 out;
    for (int i = 0; i < 3; ++i) {
        CatmullRomSegment(out, 4, aPoint, i, 0.0f);
        EXPECT_TRUE(VecNear(out, WithW(aPoint[i], 1), 1e-6f)) << i;
        CatmullRomSegment(out, 4, aPoint, i, 1.0f);
        EXPECT_TRUE(VecNear(out, WithW(aPoint[i + 1], 1), 1e-6f)) << i;
    }
    // First segment: the point before is 2 P0 - P1.
    SVec4 expected;
    const SVec4 pBefore = WithW(aPoint[0], 1) * 2.0f - WithW(aPoint[1], 1);
    CatmullRomWeights(expected, pBefore, WithW(aPoint[0], 1), WithW(aPoint[1], 1), WithW(aPoint[2], 1), 0.3f);
    CatmullRomSegment(out, 4, aPoint, 0, 0.3f);
    EXPECT_TRUE(VecNear(out, expected, 1e-6f));
    // Last segment: the point after is 2 P3 - P2.
    const SVec4 pAfter = WithW(aPoint[3], 1) * 2.0f - WithW(aPoint[2], 1);
    CatmullRomWeights(expected, WithW(aPoint[1], 1), WithW(aPoint[2], 1), WithW(aPoint[3], 1), pAfter, 0.6f);
    CatmullRomSegment(out, 4, aPoint, 2, 0.6f);
    EXPECT_TRUE(VecNear(out, expected, 1e-6f));
}

TEST(CatmullRomSegment, ShortListsAreLinesPointsOrTheOrigin)
{
    const SVec4 aPoint[2] = {{1, 2, 3, 1}, {5, -2, 3, 1}};
    SVec4 out;
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        CatmullRomSegment(out, 2, aPoint, 0, t);
        EXPECT_TRUE(VecNear(out, VecLerp(aPoint[0], aPoint[1], t), 1e-5f)) << t;
    }
    CatmullRomSegment(out, 1, aPoint, 0, 0.5f);
    EXPECT_TRUE(VecNear(out, aPoint[0], 1e-6f));
    CatmullRomSegment(out, 0, nullptr, 0, 0.5f);
    EXPECT_TRUE(VecNear(out, g_vecOrigin, 0.0f));
    // An index past the list stays on the list.
    CatmullRomSegment(out, 2, aPoint, 7, 0.0f);
    EXPECT_TRUE(VecNear(out, aPoint[1], 1e-6f));
}
