#include "ne/math/planetests.h"
#include "ne/math/xform.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using mathtest::VecNear;

namespace {

TEST(PlaneTests, PointInsidePlanes)
{
    const SVec4 aPlane[2] = {{1, 0, 0, 2}, {0, 0, 1, 0}}; // x <= 2 and z <= 0
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        int cPlane;
        SVec4 point;
        bool fInside;
    } kaCase[] = {
        {0, {100, 100, 100, 1}, true}, {-1, {100, 0, 0, 1}, true},   {2, {1, 5, -1, 1}, true},
        {2, {2, 0, 0, 1}, true},       {2, {2.5f, 0, -1, 1}, false}, {2, {0, 0, 0.1f, 1}, false},
        {2, {nan, 0, 0, 1}, false},
    };
    for (const auto &c : kaCase)
        EXPECT_EQ(FPointInsidePlanes(c.cPlane, aPlane, c.point), c.fInside) << c.point.x << " " << c.point.z;
}

TEST(PlaneTests, PlaneTreeLookupFollowsLinesToLeaves)
{
    // Root line y = 0: below -> leaf -3, above -> the next node, whose children are both -7.
    const SPlaneTreeNode anode[2] = {{0, 1, 0, -3, 1}, {1, 0, 5, -7, -7}};
    EXPECT_EQ(PlaneTreeLookup(anode, {3, -1, 0, 1}), -3);
    EXPECT_EQ(PlaneTreeLookup(anode, {3, 1, 0, 1}), -7);
    EXPECT_EQ(PlaneTreeLookup(anode, {9, 0, 0, 1}), -7); // on the line goes to hi
}

SContactRecord Contact(const SVec4 &posA, const SVec4 &posB, const SVec4 &planeA, const SVec4 &planeB)
{
    SContactRecord rec;
    rec.posA = posA;
    rec.posB = posB;
    rec.planeA = planeA;
    rec.planeB = planeB;
    std::memset(rec.abRest, 0x5a, sizeof(rec.abRest));
    return rec;
}

TEST(PlaneTests, TransformContactsByIdentityKeepsRecords)
{
    SContactRecord rec = Contact({1, 2, 3, 1}, {-4, 5, 6, 1}, {0, 0, 1, 2}, {0.6f, 0.8f, 0, -1});
    const SContactRecord recBefore = rec;
    TransformContacts(g_xformIdentity, 1, &rec);
    EXPECT_TRUE(VecNear(rec.posA, recBefore.posA, 1e-6f));
    EXPECT_TRUE(VecNear(rec.posB, recBefore.posB, 1e-6f));
    EXPECT_TRUE(VecNear(rec.planeA, recBefore.planeA, 1e-5f));
    EXPECT_TRUE(VecNear(rec.planeB, recBefore.planeB, 1e-5f));
    EXPECT_EQ(std::memcmp(rec.abRest, recBefore.abRest, sizeof(rec.abRest)), 0);
}

TEST(PlaneTests, TransformContactsKeepsSignedDistancesUnderRigidMotion)
{
    SXform xf;
    SXform::FromAxisAngle(xf, Normalize(SVec4{1, 2, 3, 0}), 0.7f);
    xf.row[3] = {10, -4, 2, 1};
    mathtest::SRandom rnd(16);
    for (int i = 0; i < 50; ++i) {
        const SVec4 p = rnd.Vec(-5, 5, 1);
        const SVec4 plane = WithW(Normalize(rnd.Vec(-1, 1, 0)), rnd.Float(-3, 3));
        SContactRecord rec = Contact(p, p, plane, plane);
        TransformContacts(xf, 1, &rec);
        EXPECT_NEAR(Dot3(rec.planeA, rec.posA) - rec.planeA.w, Dot3(plane, p) - plane.w, 1e-4f);
        EXPECT_NEAR(LengthSq(rec.planeB), 1.0f, 1e-5f);
        EXPECT_EQ(rec.posB.w, 1.0f);
    }
}

TEST(PlaneTests, TransformContactsUnderScaleKeepsPlanesThroughMovedPoints)
{
    SXform xf = g_xformIdentity;
    xf.row[0] = {2, 0, 0, 0};
    xf.row[1] = {0, 0.5f, 0, 0};
    xf.row[3] = {1, 1, 1, 1};
    const SVec4 planeIn = Normalize(SVec4{1, 1, 0, 0});
    const SVec4 p = {3, -3, 7, 1}; // on the plane through the origin
    SContactRecord rec = Contact(p, p, WithW(planeIn, 0), WithW(planeIn, 0));
    TransformContacts(xf, 1, &rec);
    EXPECT_NEAR(Dot3(rec.planeA, rec.posA) - rec.planeA.w, 0.0f, 1e-4f);
    EXPECT_NEAR(LengthSq(rec.planeA), 1.0f, 1e-5f);
}

} // namespace
