#include "ne/math/plane.h"
#include "ne/math/scalar.h"
#include "tests/ne/math/vec_expect.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using mathtest::VecNear;

namespace {

const float s_flSin10 = std::sin(10.0f * g_flPi / 180.0f);
const float s_flCos10 = std::cos(10.0f * g_flPi / 180.0f);

struct SDVec
{
    double x, y, z;
};

double Dot(const SDVec &a, const SDVec &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

SDVec Cross(const SDVec &a, const SDVec &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Projection of p onto the affine subspace where n_i . x = d_i for the given
// planes (up to three); false when their normals are dependent.
bool ProjectOntoSubspace(const std::vector<SVec4> &aPlane, const int *ai, int c, const SDVec &p, SDVec &out)
{
    // x = p - sum_k lambda_k n_k with G lambda = N p - d (G the Gram matrix).
    double g[3][3], r[3];
    SDVec n[3];
    for (int a = 0; a < c; ++a) {
        const SVec4 &pl = aPlane[ai[a]];
        n[a] = {pl.x, pl.y, pl.z};
        r[a] = Dot(n[a], p) - pl.w;
    }
    for (int a = 0; a < c; ++a)
        for (int b = 0; b < c; ++b)
            g[a][b] = Dot(n[a], n[b]);
    double lambda[3];
    if (c == 1) {
        lambda[0] = r[0] / g[0][0];
    } else if (c == 2) {
        const double det = g[0][0] * g[1][1] - g[0][1] * g[1][0];
        if (std::fabs(det) < 1e-9)
            return false;
        lambda[0] = (r[0] * g[1][1] - r[1] * g[0][1]) / det;
        lambda[1] = (g[0][0] * r[1] - g[1][0] * r[0]) / det;
    } else {
        // Three independent normals fix the point itself.
        const double det = Dot(n[0], Cross(n[1], n[2]));
        if (std::fabs(det) < 1e-6)
            return false;
        const double d0 = aPlane[ai[0]].w, d1 = aPlane[ai[1]].w, d2 = aPlane[ai[2]].w;
        const SDVec c12 = Cross(n[1], n[2]), c20 = Cross(n[2], n[0]), c01 = Cross(n[0], n[1]);
        out = {(d0 * c12.x + d1 * c20.x + d2 * c01.x) / det, (d0 * c12.y + d1 * c20.y + d2 * c01.y) / det,
               (d0 * c12.z + d1 * c20.z + d2 * c01.z) / det};
        return true;
    }
    out = p;
    for (int a = 0; a < c; ++a) {
        out.x -= lambda[a] * n[a].x;
        out.y -= lambda[a] * n[a].y;
        out.z -= lambda[a] * n[a].z;
    }
    return true;
}

// Nearest point to p inside every plane: the nearest feasible projection onto
// the subspaces of up to three planes.
SDVec ProjectBruteForce(const std::vector<SVec4> &aPlane, const SDVec &p)
{
    const int n = int(aPlane.size());
    auto feasible = [&](const SDVec &x) {
        for (const SVec4 &pl : aPlane)
            if (Dot({pl.x, pl.y, pl.z}, x) - pl.w < -1e-7)
                return false;
        return true;
    };
    auto dist = [&](const SDVec &x) { return std::hypot(x.x - p.x, x.y - p.y, x.z - p.z); };
    SDVec best = p;
    double flBest = feasible(p) ? 0.0 : DBL_MAX;
    auto consider = [&](const int *ai, int c) {
        SDVec x;
        if (ProjectOntoSubspace(aPlane, ai, c, p, x) && feasible(x) && dist(x) < flBest) {
            flBest = dist(x);
            best = x;
        }
    };
    for (int i = 0; i < n; ++i) {
        const int a1[] = {i};
        consider(a1, 1);
        for (int j = i + 1; j < n; ++j) {
            const int a2[] = {i, j};
            consider(a2, 2);
            for (int k = j + 1; k < n; ++k) {
                const int a3[] = {i, j, k};
                consider(a3, 3);
            }
        }
    }
    return best;
}

} // namespace

TEST(Plane, PlaneFromTriangle)
{
    SVec4 plane;
    ASSERT_TRUE(FPlaneFromTriangle(plane, {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}));
    EXPECT_TRUE(VecNear(plane, {0, 0, 1, 1}, 1e-6f));
    ASSERT_TRUE(FPlaneFromTriangle(plane, {0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}));
    EXPECT_TRUE(VecNear(plane, {0, 0, -1, -1}, 1e-6f));

    // Collinear, or a corner on top of another: no plane, output untouched.
    plane = VecSplat(7);
    EXPECT_FALSE(FPlaneFromTriangle(plane, {0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}));
    EXPECT_FALSE(FPlaneFromTriangle(plane, {0, 0, 1, 1}, {0, 0, 1, 1}, {2, 0, 1, 1}));
    EXPECT_TRUE(VecNear(plane, VecSplat(7), 0.0f));
}

TEST(Plane, LinesAndPointsWherePlanesMeet)
{
    SVec4 point, dir;
    ASSERT_TRUE(FIntersectTwoPlanes({1, 0, 0, 2}, {0, 1, 0, 3}, point, dir));
    EXPECT_TRUE(VecNear(point, {2, 3, 0, 1}, 1e-6f));
    EXPECT_TRUE(VecNear(dir, {0, 0, 1, 0}, 1e-6f));
    ASSERT_TRUE(FIntersectTwoPlanes({0, 0, 1, 5}, {0.6f, 0, 0.8f, 1}, point, dir));
    EXPECT_TRUE(VecNear(point, {-5, 0, 5, 1}, 1e-5f));
    EXPECT_TRUE(VecNear(dir, {0, 1, 0, 0}, 1e-6f));
    point = VecSplat(7);
    EXPECT_FALSE(FIntersectTwoPlanes({0, 0, 1, 5}, {0, 0, -1, 2}, point, dir));
    EXPECT_TRUE(VecNear(point, VecSplat(7), 0.0f));

    ASSERT_TRUE(FIntersectThreePlanes({1, 0, 0, 2}, {0, 1, 0, 3}, {0, 0, 1, 4}, point));
    EXPECT_TRUE(VecNear(point, {2, 3, 4, 1}, 1e-6f));
    // Normals in one plane: a line or nothing, not a point.
    EXPECT_FALSE(FIntersectThreePlanes({1, 0, 0, 2}, {0, 1, 0, 3}, {0.6f, 0.8f, 0, 4}, point));

    mathtest::SRandom rnd(127);
    for (int i = 0; i < 100; ++i) {
        SVec4 aPlane[3];
        const SVec4 x = rnd.Vec(-10, 10, 1);
        for (SVec4 &pl : aPlane) {
            SVec4 n = rnd.Vec(-1, 1, 0);
            n = n * (1.0f / Length(n));
            pl = WithW(n, Dot3(n, x));
        }
        if (FIntersectThreePlanes(aPlane[0], aPlane[1], aPlane[2], point)) {
            EXPECT_TRUE(VecNear(point, x, 1e-2f, 3)) << i;
        }
        if (FIntersectTwoPlanes(aPlane[0], aPlane[1], point, dir)) {
            for (int k = 0; k < 2; ++k) {
                EXPECT_NEAR(Dot3(aPlane[k], point), aPlane[k].w, 1e-3f) << i;
                EXPECT_NEAR(Dot3(aPlane[k], dir), 0.0f, 1e-5f) << i;
            }
        }
    }
}

TEST(Plane, ClampToWedge)
{
    struct SCase
    {
        SVec4 p1, p2, c, want;
    };
    const SVec4 xPlane = {1, 0, 0, 0}, yPlane = {0, 1, 0, 0};
    const SVec4 tilted = {s_flSin10, s_flCos10, 0, 0};
    const SCase aCase[] = {
        {xPlane, yPlane, {2, 3, 0, 1}, {2, 3, 0, 1}},
        {xPlane, yPlane, {2, -3, 0, 1}, {2, 0, 0, 1}},
        {xPlane, yPlane, {-2, 3, 0, 1}, {0, 3, 0, 1}},
        {xPlane, yPlane, {-2, -3, 0, 1}, {0, 0, 0, 1}},
        // Outside plane 1 only the projection onto plane 1 is tried, then the edge.
        {yPlane, tilted, {-10, -1, 0, 1}, {0, 0, 0, 1}},
        {tilted, yPlane, {-10, -1, 0, 1}, {-9.5275f, 1.6799f, 0, 1}},
        // Parallel planes give no edge: onto the plane c is farther behind.
        {xPlane, {1, 0, 0, 2}, {-1, 5, 0, 1}, {2, 5, 0, 1}},
        {{1, 0, 0, 2}, xPlane, {-1, 5, 0, 1}, {2, 5, 0, 1}},
    };
    for (const SCase &c : aCase) {
        SVec4 out;
        ClampToWedge(out, c.p1, c.p2, c.c);
        EXPECT_TRUE(VecNear(out, c.want, 2e-4f, 3)) << c.c.x << " " << c.c.y;
    }
}

TEST(Plane, ProjectIntoHalfSpacesExamples)
{
    const SVec4 aPlane[] = {{0, 1, 0, 0}, {s_flSin10, s_flCos10, 0, 0}};
    const SVec4 aSwapped[] = {aPlane[1], aPlane[0]};
    SVec4 out;
    ProjectIntoHalfSpaces(out, {-10, -1, 0, 1}, 2, aPlane);
    EXPECT_TRUE(VecNear(out, {-9.5275f, 1.6799f, 0, 0}, 2e-4f, 3));
    ProjectIntoHalfSpaces(out, {-10, -1, 0, 1}, 2, aSwapped);
    EXPECT_TRUE(VecNear(out, {-9.5275f, 1.6799f, 0, 0}, 2e-4f, 3));

    const SVec4 aFloor[] = {{0, 0, 1, 0}, {0, 0, 1, 0}};
    ProjectIntoHalfSpaces(out, {0, 0, -1, 1}, 1, aFloor);
    EXPECT_TRUE(VecNear(out, {0, 0, 0, 1}, 1e-6f, 3));
    ProjectIntoHalfSpaces(out, {0, 0, -1, 1}, 2, aFloor); // the same plane twice
    EXPECT_TRUE(VecNear(out, {0, 0, 0, 1}, 1e-6f, 3));
    ProjectIntoHalfSpaces(out, {0, 0, 3, 1}, 1, aFloor);
    EXPECT_TRUE(VecNear(out, {0, 0, 3, 1}, 0.0f));
    ProjectIntoHalfSpaces(out, {1, 2, 3, 4}, 0, nullptr);
    EXPECT_TRUE(VecNear(out, {1, 2, 3, 4}, 0.0f));

    // A corner where four faces of a pyramid meet: dependent normals.
    const float k = 1.0f / std::sqrt(2.0f);
    const SVec4 aPyramid[] = {{k, 0, -k, 0}, {-k, 0, -k, 0}, {0, k, -k, 0}, {0, -k, -k, 0}};
    ProjectIntoHalfSpaces(out, {0, 0, 5, 1}, 4, aPyramid);
    EXPECT_TRUE(VecNear(out, {0, 0, 0, 1}, 1e-5f, 3));
}

TEST(Plane, ProjectIntoHalfSpacesAgreesWithBruteForce)
{
    mathtest::SRandom rnd(1270);
    for (int i = 0; i < 400; ++i) {
        // Planes around a point that lies inside all of them.
        const SVec4 o = rnd.Vec(-3, 3, 1);
        const int n = 1 + i % 7;
        std::vector<SVec4> aPlane;
        for (int k = 0; k < n; ++k) {
            SVec4 nrm;
            do {
                nrm = rnd.Vec(-1, 1, 0);
            } while (LengthSq(nrm) < 0.05f);
            nrm = nrm * (1.0f / std::sqrt(LengthSq(nrm)));
            aPlane.push_back(WithW(nrm, Dot3(nrm, o) - rnd.Float(0, 2)));
        }
        const SVec4 p = rnd.Vec(-6, 6, 1);
        SVec4 out;
        ProjectIntoHalfSpaces(out, p, n, aPlane.data());
        const SDVec ref = ProjectBruteForce(aPlane, {p.x, p.y, p.z});
        // Planes that p is less than 0.01 behind are left alone.
        for (const SVec4 &pl : aPlane)
            EXPECT_GE(Dot3(pl, out) - pl.w, -0.0101f) << i;
        EXPECT_TRUE(VecNear(out, {float(ref.x), float(ref.y), float(ref.z), 0}, 0.05f, 3)) << i << " n " << n;
    }
}

TEST(ProjectOntoSpan, LandsOnEveryPlaneAsNearAsPossible)
{
    const SVec4 p = {3, 4, 5, 1};
    SVec4 out;
    EXPECT_TRUE(VecNear(ProjectOntoSpan(out, p, 0, nullptr), p, 0.0f));
    // Two planes: the line x = 1, y = 2; the nearest point keeps z.
    const SVec4 aPlane[3] = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, -1}};
    EXPECT_TRUE(VecNear(ProjectOntoSpan(out, p, 2, aPlane), {1, 2, 5, 1}, 1e-5f));
    EXPECT_TRUE(VecNear(ProjectOntoSpan(out, p, 3, aPlane), {1, 2, -1, 1}, 1e-5f));
    // A slanted plane: moved along its normal.
    const SVec4 planeSlant = {0.6f, 0.8f, 0, 1};
    ProjectOntoSpan(out, p, 1, &planeSlant);
    EXPECT_NEAR(Dot3(planeSlant, out) - planeSlant.w, 0.0f, 1e-5f);
    EXPECT_NEAR(LengthSq(Cross(out - p, planeSlant)), 0.0f, 1e-6f);
}
