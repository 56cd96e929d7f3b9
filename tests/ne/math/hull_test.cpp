#include "ne/core/allocstack.h"
#include "ne/math/hull.h"
#include "ne/math/scalar.h"
#include "tests/ne/math/vec_expect.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using mathtest::VecNear;

namespace {

class Hull : public testing::Test
{
protected:
    void SetUp() override { PAllocStack()->PushMark(); }
    void TearDown() override { PAllocStack()->PopMark(); }
};

// Faces are triangles listing a closed loop, each edge's neighbour lists the
// same edge the other way round, planes pass through their vertices, and
// Euler's formula holds for the closed surface.
void CheckTopology(const SConvexHull &hull, float tol)
{
    const int cFace = hull.aFaces.C();
    ASSERT_EQ(hull.aEdges.C(), 4 * cFace);
    ASSERT_EQ(hull.aSourceIndex.C(), hull.aVerts.C());
    EXPECT_EQ(cFace, 2 * hull.aVerts.C() - 4);
    for (int f = 0; f < cFace; ++f) {
        const SConvexHull::SFace &face = hull.aFaces[f];
        ASSERT_EQ(face.cEntry, 4);
        ASSERT_EQ(face.pEdge, &hull.aEdges[4 * f]);
        const SConvexHull::SEdge *e = face.pEdge;
        EXPECT_EQ(e[0].iFace, -1);
        EXPECT_EQ(e[3].iVert, e[0].iVert);
        EXPECT_NEAR(LengthSq(face.plane), 1.0f, 1e-5f);
        for (int k = 1; k <= 3; ++k) {
            const int iFrom = e[k - 1].iVert, iTo = e[k].iVert;
            EXPECT_NEAR(Dot3(face.plane, hull.aVerts[iTo]) - face.plane.w, 0.0f, tol + 1e-4f);
            const int g = e[k].iFace;
            ASSERT_TRUE(g >= 0 && g < cFace && g != f);
            const SConvexHull::SEdge *eg = hull.aFaces[g].pEdge;
            int cBack = 0;
            for (int j = 1; j <= 3; ++j) {
                if (eg[j - 1].iVert == iTo && eg[j].iVert == iFrom) {
                    ++cBack;
                    EXPECT_EQ(eg[j].iFace, f);
                }
            }
            EXPECT_EQ(cBack, 1) << "face " << f << " edge " << k;
        }
    }
}

// Every point is inside every face plane (up to the tolerance).
float MaxOutside(const SConvexHull &hull, const std::vector<SVec4> &aPoint)
{
    float worst = -1e30f;
    for (const SVec4 &p : aPoint)
        for (const SConvexHull::SFace &face : hull.aFaces)
            worst = std::max(worst, Dot3(face.plane, p) - face.plane.w);
    return worst;
}

} // namespace

TEST_F(Hull, PlaneFromThreeVerticesAveragesTheOffsets)
{
    const SVec4 plane = PlaneFromThreeVertices({0, 0, 2, 1}, {1, 0, 2, 1}, {0, 1, 2, 1});
    EXPECT_TRUE(VecNear(plane, {0, 0, 1, 2}, 1e-6f));
    // A degenerate triangle falls back to the +x axis.
    EXPECT_TRUE(VecNear(PlaneFromThreeVertices({0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}), {1, 0, 0, 1}, 0));
}

TEST_F(Hull, DegenerateCloudsGiveAnEmptyHull)
{
    struct SCase
    {
        const char *pszName;
        std::vector<SVec4> aPoint;
    };
    const SCase aCase[] = {
        {"three points", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}},
        {"coincident", {{1, 2, 3, 1}, {1, 2, 3, 1}, {1, 2, 3, 1}, {1, 2, 3, 1}, {1, 2, 3, 1}}},
        {"collinear", {{0, 0, 0, 1}, {1, 1, 1, 1}, {2, 2, 2, 1}, {3, 3, 3, 1}, {-1, -1, -1, 1}}},
        {"planar",
         {{0, 0, 0, 1}, {4, 0, 0, 1}, {4, 4, 0, 1}, {0, 4, 0, 1}, {1, 2, 0, 1}, {3, 1, 0.00001f, 1}}},
    };
    for (const SCase &c : aCase) {
        SCOPED_TRACE(c.pszName);
        SConvexHull hull;
        EXPECT_FALSE(hull.Build(int(c.aPoint.size()), c.aPoint.data(), VecSplat(1e-4f)));
        EXPECT_EQ(hull.aVerts.C(), 0);
        EXPECT_EQ(hull.aFaces.C(), 0);
        EXPECT_EQ(hull.aEdges.C(), 0);
        EXPECT_EQ(hull.aSourceIndex.C(), 0);
    }
}

TEST_F(Hull, CubeCornersGiveEightVerticesAndTwelveFaces)
{
    std::vector<SVec4> aPoint;
    for (int i = 0; i < 8; ++i)
        aPoint.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f, 1});
    // Interior points and a point on a face stay out of the hull.
    aPoint.push_back({0, 0, 0, 1});
    aPoint.push_back({0.5f, -0.25f, 0.1f, 1});
    aPoint.push_back({1, 0.2f, 0.3f, 1});
    SConvexHull hull;
    ASSERT_TRUE(hull.Build(int(aPoint.size()), aPoint.data(), VecSplat(1e-4f)));
    EXPECT_TRUE(VecNear(hull.tolerance, VecSplat(1e-4f), 0));
    EXPECT_EQ(hull.aVerts.C(), 8);
    EXPECT_EQ(hull.aFaces.C(), 12);
    CheckTopology(hull, 1e-4f);
    std::set<int> setSource(hull.aSourceIndex.begin(), hull.aSourceIndex.end());
    EXPECT_EQ(setSource, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (int i = 0; i < hull.aVerts.C(); ++i)
        EXPECT_TRUE(VecNear(hull.aVerts[i], aPoint[hull.aSourceIndex[i]], 0));
    for (const SConvexHull::SFace &face : hull.aFaces)
        EXPECT_NEAR(face.plane.w, 1.0f, 1e-5f);
    EXPECT_LE(MaxOutside(hull, aPoint), 1e-4f);
}

// Every input point lies inside the hull up to the tolerance, whatever the
// cloud: a uniform cube, points all on a sphere, a thin slab (faces meeting at
// knife edges) and an integer grid full of duplicates and coplanar points.
TEST_F(Hull, RandomCloudsLieInsideTheirHull)
{
    enum cloudk
    {
        CLOUDK_Cube,
        CLOUDK_Sphere,
        CLOUDK_Slab,
        CLOUDK_Grid,
    };
    struct SCase
    {
        const char *pszName;
        cloudk cloud;
        int cPoint;
        float tol;
    };
    const SCase aCase[] = {
        {"cube", CLOUDK_Cube, 10000, 1e-3f},    {"cube, no tolerance", CLOUDK_Cube, 10000, 0},
        {"sphere", CLOUDK_Sphere, 1000, 1e-3f}, {"slab", CLOUDK_Slab, 2000, 1e-2f},
        {"grid", CLOUDK_Grid, 1000, 0},
    };
    mathtest::SRandom rnd(143);
    for (const SCase &c : aCase) {
        SCOPED_TRACE(c.pszName);
        std::vector<SVec4> aPoint(c.cPoint);
        for (SVec4 &p : aPoint) {
            p = rnd.Vec(-10, 10, 1);
            if (c.cloud == CLOUDK_Sphere)
                p = WithW(Normalize(WithW(p, 0)) * 10.0f, 1);
            else if (c.cloud == CLOUDK_Slab)
                p.z *= 0.01f;
            else if (c.cloud == CLOUDK_Grid)
                p = {std::floor(p.x * 0.5f), std::floor(p.y * 0.5f), std::floor(p.z * 0.5f), 1};
        }
        SConvexHull hull;
        ASSERT_TRUE(hull.Build(int(aPoint.size()), aPoint.data(), VecSplat(c.tol)));
        CheckTopology(hull, c.tol);
        EXPECT_LE(MaxOutside(hull, aPoint), c.tol + 1e-4f);
        for (int i = 0; i < hull.aVerts.C(); ++i)
            EXPECT_TRUE(VecNear(hull.aVerts[i], aPoint[hull.aSourceIndex[i]], 0));
        if (c.cloud == CLOUDK_Sphere) {
            EXPECT_GT(hull.aVerts.C(), c.cPoint * 9 / 10);
        }
        if (c.cloud == CLOUDK_Grid) {
            std::set<int> setSource(hull.aSourceIndex.begin(), hull.aSourceIndex.end());
            EXPECT_EQ(int(setSource.size()), hull.aVerts.C()); // duplicates appear once
        }
    }

    // Points without finite coordinates take no part.
    std::vector<SVec4> aPoint = {{0, 0, 0, 1}, {1, 0, 0, 1},   {0, 1, 0, 1},
                                 {0, 0, 1, 1}, {NAN, 0, 0, 1}, {0, INFINITY, 0, 1}};
    SConvexHull hull;
    ASSERT_TRUE(hull.Build(int(aPoint.size()), aPoint.data(), VecSplat(0)));
    EXPECT_EQ(hull.aVerts.C(), 4);
    EXPECT_EQ(hull.aFaces.C(), 4);
}

TEST_F(Hull, Hull2DRunsCounterClockwiseFromTheLowestPoint)
{
    struct SCase
    {
        const char *pszName;
        std::vector<SVec4> aPoint;
        std::vector<SVec4> aHull;
    };
    const SCase aCase[] = {
        {"square with inner points and duplicates",
         {{1, 1, 0, 1},
          {4, 4, 0, 1},
          {0, 4, 0, 1},
          {4, 0, 0, 1},
          {0, 0, 0, 1},
          {2, 3, 0, 1},
          {4.00001f, 4, 0, 1},
          {0, 0.00001f, 0, 1}},
         {{0, 0, 0, 1}, {4, 0, 0, 1}, {4, 4, 0, 1}, {0, 4, 0, 1}}},
        {"collinear diagonal", {{1, 1, 0, 1}, {2, 2, 0, 1}, {0, 0, 0, 1}}, {{0, 0, 0, 1}, {2, 2, 0, 1}}},
        {"collinear horizontal", {{1, 0, 0, 1}, {0, 0, 0, 1}, {2, 0, 0, 1}}, {{0, 0, 0, 1}, {2, 0, 0, 1}}},
        {"points on an edge",
         {{0, 0, 0, 1}, {2, 0, 0, 1}, {4, 0, 0, 1}, {2, 3, 0, 1}, {3, 1.5f, 0, 1}},
         {{0, 0, 0, 1}, {4, 0, 0, 1}, {2, 3, 0, 1}}},
        {"one point", {{3, 3, 3, 1}, {3, 3, 5, 1}}, {{3, 3, 3, 1}}},
        {"non-finite skipped",
         {{0, 0, 0, 1}, {NAN, 1, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, INFINITY, 0, 1}},
         {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}},
    };
    for (const SCase &c : aCase) {
        SCOPED_TRACE(c.pszName);
        std::vector<SVec4> a = c.aPoint;
        const int n = ConvexHull2DPoints(int(a.size()), a.data(), 1e-3f);
        ASSERT_EQ(n, int(c.aHull.size()));
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(VecNear(a[i], c.aHull[i], 0, 2)) << i;

        CVec4Ary ary;
        for (const SVec4 &p : c.aPoint)
            ary.Append(p);
        ary.ConvexHull2D(1e-3f);
        EXPECT_EQ(ary.C(), n);

        CScratchAry<SVec4> aryAppend;
        ConvexHull2DAppend(int(c.aPoint.size()), c.aPoint.data(), aryAppend, 1e-3f);
        EXPECT_EQ(aryAppend.C(), n);
    }
    EXPECT_EQ(ConvexHull2DPoints(0, nullptr, 1e-3f), 0);
}

TEST_F(Hull, Hull2DOfRandomPointsIsConvexAndContainsThemAll)
{
    mathtest::SRandom rnd(1432);
    std::vector<SVec4> aPoint(2000);
    for (SVec4 &p : aPoint)
        p = rnd.Vec(-50, 50, 1);
    std::vector<SVec4> a = aPoint;
    const int n = ConvexHull2DPoints(int(a.size()), a.data(), 1e-4f);
    ASSERT_GE(n, 3);
    for (int i = 0; i < n; ++i) {
        const SVec4 &p0 = a[i], &p1 = a[(i + 1) % n];
        for (const SVec4 &q : aPoint) {
            // Left of (or on) every edge: counter-clockwise and containing.
            const float cross = (p1.x - p0.x) * (q.y - p0.y) - (p1.y - p0.y) * (q.x - p0.x);
            EXPECT_GE(cross, -1e-3f);
        }
        EXPECT_LE(a[0].y, a[i].y);
    }
}

TEST_F(Hull, InflatingGrowsOutlinesByTheRadius)
{
    const SVec4 point = {2, 3, 1, 1};
    CScratchAry<SVec4> circle;
    InflatePolygon2D(&point, 1, 0.5f, 8, circle);
    ASSERT_EQ(circle.C(), 8);
    for (int i = 0; i < 8; ++i) {
        const float angle = g_flTwoPi * float(i) / 8.0f;
        // The engine's fast sine and cosine are good to a few 1e-4.
        EXPECT_TRUE(
            VecNear(circle[i], {2 + 0.5f * std::cos(angle), 3 + 0.5f * std::sin(angle), 1, 1}, 1e-3f));
    }

    // A square: one quarter arc per corner, every point at the radius from
    // the square and the outline's hull holding the grown square.
    const SVec4 aSquare[] = {{0, 0, 0, 1}, {4, 0, 0, 1}, {4, 4, 0, 1}, {0, 4, 0, 1}, {0, 4.00001f, 0, 1}};
    CScratchAry<SVec4> outline;
    InflatePolygon2D(aSquare, 5, 1, 4, outline);
    ASSERT_EQ(outline.C(), 16);
    EXPECT_TRUE(VecNear(outline[0], {-1, 0, 0, 1}, 1e-5f));
    for (const SVec4 &p : outline) {
        const float dx = std::max({-p.x, p.x - 4, 0.0f}), dy = std::max({-p.y, p.y - 4, 0.0f});
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 1.0f, 1e-4f);
    }

    // Collinear points: a stadium for two points, a circle round the first
    // when three or more lie on one line.
    const SVec4 aLine[] = {{0, 0, 0, 1}, {4, 0, 0, 1}};
    CScratchAry<SVec4> stadium;
    InflatePolygon2D(aLine, 2, 1, 4, stadium);
    EXPECT_EQ(stadium.C(), 8);
    const SVec4 aLine3[] = {{0, 0, 0, 1}, {2, 0, 0, 1}, {4, 0, 0, 1}};
    CScratchAry<SVec4> round;
    InflatePolygon2D(aLine3, 3, 1, 6, round);
    ASSERT_EQ(round.C(), 6);
    EXPECT_TRUE(VecNear(round[0], {1, 0, 0, 1}, 1e-5f));
}
