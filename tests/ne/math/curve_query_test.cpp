#include "ne/math/bounds.h"
#include "ne/math/curve.h"
#include "ne/math/curvefunc.h"
#include "tests/ne/math/curve_fixture.h"
#include "tests/ne/math/vec_expect.h"

#include <cfloat>
#include <cmath>

using mathtest::SCurveFixture;
using mathtest::VecNear;

namespace {

using K = SCurveFixture;

// The square (0,0) (10,0) (10,10) (0,10) walked over times 0 to 4; looping
// curves close it at (0,0).
CCurve &Square(SCurveFixture &fx, bool fLoop, int cKey = 5)
{
    const SCurveKey a[5] = {K::Key(0, {0, 0, 0, 1}), K::Key(1, {10, 0, 0, 1}), K::Key(2, {10, 10, 0, 1}),
                            K::Key(3, {0, 10, 0, 1}), K::Key(4, {0, 0, 0, 1})};
    fx.aryKey.Free();
    for (int i = 0; i < cKey; ++i)
        fx.aryKey.Append(a[i]);
    return fx.Rebuild(CURVEK_Linear, fLoop);
}

// Nearest of many samples of the curve to q, measured over x, y, z or x, y.
float BruteForceDistance(CCurve &c, const SVec4 &q, bool fXY)
{
    float best = FLT_MAX;
    const float t0 = c.keys[0].time, tN = c.keys[c.count - 1].time;
    constexpr int kSample = 20000;
    for (int k = 0; k <= kSample; ++k) {
        SVec4 p;
        c.Evaluate(t0 + (tN - t0) * float(k) / kSample, &p, nullptr, nullptr);
        best = std::fmin(best, fXY ? LengthXY(p - q) : Length(p - q));
    }
    return best;
}

} // namespace

TEST(CurveQuery, CoarseClosestPointOnTheLinearExample)
{
    SCurveFixture fx;
    CCurve &c = fx.Line();
    const SVec4 q = {4, 3, 0, 1};
    SCurveProjection removeY = {{0, 1, 0, 0}, SCurveProjection::kModeRemoveAxis};
    for (const SCurveProjection *pProj :
         {(const SCurveProjection *)nullptr, (const SCurveProjection *)&removeY}) {
        SVec4 pos, dir;
        float time, dist;
        c.ClosestPointCoarse(q, pProj, &pos, &dir, &time, &dist);
        EXPECT_TRUE(VecNear(pos, {4, 0, 0, 1}, 1e-4f));
        EXPECT_TRUE(VecNear(dir, {1, 0, 0, 0}, 1e-5f));
        EXPECT_NEAR(time, 0.8f, 1e-5f);
        EXPECT_NEAR(dist, 4.0f, 1e-4f);
    }
    // Along y the chord has no length: nothing qualifies.
    SCurveProjection alongY = {{0, 1, 0, 0}, SCurveProjection::kModeAlongAxis};
    SVec4 pos = {7, 7, 7, 7}, dir = {7, 7, 7, 7};
    float time;
    c.ClosestPointCoarse(q, &alongY, &pos, &dir, &time, nullptr);
    EXPECT_EQ(time, -1.0f);
    EXPECT_TRUE(VecNear(pos, {7, 7, 7, 7}, 0.0f));
    EXPECT_TRUE(VecNear(dir, {7, 7, 7, 7}, 0.0f));
}

TEST(CurveQuery, HermiteClosestPointAgreesWithBruteForceSampling)
{
    SCurveFixture fx;
    SXform::FromAxisAngle(fx.basis, Normalize({1, 2, 3, 0}), 0.4f);
    fx.basis.row[3] = {-4, 7, 2, 1};
    CCurve &c = fx.Wiggle();
    mathtest::SRandom rnd(2107);
    for (int i = 0; i < 60; ++i) {
        SVec4 onCurve;
        c.Evaluate(rnd.Float(0.0f, 4.0f), &onCurve, nullptr, nullptr);
        // Near the curve the nearest point is unambiguous.
        const SVec4 q = onCurve + rnd.Vec(-0.75f, 0.75f, 0.0f);
        SVec4 pos, dir;
        float time, dist;
        c.ClosestPointCoarse(q, nullptr, &pos, &dir, &time, &dist);
        EXPECT_NEAR(Length(pos - q), BruteForceDistance(c, q, false), 2e-3f) << "query " << i;
        SVec4 atTime, dirAtTime;
        c.Evaluate(time, &atTime, &dirAtTime, nullptr);
        EXPECT_TRUE(VecNear(pos, atTime, 1e-4f));
        EXPECT_TRUE(VecNear(dir, dirAtTime, 1e-4f));
        EXPECT_FLOAT_EQ(dist, c.DistanceAtTime(time));
    }
}

TEST(CurveQuery, FarQueriesSettleOnALocalMinimumSeededByTheNearestChord)
{
    // Farther out two stretches of the curve may be nearly as close; the
    // search refines the one whose chord is nearest.
    SCurveFixture fx;
    CCurve &c = fx.Wiggle();
    mathtest::SRandom rnd(21071);
    for (int i = 0; i < 40; ++i) {
        SVec4 onCurve;
        c.Evaluate(rnd.Float(0.0f, 4.0f), &onCurve, nullptr, nullptr);
        const SVec4 q = onCurve + rnd.Vec(-4.0f, 4.0f, 0.0f);
        SVec4 pos;
        float time;
        c.ClosestPointCoarse(q, nullptr, &pos, nullptr, &time, nullptr);
        const float found = Length(pos - q);
        for (float dt : {-0.01f, 0.01f}) {
            SVec4 p;
            c.Evaluate(time + dt, &p, nullptr, nullptr);
            EXPECT_GE(Length(p - q), found - 1e-3f) << "query " << i;
        }
        EXPECT_LE(found, BruteForceDistance(c, q, false) * 1.25f) << "query " << i;
    }
}

TEST(CurveQuery, ProjectionMeasuresClosenessInThePlane)
{
    SCurveFixture fx;
    CCurve &c = fx.Wiggle();
    const SCurveProjection flat = {{0, 0, 1, 0}, SCurveProjection::kModeRemoveAxis};
    mathtest::SRandom rnd(21070);
    for (int i = 0; i < 20; ++i) {
        SVec4 onCurve;
        c.Evaluate(rnd.Float(0.0f, 4.0f), &onCurve, nullptr, nullptr);
        const SVec4 q = onCurve + SVec4{rnd.Float(-2, 2), rnd.Float(-2, 2), rnd.Float(-50, 50), 0};
        SVec4 pos;
        c.ClosestPointCoarse(q, &flat, &pos, nullptr, nullptr, nullptr);
        EXPECT_NEAR(LengthXY(pos - q), BruteForceDistance(c, q, true), 2e-3f) << "query " << i;
    }
}

TEST(CurveQuery, LinearWalkFollowsTheChordsFromTheStartTime)
{
    struct SCase
    {
        const char *psz;
        bool fLoop;
        float tStart;
        SVec4 q;
        SVec4 pos;
        float time;
    };
    const SCase aCase[] = {
        {"inside the start segment", false, 0.2f, {3, -1, 0, 1}, {3, 0, 0, 1}, 0.3f},
        {"forwards into the next", false, 0.0f, {12, 5, 0, 1}, {10, 5, 0, 1}, 1.5f},
        {"backwards into the previous", false, 1.9f, {3, -1, 0, 1}, {3, 0, 0, 1}, 0.3f},
        {"back past a corner", false, 1.5f, {11, -1, 0, 1}, {10, 0, 0, 1}, 1.0f},
        {"forwards past a corner", false, 0.5f, {11, -1, 0, 1}, {10, 0, 0, 1}, 1.0f},
        {"beyond the open end", false, 2.5f, {-3, 15, 0, 1}, {0, 10, 0, 1}, 3.0f},
        {"before the open start", false, 0.5f, {-3, -2, 0, 1}, {0, 0, 0, 1}, 0.0f},
        {"looping on past the end", true, 3.5f, {5, -2, 0, 1}, {5, 0, 0, 1}, 0.5f},
        {"looping back past the start", true, 0.5f, {-2, 5, 0, 1}, {0, 5, 0, 1}, 3.5f},
    };
    for (const SCase &k : aCase) {
        SCurveFixture fx;
        // Open cases use the three sides; looping ones the closed square.
        CCurve &c = Square(fx, k.fLoop, k.fLoop ? 5 : 4);
        SVec4 pos, dir;
        float time, dist;
        c.ClosestPointLinear(k.q, k.tStart, nullptr, &pos, &dir, &time, &dist);
        EXPECT_TRUE(VecNear(pos, k.pos, 1e-4f)) << k.psz;
        EXPECT_NEAR(time, k.time, 1e-5f) << k.psz;
        EXPECT_NEAR(dist, c.DistanceAtTime(time), 1e-4f) << k.psz;
        EXPECT_NEAR(Length(dir), 1.0f, 1e-4f) << k.psz;
    }
}

TEST(CurveQuery, LinearWalkEndsOnALoopWithoutLength)
{
    SCurveFixture fx;
    CCurve &c = Square(fx, true);
    const SCurveProjection none = {{0, 0, 1, 0}, SCurveProjection::kModeZero};
    const SCurveProjection alongZ = {{0, 0, 1, 0}, SCurveProjection::kModeAlongAxis};
    float time = -1;
    c.ClosestPointLinear({5, 5, 0, 1}, 1.5f, &none, nullptr, nullptr, &time, nullptr);
    EXPECT_GE(time, 0.0f);
    c.ClosestPointLinear({5, 5, 3, 1}, 2.5f, &alongZ, nullptr, nullptr, &time, nullptr);
    EXPECT_GE(time, 0.0f);
}

TEST(CurveQuery, ClosestPointFromDistanceRefinesLocally)
{
    SCurveFixture fx;
    CCurve &c = fx.Line();
    SVec4 pos;
    float time;
    c.EvalAtDistance({4, 3, 0, 1}, 2.0f, nullptr, &pos, nullptr, &time, nullptr);
    EXPECT_TRUE(VecNear(pos, {4, 0, 0, 1}, 1e-4f));
    EXPECT_NEAR(time, 0.8f, 1e-5f);

    CCurve &h = fx.Wiggle();
    SVec4 p2;
    h.Evaluate(2.3f, &p2, nullptr, nullptr);
    h.EvalAtDistance(p2 + SVec4{0, 0, 0.5f, 0}, h.DistanceAtTime(2.0f), nullptr, &pos, nullptr, &time,
                     nullptr);
    EXPECT_NEAR(time, 2.3f, 2e-2f);
}

TEST(CurveQuery, TimeRangeXYIgnoresHeightAndStaysInTheRange)
{
    SCurveFixture fx;
    CCurve &c = fx.Line();
    for (float z : {0.0f, 100.0f}) {
        SVec4 pos, dir;
        float time, dist;
        c.ClosestPointInTimeRangeXY({3, 1, z, 1}, 1.5f, 0.5f, &pos, &dir, &time, &dist);
        EXPECT_TRUE(VecNear(pos, {3, 0, 0, 1}, 1e-4f)) << z;
        EXPECT_TRUE(VecNear(dir, {1, 0, 0, 0}, 1e-5f)) << z;
        // The time of the point found, inside [0.5, 1.5].
        EXPECT_NEAR(time, 0.6f, 1e-5f) << z;
        EXPECT_NEAR(dist, 3.0f, 1e-4f) << z;
        // Below the range the start of the range is nearest.
        c.ClosestPointInTimeRangeXY({1, 1, z, 1}, 0.5f, 1.5f, &pos, nullptr, &time, nullptr);
        EXPECT_TRUE(VecNear(pos, {2.5f, 0, 0, 1}, 1e-4f)) << z;
        EXPECT_NEAR(time, 0.5f, 1e-5f) << z;
    }
    SVec4 pos, dir;
    float time;
    c.ClosestPointInTimeRangeXY({9, 9, 0, 1}, 0.7f, 0.7f, &pos, &dir, &time, nullptr);
    EXPECT_TRUE(VecNear(pos, {3.5f, 0, 0, 1}, 1e-4f));
    EXPECT_EQ(time, 0.7f);
}

TEST(CurveQuery, TimeRangeXYWalksTheKeysInside)
{
    SCurveFixture fx;
    CCurve &c = Square(fx, false);
    struct SCase
    {
        float t1, t2;
        SVec4 q, pos;
        float time;
    };
    const SCase aCase[] = {
        {0.5f, 3.5f, {12, 6, 0, 1}, {10, 6, 0, 1}, 1.6f},
        {0.5f, 3.5f, {3, 12, 0, 1}, {3, 10, 0, 1}, 2.7f},
        {0.5f, 3.0f, {-1, 11, 0, 1}, {0, 10, 0, 1}, 3.0f},
        {1.2f, 2.0f, {4, 4, 0, 1}, {10, 4, 0, 1}, 1.4f},
    };
    for (const SCase &k : aCase) {
        SVec4 pos;
        float time;
        c.ClosestPointInTimeRangeXY(k.q, k.t1, k.t2, &pos, nullptr, &time, nullptr);
        EXPECT_TRUE(VecNear(pos, k.pos, 1e-4f)) << k.t1 << ".." << k.t2;
        EXPECT_NEAR(time, k.time, 1e-5f) << k.t1 << ".." << k.t2;
    }
}

TEST(CurveQuery, LastPointInSphere)
{
    SCurveFixture fx;
    CCurve &c = fx.Line();
    struct SCase
    {
        const char *psz;
        SSphere sphere;
        SVec4 pos;
        float time;
    };
    const SCase aCase[] = {
        {"holds the last key", {10, 0, 1, 2}, {10, 0, 0, 1}, 2.0f},
        {"crosses the chord", {5, 0, 0, 1}, {6, 0, 0, 1}, 1.2f},
        {"touches nothing", {5, 50, 0, 1}, {5, 0, 0, 1}, 1.0f},
    };
    for (const SCase &k : aCase) {
        SVec4 pos;
        float time, dist;
        c.LastPointInSphere(k.sphere, &pos, &time, &dist);
        EXPECT_TRUE(VecNear(pos, k.pos, 1e-4f)) << k.psz;
        EXPECT_NEAR(time, k.time, 1e-5f) << k.psz;
        EXPECT_NEAR(dist, c.DistanceAtTime(time), 1e-4f) << k.psz;
    }
}

TEST(CurveQuery, NearestApproachToSegmentFindsTheClosestPass)
{
    SCurveFixture fx;
    CCurve &line = fx.Line();
    SVec4 pos;
    float time, dist;
    line.NearestApproachToSegment({4, -5, 1, 1}, {4, 5, 1, 1}, &pos, &time, &dist);
    EXPECT_TRUE(VecNear(pos, {4, 0, 0, 1}, 1e-3f));
    EXPECT_NEAR(time, 0.8f, 1e-4f);
    EXPECT_NEAR(dist, 4.0f, 1e-3f);

    // The square passes x = 5 twice; the second pass meets the segment.
    CCurve &square = Square(fx, false);
    square.NearestApproachToSegment({5, 8, 0, 1}, {5, 20, 0, 1}, &pos, &time, &dist);
    EXPECT_TRUE(VecNear(pos, {5, 10, 0, 1}, 1e-3f));
    EXPECT_NEAR(time, 2.5f, 1e-4f);

    // No positive time span: zeros.
    CCurve &still = fx.Build(CURVEK_Hermite, false, {K::Key(-1, {1, 1, 1, 1}), K::Key(0, {2, 2, 2, 1})});
    pos = {9, 9, 9, 9};
    time = dist = 9;
    still.NearestApproachToSegment({0, 0, 0, 1}, {1, 0, 0, 1}, &pos, &time, &dist);
    EXPECT_TRUE(VecNear(pos, g_vecZero, 0.0f));
    EXPECT_EQ(time, 0.0f);
    EXPECT_EQ(dist, 0.0f);
}

TEST(CurveQuery, AdvanceByDistanceGoesAheadByTheChordLength)
{
    SCurveFixture fx;
    CCurve &line = fx.Line();
    SVec4 pos;
    float time, dist;
    line.AdvanceByDistance(0.4f, 3.0f, &pos, nullptr, &time, &dist);
    EXPECT_TRUE(VecNear(pos, {5, 0, 0, 1}, 1e-3f));
    EXPECT_NEAR(time, 1.0f, 1e-4f);
    EXPECT_NEAR(dist, 5.0f, 1e-3f);

    CCurve &c = fx.Wiggle();
    for (float t0 : {0.2f, 1.1f, 2.5f}) {
        SVec4 start, dir;
        c.Evaluate(t0, &start, nullptr, nullptr);
        c.AdvanceByDistance(t0, 4.0f, &pos, &dir, &time, nullptr);
        EXPECT_GT(time, t0);
        EXPECT_NEAR(Length(pos - start), 4.0f, 1e-3f) << t0;
        EXPECT_NEAR(Length(dir), 1.0f, 1e-4f);
    }
}

TEST(CurveQuery, ChordCostCountsPointsBehindTheStartAsNegative)
{
    SCurveFixture fx;
    CCurve &c = fx.Line();
    CCurveChordDistFunc ahead(c, 1.0f, {5, 0, 0, 1}, 2.0f);
    EXPECT_NEAR(ahead.Eval(1.4f), 0.0f, 1e-4f); // 2 ahead
    EXPECT_NEAR(ahead.Eval(0.6f), 4.0f, 1e-4f); // 2 behind: -2 - 2
    CCurveSegmentDistFunc seg(c, {4, 1, 0, 1}, {4, 1, 0, 1});
    EXPECT_NEAR(seg.Eval(0.8f), 1.0f, 1e-4f);
}

TEST(CurveQuery, SingleKeyQueriesReturnTheKey)
{
    SCurveFixture fx;
    CCurve &c = fx.Build(CURVEK_Hermite, false, {K::Key(0, {1, 2, 3, 1})});
    SVec4 pos, dir;
    float time, dist;
    c.ClosestPointCoarse({9, 9, 9, 1}, nullptr, &pos, &dir, &time, &dist);
    EXPECT_TRUE(VecNear(pos, {1, 2, 3, 1}, 0.0f));
    EXPECT_TRUE(VecNear(dir, g_vecZero, 0.0f));
    EXPECT_EQ(time, 0.0f);
    EXPECT_EQ(dist, 0.0f);
    c.LastPointInSphere({1, 2, 3, 1}, &pos, &time, nullptr);
    EXPECT_TRUE(VecNear(pos, {1, 2, 3, 1}, 0.0f));
}
