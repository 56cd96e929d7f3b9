#include "ne/math/bounds.h"
#include "ne/math/curve.h"
#include "ne/math/hermite.h"
#include "tests/ne/math/curve_fixture.h"
#include "tests/ne/math/vec_expect.h"

#include <cmath>

using mathtest::SCurveFixture;
using mathtest::VecNear;

TEST(Curve, UnsetAndResetStates)
{
    CCurve curve;
    curve.InitUnset();
    EXPECT_FALSE(curve.FIsSet());
    EXPECT_EQ(curve.count, 0);
    EXPECT_EQ(curve.iTableSeg, -1);
    EXPECT_EQ(curve.pBasis, nullptr);
    EXPECT_TRUE(mathtest::XformNear(curve.basis, g_xformIdentity, 0.0f));

    SCurveFixture fx;
    fx.Line(true);
    EXPECT_TRUE(fx.curve.FIsSet());
    fx.curve.aSegLen[3] = 7.0f;
    fx.curve.iSegCache = 0;
    fx.curve.DistanceAtTime(1.0f);
    fx.curve.Reset();
    EXPECT_FALSE(fx.curve.FIsSet());
    EXPECT_EQ(fx.curve.count, 0);
    EXPECT_EQ(fx.curve.keys, nullptr);
    EXPECT_EQ(fx.curve.iTableSeg, -1);
    EXPECT_EQ(fx.curve.loop, 1); // kept
    EXPECT_EQ(fx.curve.aSegLen[3], 7.0f);

    SCurveHeader header;
    SCurveHeader::Init(header);
    EXPECT_EQ(header.kind, CURVEK_Unset);
    EXPECT_EQ(header.count, 0);
}

TEST(Curve, LinearTwoKeyCurveExample)
{
    SCurveFixture fx;
    CCurve &c = fx.Line();
    ASSERT_EQ(fx.aryDist.C(), 2);
    EXPECT_EQ(c.dists, fx.aryDist.m_pv);
    EXPECT_FLOAT_EQ(c.dists[1], 10.0f);
    SVec4 pos, dir;
    c.Evaluate(1.0f, &pos, &dir, nullptr);
    EXPECT_TRUE(VecNear(pos, {5, 0, 0, 1}, 1e-5f));
    EXPECT_TRUE(VecNear(dir, {1, 0, 0, 0}, 1e-5f));
    EXPECT_FLOAT_EQ(c.DistanceAtTime(1.0f), 5.0f);
    EXPECT_FLOAT_EQ(c.TimeAtDistance(7.5f), 1.5f);
    EXPECT_EQ(c.ClampTime(-1.0f), 0.0f);
    EXPECT_EQ(c.ClampTime(3.0f), 2.0f);
    EXPECT_EQ(c.ClampParam(-3.0f), 0.0f);
    EXPECT_EQ(c.ClampParam(30.0f), 10.0f);
    c.Evaluate(-4.0f, &pos, nullptr, nullptr);
    EXPECT_TRUE(VecNear(pos, {0, 0, 0, 1}, 1e-6f));
    EXPECT_FLOAT_EQ(c.WrappedDelta(1, 9), 8.0f);
}

TEST(Curve, LoopingCurveWrapsTimesAndDistances)
{
    SCurveFixture fx;
    CCurve &c = fx.Line(true);
    struct SCase
    {
        float in, time, param;
    };
    const SCase aCase[] = {{2.5f, 0.5f, 2.5f},
                           {-0.5f, 1.5f, 9.5f},
                           {1.0f, 1.0f, 1.0f},
                           {12.0f, 0.0f, 2.0f},
                           {-3.0f, 1.0f, 7.0f}};
    for (const SCase &k : aCase) {
        EXPECT_NEAR(c.ClampTime(k.in), k.time, 1e-6f) << k.in;
        EXPECT_NEAR(c.WrapParam(k.in), k.param, 1e-6f) << k.in;
    }
    EXPECT_FLOAT_EQ(c.WrappedDelta(1, 9), -2.0f);
    EXPECT_FLOAT_EQ(c.WrappedDelta(9, 1), 2.0f);
    EXPECT_FLOAT_EQ(c.WrappedDelta(2, 6), 4.0f);
}

TEST(Curve, HermiteMatchesTheSegmentEvaluatorUnderTheBasis)
{
    SCurveFixture fx;
    SXform::FromAxisAngle(fx.basis, {0, 0, 1, 0}, 0.7f);
    fx.basis.row[3] = {3, -2, 5, 1};
    CCurve &c = fx.Wiggle();
    for (float t : {0.0f, 0.3f, 1.0f, 1.6f, 2.9f, 3.5f, 4.0f}) {
        const int i = t >= 4.0f ? 3 : int(t);
        const SCurveKey &k0 = fx.aryKey[i], &k1 = fx.aryKey[i + 1];
        SVec4 p, v, a;
        EvalCubicHermite(k1.time - k0.time, t - k0.time, 1.0f, &k0.pos, &k0.tanOut, &k1.pos, &k1.tanIn, &p,
                         &v, &a);
        SVec4 pos, dir, acc;
        c.Evaluate(t, &pos, &dir, &acc);
        EXPECT_TRUE(VecNear(pos, SXform::TransformPoint(p, fx.basis), 1e-4f)) << t;
        EXPECT_TRUE(VecNear(dir, Normalize(SXform::TransformDir(v, fx.basis)), 1e-4f)) << t;
        EXPECT_TRUE(VecNear(acc, SXform::TransformDir(a, fx.basis), 1e-3f)) << t;
    }
}

TEST(Curve, HermiteDistancesFollowTheArcLength)
{
    SCurveFixture fx;
    CCurve &c = fx.Wiggle();
    // Fine sampling of the same curve.
    double length = 0.0;
    SVec4 prev;
    c.Evaluate(0.0f, &prev, nullptr, nullptr);
    for (int k = 1; k <= 4000; ++k) {
        SVec4 cur;
        c.Evaluate(float(k) * 0.001f, &cur, nullptr, nullptr);
        length += Length(cur - prev);
        prev = cur;
    }
    EXPECT_NEAR(c.dists[4], length, length * 2e-3);
    EXPECT_EQ(c.DistanceAtTime(4.0f), c.dists[4]);
    EXPECT_EQ(c.DistanceAtTime(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(c.DistanceAtTime(2.0f), c.dists[2]);
    for (float t : {0.05f, 0.5f, 1.25f, 2.71f, 3.99f})
        EXPECT_NEAR(c.TimeAtDistance(c.DistanceAtTime(t)), t, 1e-4f) << t;
    for (float d = 0.0f; d < c.dists[4]; d += 1.7f)
        EXPECT_NEAR(c.DistanceAtTime(c.TimeAtDistance(d)), d, 1e-3f) << d;
}

TEST(Curve, HermiteLineHasExactChordDistances)
{
    SCurveFixture fx;
    const SVec4 tan = {3, 4, 0, 0};
    CCurve &c =
        fx.Build(CURVEK_Hermite, false,
                 {SCurveFixture::KeyTan(0, {0, 0, 0, 1}, tan), SCurveFixture::KeyTan(2, {6, 8, 0, 1}, tan)});
    EXPECT_NEAR(c.dists[1], 10.0f, 1e-4f);
    EXPECT_NEAR(c.DistanceAtTime(0.5f), 2.5f, 1e-4f);
    EXPECT_NEAR(c.TimeAtDistance(7.5f), 1.5f, 1e-4f);
}

TEST(Curve, BasisTranslationMovesPositionsNotDistances)
{
    SCurveFixture plain, moved;
    moved.basis.row[3] = {0, 0, 100, 1};
    CCurve &a = plain.Wiggle();
    CCurve &b = moved.Wiggle();
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(a.dists[i], b.dists[i]);
    for (float t : {0.0f, 1.3f, 3.7f}) {
        SVec4 pa, pb;
        a.Evaluate(t, &pa, nullptr, nullptr);
        b.Evaluate(t, &pb, nullptr, nullptr);
        EXPECT_TRUE(VecNear(pb, pa + SVec4{0, 0, 100, 0}, 1e-4f)) << t;
        EXPECT_FLOAT_EQ(a.DistanceAtTime(t), b.DistanceAtTime(t));
    }
}

TEST(Curve, LengthTablesUseTheBasisCopiedWithTheDistances)
{
    SCurveFixture fx;
    fx.basis.row[0] = {2, 0, 0, 0}; // doubles x
    CCurve &c = fx.Build(CURVEK_Hermite, false,
                         {SCurveFixture::KeyTan(0, {0, 0, 0, 1}, {5, 0, 0, 0}),
                          SCurveFixture::KeyTan(2, {10, 0, 0, 1}, {5, 0, 0, 0})});
    EXPECT_NEAR(c.dists[1], 20.0f, 1e-3f);
    // The owner's transform moves on; distances stay with the copy.
    fx.basis = g_xformIdentity;
    EXPECT_NEAR(c.DistanceAtTime(1.0f), 10.0f, 1e-3f);
    SVec4 pos;
    c.Evaluate(1.0f, &pos, nullptr, nullptr);
    EXPECT_TRUE(VecNear(pos, {5, 0, 0, 1}, 1e-4f));
}

TEST(Curve, BoundsHoldTheWholeCurve)
{
    SCurveFixture fx;
    // Tangents bulge sideways between two keys on the x axis.
    CCurve &c = fx.Build(CURVEK_Hermite, false,
                         {SCurveFixture::Key(0, {0, 0, 0, 1}, g_vecZero, {0, 30, 0, 0}),
                          SCurveFixture::Key(1, {10, 0, 0, 1}, {0, -30, 0, 0})});
    SAabb box;
    c.Bounds(box);
    float yMax = 0.0f;
    for (int k = 0; k <= 200; ++k) {
        SVec4 p;
        c.Evaluate(float(k) / 200.0f, &p, nullptr, nullptr);
        yMax = std::fmax(yMax, p.y);
        for (int lane = 0; lane < 3; ++lane) {
            EXPECT_GE((&p.x)[lane], (&box.min.x)[lane] - 1e-4f);
            EXPECT_LE((&p.x)[lane], (&box.max.x)[lane] + 1e-4f);
        }
    }
    EXPECT_GT(yMax, 5.0f);
    EXPECT_GE(box.max.y, yMax);
    EXPECT_FLOAT_EQ(box.min.x, 0.0f);
    EXPECT_FLOAT_EQ(box.max.x, 10.0f);

    CCurve &l = fx.Build(CURVEK_Linear, false,
                         {SCurveFixture::Key(0, {1, 5, -2, 1}), SCurveFixture::Key(1, {-3, 2, 4, 1}),
                          SCurveFixture::Key(2, {0, 9, 0, 1})});
    l.Bounds(box);
    EXPECT_TRUE(VecNear(box.min, {-3, 2, -2, 1}, 0.0f));
    EXPECT_TRUE(VecNear(box.max, {1, 9, 4, 1}, 0.0f));
}

TEST(Curve, SegmentCacheWalksOneSegmentAtATime)
{
    SCurveFixture fx;
    CCurve &c = fx.Wiggle();
    c.iSegCache = 0;
    int iPrev = 0;
    for (float t = 0.25f; t < 4.0f; t += 0.5f) {
        c.Evaluate(t, nullptr, nullptr, nullptr);
        EXPECT_EQ(c.iSegCache, int(t));
        EXPECT_LE(c.iSegCache - iPrev, 1);
        iPrev = c.iSegCache;
    }
    c.Evaluate(1.5f, nullptr, nullptr, nullptr);
    EXPECT_EQ(c.iSegCache, 1);
    float offset, duration;
    EXPECT_EQ(c.SegmentAtTime(4.0f, &offset, &duration), 3);
    EXPECT_FLOAT_EQ(offset, 1.0f);
    EXPECT_FLOAT_EQ(duration, 1.0f);
    float length;
    EXPECT_EQ(c.SegmentAtDistance(c.dists[2] + 0.1f, &offset, &length), 2);
    EXPECT_NEAR(offset, 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(length, c.dists[3] - c.dists[2]);
    // A cache left over from longer keys stays inside these.
    c.iSegCache = 40;
    EXPECT_EQ(c.SegmentAtTime(0.5f, nullptr, nullptr), 0);
}

TEST(Curve, StillKeysGiveNoDirectionRatherThanNaN)
{
    SCurveFixture fx;
    CCurve &h = fx.Build(CURVEK_Hermite, false,
                         {SCurveFixture::Key(0, {0, 0, 0, 1}), SCurveFixture::Key(1, {4, 0, 0, 1})});
    SVec4 dir;
    h.Evaluate(0.0f, nullptr, &dir, nullptr);
    EXPECT_TRUE(VecNear(dir, g_vecZero, 0.0f));
    h.Evaluate(0.5f, nullptr, &dir, nullptr);
    EXPECT_TRUE(VecNear(dir, {1, 0, 0, 0}, 1e-5f));

    // A pause: two keys at one place.
    CCurve &l = fx.Build(CURVEK_Linear, false,
                         {SCurveFixture::Key(0, {1, 1, 1, 1}), SCurveFixture::Key(1, {1, 1, 1, 1})});
    l.Evaluate(0.5f, nullptr, &dir, nullptr);
    EXPECT_TRUE(VecNear(dir, g_vecZero, 0.0f));
    EXPECT_EQ(l.TimeAtDistance(0.0f), 0.0f);
    CCurve &p = fx.Build(CURVEK_Hermite, false,
                         {SCurveFixture::Key(0, {1, 1, 1, 1}), SCurveFixture::Key(1, {1, 1, 1, 1})});
    EXPECT_FALSE(std::isnan(p.TimeAtDistance(0.0f)));
}

TEST(Curve, SingleKeyCurveIsAFixedPoint)
{
    SCurveFixture fx;
    fx.basis.row[3] = {0, 0, 1, 1};
    for (bool fLoop : {false, true}) {
        CCurve &c = fx.Build(CURVEK_Hermite, fLoop, {SCurveFixture::Key(3, {1, 2, 3, 1})});
        SVec4 pos, dir, acc;
        c.Evaluate(10.0f, &pos, &dir, &acc);
        EXPECT_TRUE(VecNear(pos, {1, 2, 4, 1}, 0.0f));
        EXPECT_TRUE(VecNear(dir, g_vecZero, 0.0f));
        EXPECT_EQ(c.ClampTime(-5.0f), 3.0f);
        EXPECT_EQ(c.DistanceAtTime(7.0f), 0.0f);
        EXPECT_EQ(c.TimeAtDistance(7.0f), 3.0f);
        EXPECT_EQ(c.WrapParam(7.0f), 0.0f);
        SAabb box;
        c.Bounds(box);
        EXPECT_TRUE(VecNear(box.min, {1, 2, 4, 1}, 0.0f));
    }
}

TEST(Curve, SetKeysGrowsTheDistanceArrayOnlyWhenNeeded)
{
    SCurveFixture fx;
    fx.aryDist.SetCapacity(1);
    fx.Wiggle();
    EXPECT_EQ(fx.aryDist.m_cAlloc, 5);
    EXPECT_EQ(fx.aryDist.C(), 5);
    const float *pBuffer = fx.aryDist.m_pv;
    fx.Line();
    EXPECT_EQ(fx.aryDist.m_pv, pBuffer);
    EXPECT_EQ(fx.aryDist.C(), 2);
    EXPECT_EQ(fx.curve.pBasis, &fx.basis);
}

TEST(Curve, SetKeyCapacityKeepsTheKeys)
{
    CAry<SCurveKey> ary;
    for (int i = 0; i < 3; ++i)
        ary.Append(SCurveFixture::Key(float(i), {float(i), 0, 0, 1}));
    CCurve::SetKeyCapacity(ary, 10);
    EXPECT_EQ(ary.m_cAlloc, 10);
    ASSERT_EQ(ary.C(), 3);
    EXPECT_EQ(ary[2].time, 2.0f);
    EXPECT_EQ(ary[2].pos.x, 2.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ary.m_pv) % 16, 0u);
}
