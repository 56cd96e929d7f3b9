#include "ne/math/physhit.h"
#include "physfixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using phystest::VecNear;

enum FIXTUREK
{
    FIXTUREK_UnitSphere,
    FIXTUREK_OffsetSphere,  // radius 1 at (1, 0, 0)
    FIXTUREK_Ellipsoid,     // half-axes 2, 1, 0.5
    FIXTUREK_Box,           // [-1, 1]^3
    FIXTUREK_TouchingBoxes, // [-1, 0] and [0, 1] in x under one BSP
};

SPhysGenShape Fixture(FIXTUREK kind)
{
    SPhysGenShape shape;
    switch (kind) {
    case FIXTUREK_UnitSphere:
        PhysGenSphere({0, 0, 0, 1}, 1.0f, shape);
        break;
    case FIXTUREK_OffsetSphere:
        PhysGenSphere({1, 0, 0, 1}, 1.0f, shape);
        break;
    case FIXTUREK_Ellipsoid:
        PhysGenEllipsoid({0, 0, 0, 1}, {2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 0}, shape);
        break;
    case FIXTUREK_Box:
        PhysGenBox({-1, -1, -1, 1}, {1, 1, 1, 1}, shape);
        break;
    case FIXTUREK_TouchingBoxes: {
        SPhysGenShape a, b;
        PhysGenBox({-1, -1, -1, 1}, {0, 1, 1, 1}, a);
        PhysGenBox({0, -1, -1, 1}, {1, 1, 1, 1}, b);
        PhysGenJoin(a, b, {1, 0, 0, 0}, shape);
        break;
    }
    }
    return shape;
}

struct SCastCase
{
    const char *pszName;
    FIXTUREK fixture;
    float flScale; // uniform scale of the world matrix
    SVec4 translation;
    SVec4 start, end;
    int cHit;
    float uEntry, uExit;
    SVec4 planeEntry, planeExit;  // zero: no plane
    bool fEntryIndex, fExitIndex; // a sub-shape index (>= 0) is expected
};

const SCastCase s_aCastCase[] = {
    {"SegmentThroughSphere",
     FIXTUREK_UnitSphere,
     1,
     {0, 0, 0, 1},
     {-2, 0, 0, 1},
     {2, 0, 0, 1},
     1,
     0.25f,
     0.75f,
     {-1, 0, 0, 1},
     {1, 0, 0, 1},
     false,
     false},
    {"SegmentMissingSphere",
     FIXTUREK_UnitSphere,
     1,
     {0, 0, 0, 1},
     {-2, 2, 0, 1},
     {2, 2, 0, 1},
     0,
     0,
     0,
     {},
     {},
     false,
     false},
    {"ScaledMovedSphere",
     FIXTUREK_OffsetSphere,
     2,
     {10, 0, 0, 1},
     {8, 0, 0, 1},
     {16, 0, 0, 1},
     1,
     0.25f,
     0.75f,
     {-1, 0, 0, -10},
     {1, 0, 0, 14},
     false,
     false},
    {"EllipsoidAlongItsLongAxis",
     FIXTUREK_Ellipsoid,
     1,
     {0, 0, 0, 1},
     {-4, 0, 0, 1},
     {4, 0, 0, 1},
     1,
     0.25f,
     0.75f,
     {-1, 0, 0, 2},
     {1, 0, 0, 2},
     false,
     false},
    {"EllipsoidAlongItsShortAxis",
     FIXTUREK_Ellipsoid,
     1,
     {0, 0, 0, 1},
     {0, 0, -1, 1},
     {0, 0, 1, 1},
     1,
     0.25f,
     0.75f,
     {0, 0, -1, 0.5f},
     {0, 0, 1, 0.5f},
     false,
     false},
    {"SegmentStartingInsideMesh",
     FIXTUREK_Box,
     1,
     {0, 0, 0, 1},
     {0, 0, 0, 1},
     {3, 0, 0, 1},
     1,
     0.0f,
     1.0f / 3.0f,
     {},
     {1, 0, 0, 1},
     false,
     true},
    {"SegmentThroughMovedMesh",
     FIXTUREK_Box,
     1,
     {5, 0, 0, 1},
     {0, 0.5f, 0, 1},
     {10, 0.5f, 0, 1},
     1,
     0.4f,
     0.6f,
     {-1, 0, 0, -4},
     {1, 0, 0, 6},
     true,
     true},
    {"SegmentThroughTwoTouchingLeaves",
     FIXTUREK_TouchingBoxes,
     1,
     {0, 0, 0, 1},
     {-2, 0.5f, 0, 1},
     {2, 0.5f, 0, 1},
     1,
     0.25f,
     0.75f,
     {-1, 0, 0, 1},
     {1, 0, 0, 1},
     true,
     true},
    {"SegmentEndingInsideMesh",
     FIXTUREK_Box,
     1,
     {0, 0, 0, 1},
     {0, 0, 3, 1},
     {0, 0, 0, 1},
     1,
     2.0f / 3.0f,
     1.0f,
     {0, 0, 1, 1},
     {},
     true,
     false},
};

class ShapeCast : public testing::TestWithParam<SCastCase>
{
};

TEST_P(ShapeCast, GivesTheFractionsPlanesAndIndices)
{
    const SCastCase &c = GetParam();
    const SPhysGenShape shape = Fixture(c.fixture);
    ASSERT_TRUE(shape.data.FCheck());
    SXform m = g_xformIdentity;
    for (int i = 0; i < 3; ++i)
        m.row[i] = m.row[i] * c.flScale;
    m.row[3] = c.translation;

    SPhysHit aHit[4];
    ASSERT_EQ(shape.data.CastSegment(m, c.start, c.end, 4, aHit), c.cHit);
    if (c.cHit == 0)
        return;
    const SPhysHit &hit = aHit[0];
    EXPECT_NEAR(hit.uEntry, c.uEntry, 1e-4f);
    EXPECT_NEAR(hit.uExit, c.uExit, 1e-4f);
    EXPECT_TRUE(VecNear(hit.planeEntry, c.planeEntry, 1e-3f, 4));
    EXPECT_TRUE(VecNear(hit.planeExit, c.planeExit, 1e-3f, 4));
    EXPECT_TRUE(VecNear(hit.posEntry, VecLerp(c.start, c.end, c.uEntry), 1e-3f));
    EXPECT_TRUE(VecNear(hit.posExit, VecLerp(c.start, c.end, c.uExit), 1e-3f));
    EXPECT_EQ(hit.iEntry >= 0, c.fEntryIndex);
    EXPECT_EQ(hit.iExit >= 0, c.fExitIndex);
    if (!c.fEntryIndex) {
        EXPECT_EQ(hit.iEntry, -1);
    }
    if (!c.fExitIndex) {
        EXPECT_EQ(hit.iExit, -1);
    }

    // The one-hit form reports the same entry.
    float u = -1.0f;
    int32_t index = -2;
    EXPECT_TRUE(shape.data.CastSegmentFirst(m, c.start, c.end, &u, nullptr, nullptr, &index));
    EXPECT_EQ(u, hit.uEntry);
    EXPECT_EQ(index, hit.iEntry);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ShapeCast, testing::ValuesIn(s_aCastCase),
                         [](const testing::TestParamInfo<SCastCase> &info) {
                             return std::string(info.param.pszName);
                         });

float Ridge(float x, float)
{
    return 20.0f - 0.5f * std::fabs(x - 4 * kflTerrainCell);
}

// Two ridges with a valley 0.46875 high between them at x = 156.25.
float TwinRidge(float x, float)
{
    const float a = 20.0f - 0.5f * std::fabs(x - 3 * kflTerrainCell);
    const float b = 20.0f - 0.5f * std::fabs(x - 5 * kflTerrainCell);
    return a > b ? a : b;
}

float Flat(float, float)
{
    return 0.0f;
}

struct STerrainCase
{
    const char *pszName;
    float (*pfnHeight)(float x, float y);
    SVec4 start, end;
    int cHit;
    float uEntry, uExit;
    bool fEntryIndex, fExitIndex;
};

const STerrainCase s_aTerrainCase[] = {
    {"DipBelowAndBackUp",
     Ridge,
     {100, 50, 10, 1},
     {220, 50, 10, 1},
     1,
     36.25f / 120.0f,
     76.25f / 120.0f,
     true,
     true},
    {"EndingUnderground",
     Ridge,
     {100, 50, 10, 1},
     {156.25f, 50, 10, 1},
     1,
     36.25f / 56.25f,
     1.0f,
     true,
     false},
    {"IntervalsCloserThanATenthMerge",
     TwinRidge,
     {50, 50, 0.47875f, 1},
     {300, 50, 0.47875f, 1},
     1,
     (117.1875f - 39.0425f - 50.0f) / 250.0f,
     (195.3125f + 39.0425f - 50.0f) / 250.0f,
     true,
     true},
    {"IntervalsFartherApartStaySeparate",
     TwinRidge,
     {50, 50, 1.46875f, 1},
     {300, 50, 1.46875f, 1},
     2,
     (117.1875f - 37.0625f - 50.0f) / 250.0f,
     (156.25f - 2.0f - 50.0f) / 250.0f,
     true,
     true},
    {"StartingUndergroundAndRising",
     Flat,
     {100, 100, -10, 1},
     {300, 100, 30, 1},
     1,
     0.0f,
     0.25f,
     false,
     true},
    {"VerticalAboveTheSurface", Flat, {100, 100, 50, 1}, {100, 100, 10, 1}, 0, 0, 0, false, false},
    {"VerticalThroughTheSurface", Flat, {100, 100, 50, 1}, {100, 100, -50, 1}, 1, 0.5f, 1.0f, true, false},
    {"VerticalRisingOutOfTheGround", Flat, {100, 100, -50, 1}, {100, 100, 50, 1}, 1, 0.0f, 0.5f, false, true},
    {"OutsideTheTerrain", Flat, {-500, -500, -10, 1}, {-400, -400, -10, 1}, 0, 0, 0, false, false},
};

class TerrainCast : public testing::TestWithParam<STerrainCase>
{
};

TEST_P(TerrainCast, GivesTheFractionsPlanesAndIndices)
{
    const STerrainCase &c = GetParam();
    SPhysGenHeightField field;
    PhysGenHeightField(0, 0, 9, 9, c.pfnHeight, field);
    phystest::CActiveTerrain terrain(field);
    SPhysGenShape shape;
    PhysGenTerrain({{0, 0, -1000, 0}, {312.5f, 312.5f, 1000, 0}}, 1, shape);

    SPhysHit aHit[4];
    ASSERT_EQ(shape.data.CastSegment(g_xformIdentity, c.start, c.end, 4, aHit), c.cHit);
    if (c.cHit == 0)
        return;
    const SPhysHit &first = aHit[0];
    const SPhysHit &last = aHit[c.cHit - 1];
    EXPECT_NEAR(first.uEntry, c.uEntry, 1e-4f);
    EXPECT_NEAR(c.cHit == 1 ? first.uExit : first.uExit, c.uExit, 1e-4f);
    EXPECT_EQ(first.iEntry >= 0, c.fEntryIndex);
    EXPECT_EQ(last.iExit >= 0, c.fExitIndex);
    // An end inside the ground has no plane; a crossing has the triangle's plane.
    EXPECT_EQ(LengthSq(first.planeEntry) > 0.5f, c.fEntryIndex);
    EXPECT_EQ(LengthSq(last.planeExit) > 0.5f, c.fExitIndex);
    if (!c.fExitIndex) {
        EXPECT_EQ(last.uExit, 1.0f);
        EXPECT_TRUE(VecNear(last.posExit, c.end, 1e-3f));
    }
    if (c.fEntryIndex && c.fExitIndex && c.pfnHeight == Ridge) {
        EXPECT_LT(first.planeEntry.x, 0.0f); // the slope facing the start
        EXPECT_GT(first.planeExit.x, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(HeightFields, TerrainCast, testing::ValuesIn(s_aTerrainCase),
                         [](const testing::TestParamInfo<STerrainCase> &info) {
                             return std::string(info.param.pszName);
                         });

// The segment against the mesh's face half-spaces directly: the interval and the planes that
// bound it, -1 where it starts or ends inside.
struct SBruteHit
{
    bool fHit;
    float uEntry, uExit;
    int iEntry, iExit;
    float flMargin; // how far the answer is from changing
};

SBruteHit ClipByHalfSpaces(const SPhysShapeData &data, const SVec4 &s, const SVec4 &e)
{
    SBruteHit hit = {false, 0.0f, 1.0f, -1, -1, 1.0f};
    for (int i = 0; i < data.cFace; ++i) {
        const SVec4 &plane = data.aplaneFace[i];
        const float ds = Dot3(plane, s) - plane.w;
        const float de = Dot3(plane, e) - plane.w;
        if (ds > 0.0f && de > 0.0f)
            return hit;
        if (ds <= 0.0f && de <= 0.0f)
            continue;
        const float t = ds / (ds - de);
        if (ds > 0.0f && t > hit.uEntry) {
            hit.uEntry = t;
            hit.iEntry = i;
        } else if (ds < 0.0f && t < hit.uExit) {
            hit.uExit = t;
            hit.iExit = i;
        }
    }
    hit.flMargin = hit.uExit - hit.uEntry;
    hit.fHit = hit.uEntry < hit.uExit;
    return hit;
}

TEST(ClipSegment, AgreesWithHalfSpaceClippingOnRandomConvexMeshes)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> distPoint(-10.0f, 10.0f);
        std::uniform_real_distribution<float> distSegment(-15.0f, 15.0f);
        SVec4 aPoint[30];
        for (SVec4 &p : aPoint)
            p = {distPoint(rng), distPoint(rng), distPoint(rng), 1.0f};
        SPhysGenShape shape;
        ASSERT_TRUE(PhysGenConvexMesh(30, aPoint, shape)) << seed;
        ASSERT_TRUE(shape.data.FCheck());
        const SPhysBspTree tree = shape.data.BspTree();
        int cHitSeen = 0;
        for (int k = 0; k < 200; ++k) {
            const SVec4 s = {distSegment(rng), distSegment(rng), distSegment(rng), 1.0f};
            const SVec4 e = {distSegment(rng), distSegment(rng), distSegment(rng), 1.0f};
            const SBruteHit brute = ClipByHalfSpaces(shape.data, s, e);
            if (std::fabs(brute.flMargin) < 1e-4f)
                continue; // grazing: either answer is right
            SPhysHit aHit[4];
            const int cHit = tree.ClipSegment(s, e, 4, aHit);
            ASSERT_EQ(cHit, brute.fHit ? 1 : 0) << "seed " << seed << " segment " << k;
            if (!cHit)
                continue;
            ++cHitSeen;
            EXPECT_NEAR(aHit[0].uEntry, brute.uEntry, 1e-4f);
            EXPECT_NEAR(aHit[0].uExit, brute.uExit, 1e-4f);
            EXPECT_EQ(aHit[0].iEntry < 0, brute.iEntry < 0);
            EXPECT_EQ(aHit[0].iExit < 0, brute.iExit < 0);
            if (brute.iEntry >= 0) {
                EXPECT_TRUE(VecNear(aHit[0].planeEntry, shape.aryPlane[size_t(brute.iEntry)], 1e-3f, 4));
            }
            if (brute.iExit >= 0) {
                EXPECT_TRUE(VecNear(aHit[0].planeExit, shape.aryPlane[size_t(brute.iExit)], 1e-3f, 4));
            }
        }
        EXPECT_GT(cHitSeen, 20) << seed;
    }
}

TEST(ShapeTests, PointAndSphereTestsFollowEachKind)
{
    SPhysGenShape sphere, ellipsoid, box;
    PhysGenSphere({0, 0, 0, 1}, 1.0f, sphere);
    PhysGenEllipsoid({0, 0, 0, 1}, {2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 0}, ellipsoid);
    PhysGenBox({-1, -1, -1, 1}, {1, 1, 1, 1}, box);
    const SXform m = phystest::Translation(10, 0, 0);

    EXPECT_TRUE(sphere.data.FContainsPoint(m, {10.5f, 0, 0, 1}));
    EXPECT_FALSE(sphere.data.FContainsPoint(m, {11.0f, 0, 0, 1})); // strict
    EXPECT_TRUE(ellipsoid.data.FContainsPoint(m, {11.9f, 0, 0, 1}));
    EXPECT_FALSE(ellipsoid.data.FContainsPoint(m, {10, 0, 0.6f, 1}));
    EXPECT_TRUE(box.data.FContainsPoint(m, {10.9f, 0.9f, -0.9f, 1}));
    EXPECT_FALSE(box.data.FContainsPoint(m, {11.1f, 0, 0, 1}));

    EXPECT_TRUE(sphere.data.FTouchesSphere(m, SSphere(12.4f, 0, 0, 1.5f)));
    EXPECT_FALSE(sphere.data.FTouchesSphere(m, SSphere(12.5f, 0, 0, 1.5f)));
    EXPECT_FALSE(ellipsoid.data.FTouchesSphere(m, SSphere(10, 0, 0, 5))); // never, by design
    EXPECT_TRUE(box.data.FTouchesSphere(m, SSphere(11.5f, 0, 0, 1)));
    EXPECT_FALSE(box.data.FTouchesSphere(m, SSphere(12.5f, 0, 0, 1)));

    SPhysGenShape terrain;
    PhysGenTerrain({{0, 0, -10, 0}, {10, 10, 10, 0}}, 1, terrain);
    EXPECT_TRUE(terrain.data.FTouchesSphere(g_xformIdentity, SSphere(0, 0, 1e6f, 0.001f)));
    EXPECT_FALSE(terrain.data.FTouchesSphere(g_xformIdentity, SSphere(0, 0, 0, 0.0f)));
}

TEST(ShapeTests, ClosestPointsOfMeshesAndRoundShapes)
{
    SPhysGenShape sphere, box;
    PhysGenSphere({0, 0, 0, 1}, 2.0f, sphere);
    PhysGenBox({-1, -1, -1, 1}, {1, 1, 1, 1}, box);
    SVec4 pos, normal;

    EXPECT_NEAR(sphere.data.GetClosestPoint(g_xformIdentity, {5, 0, 0, 1}, &pos, &normal), 3.0f, 1e-3f);
    EXPECT_TRUE(VecNear(pos, {2, 0, 0, 1}, 1e-3f));
    EXPECT_TRUE(VecNear(normal, {1, 0, 0, 0}, 1e-3f));
    EXPECT_NEAR(sphere.data.GetClosestPoint(g_xformIdentity, {0, 1, 0, 1}, &pos, nullptr), -1.0f, 1e-3f);

    // Off a face, off an edge, and inside.
    EXPECT_NEAR(box.data.GetClosestPoint(g_xformIdentity, {0.2f, 0.1f, 3, 1}, &pos, &normal), 2.0f, 1e-3f);
    EXPECT_TRUE(VecNear(pos, {0.2f, 0.1f, 1, 1}, 1e-3f));
    EXPECT_TRUE(VecNear(normal, {0, 0, 1, 0}, 1e-3f));
    EXPECT_NEAR(box.data.GetClosestPoint(g_xformIdentity, {3, 3, 0, 1}, &pos, nullptr), std::sqrt(8.0f),
                1e-3f);
    EXPECT_TRUE(VecNear(pos, {1, 1, 0, 1}, 1e-3f));
    EXPECT_NEAR(box.data.GetClosestPoint(g_xformIdentity, {0.5f, 0, 0, 1}, nullptr, nullptr), -0.5f, 1e-3f);
}

TEST(ShapeTests, ShapeListsKeepTheNearestEntryAndAnyHitStopsEarly)
{
    SPhysGenShape aShape[2];
    PhysGenSphere({6, 0, 0, 1}, 1.0f, aShape[0]);
    PhysGenSphere({3, 0, 0, 1}, 1.0f, aShape[1]);
    const SPhysShapeData adata[2] = {aShape[0].data, aShape[1].data};
    const SPhysShapeList list = {adata, 2};
    float u;
    SVec4 pos, plane;
    int32_t index;
    EXPECT_TRUE(list.CastRay(g_xformIdentity, {0, 0, 0, 1}, {10, 0, 0, 1}, &u, &pos, &plane, &index));
    EXPECT_NEAR(u, 0.2f, 1e-4f);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(list.FTestSegmentAny(g_xformIdentity, {0, 0, 0, 1}, {10, 0, 0, 1}));
    EXPECT_FALSE(list.CastRay(g_xformIdentity, {0, 5, 0, 1}, {10, 5, 0, 1}, &u, nullptr, nullptr, &index));
    EXPECT_EQ(u, 3.4028235e38f);
    EXPECT_EQ(index, -1);
}

TEST(PhysPairResponse, SymmetricUnderExchangeExceptTheDamageBits)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const uint32_t c1 = rng() & 0xff, r1 = rng() & 0xff, c2 = rng() & 0xff, r2 = rng() & 0xff;
        const uint32_t a = PhysPairResponse(c1, r1, c2, r2);
        const uint32_t b = PhysPairResponse(c2, r2, c1, r1);
        EXPECT_EQ(a & 0x9, b & 0x9);
        EXPECT_EQ((a >> 1) & 1, (b >> 2) & 1);
        EXPECT_EQ((a >> 2) & 1, (b >> 1) & 1);
    }
    EXPECT_EQ(PhysPairResponse(1, 1, 1, 1), 0x1u);
    EXPECT_EQ(PhysPairResponse(1, 0x41, 0x81, 1), 0x3u);
    EXPECT_EQ(PhysPairResponse(0x4, 0, 0x1, 0), 0x8u);
    EXPECT_EQ(PhysPairResponse(2, 2, 1, 1), 0x0u);
}

} // namespace
