#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/math/groundplane.h"
#include "tests/ne/math/vec_expect.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

using mathtest::VecNear;

namespace {

// Every test body runs inside one scratch frame, as the engine's callers do.
class GroundPlane : public testing::Test
{
protected:
    void SetUp() override { PAllocStack()->PushMark(); }
    void TearDown() override { PAllocStack()->PopMark(); }
};

testing::AssertionResult ListIs(const CScratchAry<SVec4> &list, const std::vector<SVec4> &expected, float tol)
{
    if (list.C() != int(expected.size()))
        return testing::AssertionFailure() << list.C() << " points, expected " << expected.size();
    for (int i = 0; i < list.C(); ++i) {
        testing::AssertionResult r = VecNear(list[i], expected[i], tol, 3);
        if (!r)
            return r << " at " << i;
    }
    return testing::AssertionSuccess();
}

} // namespace

TEST_F(GroundPlane, TangentPointLiesOnTheChosenSide)
{
    struct SCase
    {
        SVec4 p, axis;
        bool fOk;
        SVec4 expected;
    };
    const SVec4 circle = {10, 0, 0, 5};
    const SCase aCase[] = {
        {{0, 0, 0, 1}, g_vecZAxis, true, {7.5f, -4.3301f, 0, 1}},
        {{0, 0, 0, 1}, -g_vecZAxis, true, {7.5f, 4.3301f, 0, 1}},
        {{0, 0, 3, 1}, g_vecZAxis, true, {7.5f, -4.3301f, 3, 1}},
        {{8, 0, 0, 1}, g_vecZAxis, false, g_vecZero},
        {{10, 0, 7, 1}, g_vecZAxis, false, g_vecZero},
    };
    for (const SCase &c : aCase) {
        SVec4 out = {-1, -1, -1, -1};
        EXPECT_EQ(TangentPointXY(c.p, circle, c.axis, out), c.fOk);
        if (c.fOk) {
            EXPECT_TRUE(VecNear(out, c.expected, 1e-4f, 3));
        }
    }
}

TEST_F(GroundPlane, TangentPointsAppendBothSidesAndMergeCoincidentOnes)
{
    CScratchAry<SVec4> list;
    const SVec4 earlier = {0.4f, 1.9596f, 3, 1}; // already listed: never removed
    list.Append(earlier);
    TangentPointsXY({10, 0, 3, 1}, {0, 0, 0, 1}, 2, 0.01f, list);
    EXPECT_TRUE(ListIs(list, {earlier, {0.4f, 1.9596f, 3, 1}, {0.4f, -1.9596f, 3, 1}}, 1e-4f));

    CScratchAry<SVec4> point;
    TangentPointsXY({10, 0, 3, 1}, {0, 0, 0, 1}, 0, 0.01f, point);
    EXPECT_TRUE(ListIs(point, {{0, 0, 3, 1}}, 1e-5f));

    CScratchAry<SVec4> none;
    TangentPointsXY({1, 0, 3, 1}, {0, 0, 0, 1}, 2, 0.01f, none);
    EXPECT_EQ(none.C(), 0);
}

TEST_F(GroundPlane, SegmentCrossingsSkipEndsAndMergeTangents)
{
    struct SCase
    {
        SVec4 a, b;
        std::vector<SVec4> expected;
    };
    const SCase aCase[] = {
        {{-5, 0, 3, 1}, {5, 0, 3, 1}, {{-2, 0, 3, 1}, {2, 0, 3, 1}}},
        {{-5, 0, 3, 1}, {0, 0, 3, 1}, {{-2, 0, 3, 1}}},
        {{-5, 2, 3, 1}, {5, 2, 3, 1}, {{0, 2, 3, 1}}},
        {{-0.5f, 0, 3, 1}, {0.5f, 0, 3, 1}, {}},
        {{-2, 0, 3, 1}, {5, 0, 3, 1}, {{2, 0, 3, 1}}},                 // starts on the circle
        {{-5, 5, 3, 1}, {5, 5, 3, 1}, {}},                             // misses
        {{0, 0, 3, 1}, {0.005f, 0, 3, 1}, {}},                         // too short
        {{-5, 0, 0, 1}, {5, 0, 10, 1}, {{-2, 0, 3, 1}, {2, 0, 7, 1}}}, // heights interpolate
    };
    for (const SCase &c : aCase) {
        CScratchAry<SVec4> list;
        SegmentCircleCrossingsXY(c.a, c.b, {0, 0, 0, 1}, 2, 0.01f, list);
        EXPECT_TRUE(ListIs(list, c.expected, 1e-4f));
    }
}

TEST_F(GroundPlane, DedupeKeepsTheFirstOfClosePointsFromTheStartIndex)
{
    const std::vector<SVec4> aPoint = {
        {0, 0, 0, 1}, {5, 0, 0, 1}, {0.001f, 0, 0, 1}, {9, 9, 9, 1}, {5, 0.002f, 0, 1}};
    struct SCase
    {
        float tol;
        int iStart;
        std::vector<SVec4> expected;
    };
    const SCase aCase[] = {
        {0.01f, 0, {{0, 0, 0, 1}, {5, 0, 0, 1}, {9, 9, 9, 1}}},
        {0.01f, 2, aPoint},
        {0.002f, 0, {{0, 0, 0, 1}, {5, 0, 0, 1}, {5, 0.002f, 0, 1}, {9, 9, 9, 1}}}, // 0.002 apart: kept
    };
    for (const SCase &c : aCase) {
        CScratchAry<SVec4> list;
        for (const SVec4 &p : aPoint)
            list.Append(p);
        DedupePointsXY(c.tol, c.iStart, list);
        EXPECT_TRUE(ListIs(list, c.expected, 0));
    }

    CScratchAry<SVec4> stacked;
    stacked.Append({0, 0, 0, 1});
    stacked.Append({0, 0, 5, 1});
    DedupePointsXY(0.01f, 0, stacked);
    EXPECT_EQ(stacked.C(), 1); // height plays no part
}

TEST_F(GroundPlane, PointInConvexPolygonAcceptsTheBoundary)
{
    const SVec4 aSquare[] = {{0, 0, 0, 1}, {4, 0, 0, 1}, {4, 4, 0, 1}, {0, 4, 0, 1}};
    const SVec4 aClockwise[] = {{0, 0, 0, 1}, {0, 4, 0, 1}, {4, 4, 0, 1}, {4, 0, 0, 1}};
    struct SCase
    {
        SVec4 p;
        bool fInside;
    };
    const SCase aCase[] = {
        {{2, 2, 0, 1}, true}, {{0, 2, 0, 1}, true},       {{5, 2, 0, 1}, false},
        {{4, 4, 9, 1}, true}, {{2, -0.01f, 0, 1}, false},
    };
    for (const SCase &c : aCase)
        EXPECT_EQ(FPointInConvexPolygonXY(c.p, 4, aSquare), c.fInside);
    EXPECT_FALSE(FPointInConvexPolygonXY({2, 2, 0, 1}, 4, aClockwise));
    EXPECT_TRUE(FPointInConvexPolygonXY({100, 2, 0, 1}, 0, nullptr));

    CScratchAry<SVec4> ary;
    for (const SVec4 &v : aSquare)
        ary.Append(v);
    EXPECT_TRUE(FPointInConvexPolygonXY({1, 3, 0, 1}, ary));
    EXPECT_FALSE(FPointInConvexPolygonXY({-1, 3, 0, 1}, ary));
}

TEST_F(GroundPlane, CompareVecXSortsByX)
{
    const SVec4 a = {1, 9, 0, 0}, b = {2, 0, 0, 0};
    EXPECT_EQ(CompareVecX(&a, &b), -1);
    EXPECT_EQ(CompareVecX(&b, &a), 1);
    EXPECT_EQ(CompareVecX(&a, &a), 0);
    std::vector<SVec4> aPoint = {{3, 0, 0, 0}, {-1, 1, 0, 0}, {2, 2, 0, 0}, {-1, 3, 0, 0}, {0, 4, 0, 0}};
    std::qsort(aPoint.data(), aPoint.size(), sizeof(SVec4), CompareVecX);
    for (size_t i = 1; i < aPoint.size(); ++i)
        EXPECT_LE(aPoint[i - 1].x, aPoint[i].x);
}
