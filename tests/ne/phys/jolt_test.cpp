#include "ne/core/frameclock.h"
#include "ne/math/xform.h"
#include "ne/object/lo.h"
#include "ne/object/so.h"
#include "ne/phys/jolt.h"
#include "ne/phys/joltmanager.h"
#include "ne/phys/joltobject.h"
#include "ne/world/worldmgr.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr float kflFar = 3.4028235e38f;

// Sets the game clock for a test and empties the world's jolts before and after.
class JoltTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_clkSaved = Clock();
        Clock().m_tick = 0;
        Clock().m_dt = 0.0f;
        CJoltObject::StopAllJolts();
    }
    void TearDown() override
    {
        CJoltObject::StopAllJolts();
        Clock() = m_clkSaved;
    }
    static STickClock &Clock() { return g_frameclock.m_aclk[CLOCKK_Game]; }
    static void SetSeconds(float s) { Clock().m_tick = int32_t(std::lround(s * TICKS_PER_SECOND)); }
    static CJolt *PJolt(int32_t id)
    {
        for (CJolt *pjolt = g_worldmgr.m_joltmanager.m_pjoltHead; pjolt; pjolt = pjolt->m_pjoltNext)
            if (pjolt->m_id == id)
                return pjolt;
        return nullptr;
    }
    // The shake at a camera at pos facing +x.
    static SXform Shake(const SVec4 &pos = {0, 0, 0, 1})
    {
        SXform matCamera = g_xformIdentity;
        matCamera.row[3] = WithW(pos, 1.0f);
        SXform xform;
        CJoltObject::EvalCameraJolts(matCamera, &xform);
        return xform;
    }
    // A custom-local jolt: its translation is its strength, scaled by envelope and falloff.
    static int32_t AddCustomLocal(const SVec4 &pos, float strength, float reachA, float reachB,
                                  float dtDuration = 1.0f, uint8_t grf = 0, CXo *pxo = nullptr)
    {
        return CJoltObject::AddJoltOnObject(JOLTK_CustomLocal, grf, pxo, pos, dtDuration, strength, 0, 0, 0,
                                            reachA, reachB, -1, -1);
    }

    STickClock m_clkSaved = {};
};

TEST_F(JoltTest, IdsCountUpAcrossBothAddsAndStopByIdFadesOnlyThatJolt)
{
    const float t[] = {0.0f, 1.0f};
    const float v[] = {1.0f, 1.0f};
    const int32_t id1 = AddCustomLocal({}, 1.0f, 0.0f, kflFar, 10.0f);
    const int32_t id2 =
        CJoltObject::AddEnvelopeJolt(JOLTK_CustomLocal, {}, {}, 10.0f, t, 2, v, 2, nullptr, 0, nullptr, 0);
    EXPECT_EQ(id2, id1 + 1);

    SetSeconds(1.0f);
    CJoltObject::StopJoltById(-1);
    CJoltObject::StopJoltById(id2 + 100);
    CJoltObject::StopJoltById(id2);
    EXPECT_NEAR(PJolt(id2)->EvalEnvelope(), 1.0f, 1e-5f); // fading starts from where it is
    SetSeconds(1.1f);
    EXPECT_NEAR(PJolt(id2)->EvalEnvelope(), 0.5f, 1e-3f);
    EXPECT_EQ(PJolt(id1)->m_cKey, 3); // the other jolt keeps its envelope
    SetSeconds(1.2f);
    Shake();
    EXPECT_EQ(PJolt(id2), nullptr);
    EXPECT_NE(PJolt(id1), nullptr);
}

TEST_F(JoltTest, ContinuousJoltHoldsFullStrengthUntilStoppedThenFadesOverAFifthOfASecond)
{
    const int32_t id = AddCustomLocal({}, 1.0f, 0.0f, kflFar, 0.0f, kgrfJoltContinuous);
    SetSeconds(0.1f);
    EXPECT_NEAR(PJolt(id)->EvalEnvelope(), 0.5f, 1e-3f);
    for (float s : {0.2f, 5.0f, 60.0f}) {
        SetSeconds(s);
        EXPECT_NEAR(PJolt(id)->EvalEnvelope(), 1.0f, 1e-5f) << s;
        EXPECT_NEAR(Shake().row[3].x, 1.0f, 1e-4f) << s;
    }
    CJoltObject::StopJoltById(id);
    EXPECT_FALSE(PJolt(id)->FContinuous());
    SetSeconds(60.1f);
    EXPECT_NEAR(Shake().row[3].x, 0.5f, 1e-3f);
    SetSeconds(60.19f);
    Shake();
    EXPECT_NE(PJolt(id), nullptr);
    SetSeconds(60.2f);
    Shake();
    EXPECT_EQ(PJolt(id), nullptr);
}

TEST_F(JoltTest, TimedJoltRisesFallsAndExpiresOnlyWhenACameraIsEvaluated)
{
    const int32_t id = AddCustomLocal({}, 2.0f, 0.0f, kflFar, 1.0f);
    struct
    {
        float s, value;
    } const acase[] = {{0.0f, 0.0f}, {0.05f, 1.0f}, {0.525f, 0.5f}, {1.0f, 0.0f}};
    for (const auto &c : acase) {
        SetSeconds(c.s);
        EXPECT_NEAR(PJolt(id)->EvalEnvelope(), c.value, 1e-3f) << c.s;
    }
    SetSeconds(5.0f);
    EXPECT_NE(PJolt(id), nullptr); // nothing expires without a camera
    const SXform xform = Shake();
    EXPECT_EQ(PJolt(id), nullptr);
    EXPECT_FLOAT_EQ(xform.row[3].x, 0.0f);
}

TEST_F(JoltTest, FalloffFollowsDistanceAndADegenerateReachIsAllOrNothing)
{
    struct
    {
        float reachA, reachB, dist, weight;
    } const acase[] = {
        {100, 300, 50, 1.0f},            // inside near
        {300, 100, 200, 0.5f},           // reach given far first: sorted; midpoint of the smooth step
        {100, 300, 150, 0.84375f},       // x = 0.25
        {100, 300, 300, 0.0f},           // at far
        {100, 100, 50, 1.0f},            // degenerate: full below near
        {100, 100.00005f, 100, 1.0f},    // ... and at near
        {100, 100.00005f, 100.5f, 0.0f}, // ... none beyond
    };
    for (const auto &c : acase) {
        CJoltObject::StopAllJolts();
        SetSeconds(0.0f);
        AddCustomLocal({c.dist, 0, 0, 1}, 1.0f, c.reachA, c.reachB, 0.0f, kgrfJoltContinuous);
        SetSeconds(1.0f);
        EXPECT_NEAR(Shake().row[3].y, c.weight, 1e-4f) << c.reachA << " " << c.reachB << " " << c.dist;
    }
}

TEST_F(JoltTest, EnvelopeKeysFollowTheGivenArraysUpToTheShortest)
{
    const float t[] = {0.0f, 0.5f, 1.0f};
    const float v[] = {0.25f, 0.75f};
    const float slopeIn[] = {4.0f};
    const int32_t id = CJoltObject::AddEnvelopeJolt(JOLTK_CustomLocal, {1, 0, 0, 0}, {}, 2.0f, t, 3, v, 2,
                                                    slopeIn, 1, nullptr, 0);
    const CJolt &jolt = *PJolt(id);
    ASSERT_EQ(jolt.m_cKey, 2);
    EXPECT_FLOAT_EQ(jolt.m_akey[1].t, 1.0f); // duration x time
    EXPECT_EQ(jolt.m_akey[0].keyk, 3);
    EXPECT_FLOAT_EQ(jolt.m_akey[0].slopeOut, 4.0f); // no out-slopes: the in-slope serves both
    EXPECT_EQ(jolt.m_akey[1].keyk, 0);
    EXPECT_FLOAT_EQ(jolt.m_akey[1].slopeIn, 0.0f);

    const float t1[] = {0.3f};
    const float v1[] = {0.6f};
    const int32_t idOne =
        CJoltObject::AddEnvelopeJolt(JOLTK_CustomLocal, {}, {}, 1.0f, t1, 1, v1, 1, nullptr, 0, nullptr, 0);
    for (float s : {0.0f, 0.3f, 100.0f}) {
        SetSeconds(s);
        EXPECT_FLOAT_EQ(PJolt(idOne)->EvalEnvelope(), 0.6f) << s;
    }
}

TEST_F(JoltTest, EnvelopeWithoutKeysRisesSteeplyWithinTheFirstTenthAtMost)
{
    Clock().m_dt = 1.0f / 60.0f;
    const int32_t id = CJoltObject::AddEnvelopeJolt(JOLTK_CustomLocal, {}, {}, 0.3f, nullptr, 0, nullptr, 0,
                                                    nullptr, 0, nullptr, 0);
    const CJolt &jolt = *PJolt(id);
    ASSERT_EQ(jolt.m_cKey, 3);
    EXPECT_FLOAT_EQ(jolt.m_akey[0].t, -1.0f / 60.0f);
    EXPECT_FLOAT_EQ(jolt.m_akey[0].slopeOut, 2.0f / 0.03f);
    EXPECT_NEAR(jolt.m_akey[1].t, 0.03f - 1.0f / 60.0f, 1e-6f);
    EXPECT_FLOAT_EQ(jolt.m_akey[2].t, 0.3f);
}

TEST_F(JoltTest, OscillatorsDealTwoPerMovingAxisAndAnImpulsePushesAlongOneAxis)
{
    struct
    {
        int32_t joltk;
        float strength, rotZ, rotY, rotX;
        int cOsc;
        uint32_t grfFirst, grfLast;
    } const acase[] = {
        {JOLTK_Harmonic, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0},
        {JOLTK_Harmonic, 0.0f, 0.0f, 0.0f, 0.0003f, 0, 0, 0}, // x 0.3 falls below 1e-4
        {JOLTK_Harmonic, 1.0f, 0.0f, 0.0f, 0.0f, 6, 0x1, 0x4},
        {JOLTK_Harmonic, 0.0f, 1.0f, 0.0f, 1.0f, 4, 0x10, 0x40},
        {JOLTK_Impulse, 1.0f, 0.0f, 1.0f, 0.0f, 4, 0x1, 0x20},
        {JOLTK_Random, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0, 0},
    };
    for (const auto &c : acase) {
        const int32_t id = CJoltObject::AddJoltOnObject(c.joltk, 0, nullptr, {}, 1.0f, c.strength, c.rotZ,
                                                        c.rotY, c.rotX, 0.0f, kflFar, 10.0f, 20.0f);
        const CJolt &jolt = *PJolt(id);
        ASSERT_EQ(jolt.m_cOsc, c.cOsc) << c.joltk;
        for (int i = 0; i < jolt.m_cOsc; ++i) {
            EXPECT_GE(jolt.m_aosc[i].omega, 10.0f);
            EXPECT_LT(jolt.m_aosc[i].omega, 20.0f);
            EXPECT_GE(jolt.m_aosc[i].amplitude, 0.1f);
            EXPECT_LT(jolt.m_aosc[i].amplitude, 0.5f);
            EXPECT_EQ(jolt.m_aosc[i].grfAxis, jolt.m_aosc[i ^ 1].grfAxis); // in pairs
        }
        if (c.cOsc) {
            EXPECT_EQ(jolt.m_aosc[0].grfAxis, c.grfFirst);
            EXPECT_EQ(jolt.m_aosc[c.cOsc - 1].grfAxis, c.grfLast);
        }
    }
}

TEST_F(JoltTest, HarmonicWithoutAmplitudeGivesNoMotionAndRandomRefreshesOncePerEvaluation)
{
    AddCustomLocal({}, 0.0f, 0.0f, kflFar); // keeps a jolt in the list
    CJoltObject::AddJoltOnObject(JOLTK_Harmonic, 0, nullptr, {}, 1.0f, 0.0f, 0, 0, 0, 0.0f, kflFar, -1, -1);
    SetSeconds(0.5f);
    const SXform xform = Shake();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_FLOAT_EQ((&xform.row[i].x)[j], i == j ? 1.0f : 0.0f);

    const int32_t idRand = CJoltObject::AddJoltOnObject(JOLTK_Random, 0, nullptr, {}, 100.0f, 1.0f, 0, 0, 0,
                                                        0.0f, kflFar, -1, -1);
    CJolt &jolt = *PJolt(idRand);
    SetSeconds(3.5f); // a long gap: one refresh
    SVec4 vecTrans, vecRot;
    jolt.EvalMotion(g_xformIdentity, &vecTrans, &vecRot);
    EXPECT_EQ(jolt.m_tickNoise, Clock().m_tick);
    const SVec4 next = jolt.m_vecNoiseTransNext;
    EXPECT_EQ(jolt.m_vecNoiseTransPrev.x, 0.0f); // the first refresh moves from zero
    jolt.EvalMotion(g_xformIdentity, &vecTrans, &vecRot);
    EXPECT_EQ(jolt.m_vecNoiseTransNext.x, next.x); // no time passed: no second draw
    for (float lane : {next.x, next.y, next.z}) {
        EXPECT_GE(lane, -0.5f);
        EXPECT_LT(lane, 0.5f);
    }
    EXPECT_EQ(next.z, next.w);
}

TEST_F(JoltTest, RotationPivotsTwoHundredUnitsBelowTheCamera)
{
    const float t[] = {1.0f}; // one key: the value holds until the key's time
    const float v[] = {1.0f};
    CJoltObject::AddEnvelopeJolt(JOLTK_CustomLocal, {}, {0.1f, 0, 0, 0}, 1.0f, t, 1, v, 1, nullptr, 0,
                                 nullptr, 0);
    const SXform xform = Shake();
    // A roll about x by 0.1: the up row tips, and the camera moves so the point (0, 0, -200) stays.
    const SVec4 pivot = SXform::TransformPoint({0, 0, -200, 1}, xform);
    EXPECT_NEAR(pivot.x, 0.0f, 1e-3f);
    EXPECT_NEAR(pivot.y, 0.0f, 1e-3f);
    EXPECT_NEAR(pivot.z, -200.0f, 1e-3f);
    EXPECT_GT(std::fabs(xform.row[3].y), 1.0f);
}

TEST_F(JoltTest, ImpulseAndCustomWorldTurnWorldDirectionsIntoCameraSpace)
{
    const float t[] = {1.0f}; // one key: the value holds until the key's time
    const float v[] = {1.0f};
    CJoltObject::AddEnvelopeJolt(JOLTK_CustomWorld, {0, 0, 3, 0}, {}, 1.0f, t, 1, v, 1, nullptr, 0, nullptr,
                                 0);
    SXform matCamera;
    SXform::FromAxisAngle(matCamera, g_vecYAxis, 1.5707964f); // pitched: world up is camera x or -x
    SXform xform;
    CJoltObject::EvalCameraJolts(matCamera, &xform);
    const SVec4 expected = SXform::TransformDir({0, 0, 3, 0}, [&] {
        SXform inv;
        SXform::Inverse(inv, matCamera);
        return inv;
    }());
    EXPECT_NEAR(xform.row[3].x, expected.x, 1e-4f);
    EXPECT_NEAR(xform.row[3].z, expected.z, 1e-4f);
    EXPECT_NEAR(std::fabs(xform.row[3].x), 3.0f, 1e-4f);
}

TEST_F(JoltTest, AttachedJoltFollowsItsTargetAndEndsWhenTheTargetGoes)
{
    auto pxo = std::make_unique<CXo>();
    pxo->SetPosWorld({1000, 0, 0, 0});
    const int32_t id =
        AddCustomLocal({0, 0, 0, 1}, 1.0f, 100.0f, 100.0f, 0.0f, kgrfJoltContinuous, pxo.get());
    SetSeconds(1.0f);
    EXPECT_NEAR(Shake({1000, 0, 50, 1}).row[3].x, 1.0f, 1e-4f); // near the object
    EXPECT_NEAR(Shake({0, 0, 0, 1}).row[3].x, 0.0f, 1e-4f);     // far from it

    pxo.reset();
    EXPECT_EQ(PJolt(id)->m_pxoTarget, nullptr);
    Shake();
    EXPECT_EQ(PJolt(id), nullptr);
}

TEST_F(JoltTest, ContinuousJoltOnADestroyingTargetIsHeardOnceMoreThenFades)
{
    CXo xo;
    const int32_t id = AddCustomLocal({}, 1.0f, 0.0f, kflFar, 0.0f, kgrfJoltContinuous, &xo);
    SetSeconds(1.0f);
    xo.m_bFlags |= kfLoDestroying;
    EXPECT_NEAR(Shake().row[3].x, 1.0f, 1e-4f);
    EXPECT_FALSE(PJolt(id)->FContinuous());
    SetSeconds(1.2f);
    Shake();
    EXPECT_EQ(PJolt(id), nullptr);
    xo.m_bFlags &= ~kfLoDestroying;
}

TEST_F(JoltTest, AJoltRemovedDuringAWalkMovesTheWalkOn)
{
    // The middle jolt expires as the walk reaches it: the walk must still reach the third.
    AddCustomLocal({}, 1.0f, 0.0f, kflFar, 0.0f, kgrfJoltContinuous);
    AddCustomLocal({}, 1.0f, 0.0f, kflFar, 0.5f);
    AddCustomLocal({}, 1.0f, 0.0f, kflFar, 0.0f, kgrfJoltContinuous);
    SetSeconds(1.0f);
    EXPECT_NEAR(Shake().row[3].x, 2.0f, 1e-3f);
    EXPECT_EQ(g_worldmgr.m_joltmanager.CJolts(), 2);
}

} // namespace
