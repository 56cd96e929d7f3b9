#include "ne/core/frameclock.h"
#include "ne/damage/damagearbiter.h"
#include "ne/damage/damageinfo.h"
#include "ne/damage/damagerec.h"
#include "ne/math/closest.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/object/xodata.h"
#include "ne/phys/physshape.h"
#include "ne/phys/shockwaveeffect.h"
#include "ne/phys/shockwavemgr.h"
#include "ne/world/worldmgr.h"
#include "tests/ne/phys/physfixture.h"
#include "tests/support/physsetdef.h"
#include "tests/support/worldobjects.h"
#include "tools/physgen/physgen.h"

#include <cmath>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using phystest::VecNear;

namespace {

constexpr uint64_t khashBlunt = 0x5107;
constexpr uint64_t khashSharp = 0x5108;
constexpr int32_t kcidShockwaveEffectData = 967;

// The arbiter with the first three shockwave kinds of weights 1, 1 and 2.
void DefineThreeKinds(CDamageArbiter &arbiter)
{
    ASSERT_TRUE(arbiter.DefineShockwaveStrength(g_ahashShockwaveKind[0], 10, 1, 1, {1}, {100}));
    ASSERT_TRUE(arbiter.DefineShockwaveStrength(g_ahashShockwaveKind[1], 20, 2, 1, {}, {}));
    ASSERT_TRUE(arbiter.DefineShockwaveStrength(g_ahashShockwaveKind[2], 30, 3, 2, {2, 5}, {300, 50}));
}

} // namespace

TEST(DamageArbiterShockwaves, StrengthsAreDefinedInKindOrderWithRisingThresholds)
{
    CDamageArbiter arbiter;
    EXPECT_FALSE(arbiter.DefineShockwaveStrength(g_ahashShockwaveKind[1], 1, 1, 1, {}, {}));
    EXPECT_FALSE(arbiter.DefineShockwaveStrength(g_ahashShockwaveKind[0], 1, 1, 1, {3, 3}, {1, 2}));
    EXPECT_FALSE(arbiter.DefineShockwaveStrength(g_ahashShockwaveKind[0], 1, 1, 1, {3}, {1, 2}));
    EXPECT_FALSE(arbiter.DefineShockwaveStrength(khashBlunt, 1, 1, 1, {}, {}));
    EXPECT_TRUE(arbiter.DefineShockwaveStrength(g_ahashShockwaveKind[0], 1, 1, 1, {3, 4}, {1, 2}));
    EXPECT_TRUE(arbiter.DefineShockwaveStrength(g_ahashShockwaveKind[1], 1, 1, 1, {}, {}));
    EXPECT_EQ(arbiter.m_aryShockwave.size(), 2u);
    EXPECT_EQ(CDamageArbiter::P(), &arbiter);
}

TEST(DamageArbiterShockwaves, ABlastSplitsIntoRingsFromItsKindDownInnermostFirst)
{
    CDamageArbiter arbiter;
    DefineThreeKinds(arbiter);
    std::vector<SShockwaveLevel> alevel;
    ASSERT_TRUE(arbiter.ShockwaveStrengthSplit(400, {khashBlunt, g_ahashShockwaveKind[2]}, alevel));
    ASSERT_EQ(alevel.size(), 3u);
    const float areach[3] = {200, 300, 400};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(alevel[size_t(i)].hashKey, g_ahashShockwaveKind[2 - i]);
        EXPECT_FLOAT_EQ(alevel[size_t(i)].reach, areach[i]);
    }
    EXPECT_EQ(alevel[0].amaterial.size(), 2u);

    // No kind, two kinds, or a kind without a definition.
    alevel.clear();
    EXPECT_FALSE(arbiter.ShockwaveStrengthSplit(400, {khashBlunt}, alevel));
    EXPECT_FALSE(
        arbiter.ShockwaveStrengthSplit(400, {g_ahashShockwaveKind[0], g_ahashShockwaveKind[1]}, alevel));
    EXPECT_FALSE(arbiter.ShockwaveStrengthSplit(400, {g_ahashShockwaveKind[3]}, alevel));
    EXPECT_TRUE(alevel.empty());

    std::vector<uint64_t> ahash;
    ASSERT_TRUE(CDamageArbiter::ShockwaveTagsRaise({g_ahashShockwaveKind[2], khashBlunt},
                                                   g_ahashShockwaveKind[1], ahash));
    EXPECT_EQ(ahash, (std::vector<uint64_t>{khashBlunt, g_ahashShockwaveKind[0], g_ahashShockwaveKind[1]}));
    EXPECT_FALSE(CDamageArbiter::ShockwaveTagsRaise({khashBlunt}, g_ahashShockwaveKind[1], ahash));
}

TEST(DamageArbiterShockwaves, KindsOfNoWeightArePassedOverUnlessAllWeighNothing)
{
    CDamageArbiter arbiter;
    ASSERT_TRUE(arbiter.DefineShockwaveStrength(g_ahashShockwaveKind[0], 1, 1, 1, {}, {}));
    ASSERT_TRUE(arbiter.DefineShockwaveStrength(g_ahashShockwaveKind[1], 1, 1, 0, {}, {}));
    std::vector<SShockwaveLevel> alevel;
    ASSERT_TRUE(arbiter.ShockwaveStrengthSplit(100, {g_ahashShockwaveKind[1]}, alevel));
    ASSERT_EQ(alevel.size(), 1u);
    EXPECT_EQ(alevel[0].hashKey, g_ahashShockwaveKind[0]);
    EXPECT_FLOAT_EQ(alevel[0].reach, 100);

    CDamageArbiter arbiterFlat;
    ASSERT_TRUE(arbiterFlat.DefineShockwaveStrength(g_ahashShockwaveKind[0], 1, 1, 0, {}, {}));
    ASSERT_TRUE(arbiterFlat.DefineShockwaveStrength(g_ahashShockwaveKind[1], 1, 1, 0, {}, {}));
    alevel.clear();
    ASSERT_TRUE(arbiterFlat.ShockwaveStrengthSplit(100, {g_ahashShockwaveKind[1]}, alevel));
    ASSERT_EQ(alevel.size(), 2u);
    EXPECT_FLOAT_EQ(alevel[0].reach, 100);
    EXPECT_FLOAT_EQ(alevel[1].reach, 100);
}

TEST(DamageDescription, SettersKeepTheirGates)
{
    SDamageInfo info;
    info.Init();
    info.ImpactSet(g_vecOrigin, g_vecXAxis, {0, 0, 0.9999f, 0}); // |n|^2 = 0.9998: refused
    EXPECT_FALSE(info.m_flags & FDI_Impact);
    info.ImpactSet(g_vecOrigin, g_vecXAxis, {0, 0, 0.99998f, 0});
    EXPECT_TRUE(info.m_flags & FDI_Impact);
    info.TargetSet(nullptr, nullptr);
    EXPECT_FALSE(info.m_flags & FDI_Target);

    // With no arbiter every tag is taken; with one, only supported tags.
    info.TagsSet({khashBlunt});
    EXPECT_EQ(info.ahashTag, std::vector<uint64_t>{khashBlunt});
    {
        CDamageArbiter arbiter;
        arbiter.m_arySupportedDamageTag = {khashBlunt};
        info.TagsSet({khashBlunt, khashSharp});
        EXPECT_EQ(info.ahashTag, std::vector<uint64_t>{khashBlunt});
    }

    info.DamageHitPointsSet(12);
    EXPECT_EQ(info.m_damageHitPoints, 12);
}

TEST(ClosestPointOnTriangle, ProjectsInsideAndClampsOntoTheFirstEdgeOutside)
{
    const SVec4 a = {0, 0, 0, 1}, b = {4, 0, 0, 1}, c = {0, 4, 0, 1};
    struct SCase
    {
        SVec4 p;
        SVec4 expected;
    };
    const SCase acase[] = {
        {{1, 1, 5, 1}, {1, 1, 0, 1}},  // over the face
        {{2, -3, 1, 1}, {2, 0, 0, 1}}, // beyond a->b
        {{3, 3, 0, 1}, {2, 2, 0, 1}},  // beyond b->c
        {{-2, 1, 0, 1}, {0, 1, 0, 1}}, // beyond c->a
        {{6, -1, 0, 1}, {4, 0, 0, 1}}, // beyond the corner b
    };
    for (const SCase &cs : acase) {
        float dist = -1;
        const SVec4 q = ClosestPointOnTriangle(cs.p, a, b, c, &dist);
        EXPECT_TRUE(VecNear(q, cs.expected, 1e-4f));
        EXPECT_NEAR(dist, Length(WithW(cs.p - cs.expected, 0)), 1e-4f);
    }
    // A degenerate triangle: the nearest edge point.
    const SVec4 q = ClosestPointOnTriangle({2, 1, 0, 1}, a, b, {8, 0, 0, 1}, nullptr);
    EXPECT_TRUE(VecNear(q, {2, 0, 0, 1}, 1e-4f));
}

namespace {

// A world with a damage arbiter (kinds 0..2), the game clock at tick 1000, and solid objects whose
// bodies are listed in the query world, each its own controller.
struct SShockwaveFixture : SWorldObjectsFixture
{
    SShockwaveFixture()
    {
        DefineThreeKinds(m_arbiter);
        m_arbiter.m_arySupportedDamageTag = {khashBlunt, g_ahashShockwaveKind[0], g_ahashShockwaveKind[1],
                                             g_ahashShockwaveKind[2]};
        m_clkSaved = Clock();
        Clock().m_tick = 1000;
        g_worldmgr.m_damagequeue.Clear();
    }
    ~SShockwaveFixture() override
    {
        g_worldmgr.m_shockwavemgr.Clear();
        g_worldmgr.m_damagequeue.Clear();
        for (SBody &body : m_abody)
            body.pso->m_physSet.m_precord = nullptr;
        // The bodies' shapes point into their definitions, which go with the fixture.
        DestroyAll();
        g_worldmgr.m_xp.RefitTree();
        Clock() = m_clkSaved;
    }
    static STickClock &Clock() { return g_frameclock.m_aclk[CLOCKK_Game]; }

    struct SBody
    {
        CSo *pso;
        SPhysSetDefBuilder def;
        CPhysRecord record;
        bool fGone = false; // removed from the world; no longer sampled

        SPhysShape &Shape() { return pso->m_physSet.m_ashape[0]; }
    };

    // A solid object at the origin with one collidable shape made by the generator, in the query
    // world from the next refit on.
    CSo *PBody(const std::function<void(SPhysGenShape &)> &make)
    {
        SBody &body = m_abody.emplace_back();
        SPhysGenShape &gen = body.def.aryShape.emplace_back();
        make(gen);
        gen.data.grfCategory = 1;
        gen.data.key = 0x1234;
        gen.data.iDamagePart = 0;
        body.pso = PSpawnBody(body.def.PBuild(), g_vecOrigin);
        body.record.m_psoOwner = body.pso;
        body.pso->m_physSet.m_precord = &body.record;
        g_worldmgr.m_xp.RefitTree();
        return body.pso;
    }
    CSo *PSphereBody(const SVec4 &centre, float radius)
    {
        return PBody([&](SPhysGenShape &gen) { PhysGenSphere(centre, radius, gen); });
    }

    static SShockwaveParams Params(float radius, uint64_t hashKind)
    {
        SShockwaveParams params;
        params.radius = radius;
        params.ahashTag = {khashBlunt, hashKind};
        return params;
    }

    std::vector<SShockwaveHit> Sample(const SVec4 &centre, float radius,
                                      const SPhysShapeData *penvelope = nullptr, bool fClip = false)
    {
        CShockwaveManager::SShockwave shock{};
        shock.centre = centre;
        shock.params.radius = radius;
        shock.params.fClipToEnvelope = fClip;
        shock.penvelope = penvelope;
        shock.matSource = g_xformIdentity;
        std::vector<const SPhysShape *> apshape;
        for (SBody &body : m_abody) {
            if (!body.fGone)
                apshape.push_back(&body.Shape());
        }
        std::vector<SShockwaveHit> ahit;
        g_worldmgr.m_shockwavemgr.SampleSurfaces(shock, apshape, ahit);
        return ahit;
    }

    CDamageArbiter m_arbiter;
    STickClock m_clkSaved{};
    std::deque<SBody> m_abody; // stable addresses
};

} // namespace

TEST_F(SShockwaveFixture, SamplesLieOnTheFacesTowardTheBlastAndShareTheBodysWeight)
{
    PSphereBody({0, 0, 0, 1}, 10);
    const std::vector<SShockwaveHit> ahit = Sample({30, 0, 0, 1}, 100);
    ASSERT_GE(ahit.size(), 1u);
    ASSERT_LE(ahit.size(), 4u);
    float weight = 0;
    for (const SShockwaveHit &hit : ahit) {
        EXPECT_LE(Length(WithW(hit.posSample, 0)), 10.001f);
        EXPECT_GT(hit.posSample.x, 0.0f);
        EXPECT_TRUE(VecNear(hit.origin, {30, 0, 0, 1}, 1e-4f));
        EXPECT_TRUE(VecNear(hit.posAdjusted, hit.posSample, 0));
        weight += hit.weight;
    }
    EXPECT_NEAR(weight, 1.0f, 1e-5f);
    // The same geometry gives the same samples.
    const std::vector<SShockwaveHit> ahitAgain = Sample({30, 0, 0, 1}, 100);
    ASSERT_EQ(ahitAgain.size(), ahit.size());
    EXPECT_TRUE(VecNear(ahitAgain[0].posSample, ahit[0].posSample, 0));
}

TEST_F(SShockwaveFixture, ABlastInsideAShapeStartsJustOutsideIt)
{
    // Inside a sphere: the unit direction raised by 0.1 on every axis, in the sphere's frame.
    PSphereBody({0, 0, 0, 1}, 10);
    std::vector<SShockwaveHit> ahit = Sample({2, 0, 0, 1}, 100);
    ASSERT_FALSE(ahit.empty());
    EXPECT_TRUE(VecNear(ahit[0].origin, {11, 1, 1, 1}, 1e-3f));

    // Inside a wall: 25 units in front of its nearest face, and only that face is sampled.
    m_abody.back().pso->RequestRemove();
    m_abody.back().fGone = true;
    PBody([](SPhysGenShape &gen) { PhysGenBox({-50, -50, -5, 1}, {50, 50, 5, 1}, gen); });
    ahit = Sample({0, 0, 3, 1}, 100);
    ASSERT_FALSE(ahit.empty());
    for (const SShockwaveHit &hit : ahit) {
        EXPECT_TRUE(VecNear(hit.origin, {0, 0, 30, 1}, 1e-3f));
        EXPECT_NEAR(hit.posSample.z, 5.0f, 1e-3f);
    }
}

TEST_F(SShockwaveFixture, SamplesBeyondTheReachArePulledIntoTheSphere)
{
    PSphereBody({0, 0, 0, 1}, 40);
    for (const SShockwaveHit &hit : Sample({60, 0, 0, 1}, 30))
        EXPECT_LE(Length(WithW(hit.posSample - SVec4{60, 0, 0, 1}, 0)), 30.001f);
}

TEST(ShockwaveHitWeights, EveryHitFromTheStartSharesOneWeight)
{
    std::vector<SShockwaveHit> ahit(5);
    for (SShockwaveHit &hit : ahit)
        hit.weight = 7;
    CShockwaveManager::SetHitWeights(ahit, 2);
    EXPECT_EQ(ahit[1].weight, 7);
    for (size_t i = 2; i < 5; ++i)
        EXPECT_FLOAT_EQ(ahit[i].weight, 1.0f / 3.0f);
    CShockwaveManager::SetHitWeights(ahit, 5); // nothing from the end
}

TEST_F(SShockwaveFixture, AShapeBetweenTheBlastAndASampleBlocksItOrTakesItOver)
{
    CSo *psoTarget = PSphereBody({0, 0, 0, 1}, 5);
    PBody([](SPhysGenShape &gen) { PhysGenBox({14, -50, -50, 1}, {16, 50, 50, 1}, gen); });
    SBody &wall = m_abody.back();
    struct SCase
    {
        bool fSameBody;
    };
    for (const SCase &cs : {SCase{false}, SCase{true}}) {
        wall.record.m_psoOwner = cs.fSameBody ? psoTarget : wall.pso;
        std::vector<SShockwaveHit> ahit = Sample({30, 0, 0, 1}, 100);
        CShockwaveManager::SShockwave shock{};
        std::vector<const SPhysShape *> apshape = {&m_abody[0].Shape(), &wall.Shape()};
        const size_t cTarget = size_t(std::count_if(
            ahit.begin(), ahit.end(), [&](const SShockwaveHit &hit) { return hit.psoOwner == psoTarget; }));
        ASSERT_GT(cTarget, 0u);
        const size_t cBefore = ahit.size();
        g_worldmgr.m_shockwavemgr.OccludeHits(shock, apshape, ahit);
        for (const SShockwaveHit &hit : ahit)
            EXPECT_NE(hit.pshape, &m_abody[0].Shape()) << cs.fSameBody;
        if (cs.fSameBody) {
            EXPECT_EQ(ahit.size(), cBefore);
            for (const SShockwaveHit &hit : ahit)
                EXPECT_NEAR(hit.posAdjusted.x, 16.0f, 1e-3f);
        } else {
            EXPECT_EQ(ahit.size(), cBefore - cTarget);
        }
    }
}

TEST_F(SShockwaveFixture, AShockwaveEndsOneTickAfterItStartsPlusTheFrontsTravel)
{
    struct SCase
    {
        float radius;
        int32_t tickEnd;
    };
    for (const SCase &cs : {SCase{150, 1001}, SCase{600, 1073}, SCase{1000, 1145}, SCase{5000, 1145}}) {
        g_worldmgr.m_shockwavemgr.AddShockwave(
            nullptr, g_vecOrigin, Params(cs.radius, g_ahashShockwaveKind[0]), nullptr, g_xformIdentity);
        EXPECT_EQ(g_worldmgr.m_shockwavemgr.m_pshockTail->tickEnd, cs.tickEnd) << cs.radius;
    }
    Clock().m_tick = 1144;
    g_worldmgr.m_shockwavemgr.Update();
    EXPECT_EQ(g_worldmgr.m_shockwavemgr.CShockwaves(), 2);
    Clock().m_tick = 1145;
    g_worldmgr.m_shockwavemgr.Update();
    EXPECT_EQ(g_worldmgr.m_shockwavemgr.CShockwaves(), 0);
}

TEST_F(SShockwaveFixture, AFiredEffectDamagesTheBodyItReachesAndUnspawnsAtItsEnd)
{
    CSo *psoTarget = PSphereBody({0, 0, 0, 1}, 10);
    auto *peffect = static_cast<CShockwaveEffect *>(PSpawn(kcidShockwaveEffectData, 0x5e));
    m_aploTop.pop_back(); // the shockwave unspawns it
    ASSERT_EQ(peffect->ClassId(), kcidShockwaveEffect);
    peffect->SetPosWorld({30, 0, 0, 1});
    peffect->m_params = Params(150, g_ahashShockwaveKind[2]);
    CBasic *pwatch = nullptr;
    TakeObjectRef(&pwatch, peffect);

    peffect->Fire();
    EXPECT_EQ(peffect->m_tickLastFired, 1000);
    ASSERT_EQ(g_worldmgr.m_shockwavemgr.CEffects(), 1);
    g_worldmgr.m_shockwavemgr.Update();
    EXPECT_EQ(g_worldmgr.m_shockwavemgr.CEffects(), 0);
    ASSERT_EQ(g_worldmgr.m_damagequeue.m_aryRec.C(), 1);
    const SDamageInfo &info = g_worldmgr.m_damagequeue.m_aryRec[0]->m_info;
    EXPECT_EQ(info.PTarget(), psoTarget);
    EXPECT_EQ(info.PSource(), peffect);
    EXPECT_EQ(info.ahashTag, (std::vector<uint64_t>{khashBlunt, g_ahashShockwaveKind[0],
                                                    g_ahashShockwaveKind[1], g_ahashShockwaveKind[2]}));
    EXPECT_EQ(info.m_damageHitPoints, 30);
    EXPECT_EQ(info.m_damageBlockPoints, 3);
    ASSERT_TRUE(info.m_flags & FDI_Impact);
    EXPECT_GT(info.m_normalImpact.x, 0.9f); // back toward the blast
    EXPECT_NEAR(Length(info.m_vImpact), 300.0f, 1e-2f);
    EXPECT_FALSE(info.m_flags & FDI_Throw);
    EXPECT_NE(pwatch, nullptr);

    Clock().m_tick = 1001;
    g_worldmgr.m_shockwavemgr.Update();
    EXPECT_EQ(g_worldmgr.m_shockwavemgr.CShockwaves(), 0);
    EXPECT_EQ(pwatch, nullptr);
}

TEST_F(SShockwaveFixture, AnEffectOnItsOwnersControllerSparesItUnlessItMayDamageTheOwner)
{
    CSo *psoOwner = PSphereBody({0, 0, 0, 1}, 10);
    for (const bool fCanDamageOwner : {false, true}) {
        auto *peffect = static_cast<CShockwaveEffect *>(PSpawn(kcidShockwaveEffectData, 0x5e, psoOwner));
        peffect->SetOwner(psoOwner);
        peffect->m_fCanDamageOwner = fCanDamageOwner;
        peffect->m_params = Params(150, g_ahashShockwaveKind[0]);
        peffect->m_params.fUnspawnSource = false;
        EXPECT_EQ(peffect->PParent(), psoOwner);
        g_worldmgr.m_shockwavemgr.ApplyShockwave(peffect);
        const SShockwaveParams &params = g_worldmgr.m_shockwavemgr.m_pshockTail->params;
        EXPECT_EQ(params.cIgnore, fCanDamageOwner ? 0 : 2);
        EXPECT_EQ(params.FIgnores(psoOwner), !fCanDamageOwner);
        EXPECT_EQ(g_worldmgr.m_shockwavemgr.CEffects(), fCanDamageOwner ? 1 : 0);
        g_worldmgr.m_shockwavemgr.Clear();
        CLo::Destroy(peffect);
    }
}

TEST_F(SShockwaveFixture, WithoutAnArbiterNothingIsDamagedButTheShockwaveStillRunsItsCourse)
{
    PSphereBody({0, 0, 0, 1}, 10);
    auto arbiter = std::make_unique<CDamageArbiter>();
    arbiter.reset(); // the fixture's arbiter is replaced and then gone
    g_worldmgr.m_shockwavemgr.AddShockwave(nullptr, {30, 0, 0, 1}, Params(150, g_ahashShockwaveKind[0]),
                                           nullptr, g_xformIdentity);
    EXPECT_EQ(g_worldmgr.m_shockwavemgr.CEffects(), 0);
    EXPECT_EQ(g_worldmgr.m_shockwavemgr.CShockwaves(), 1);
}

TEST_F(SShockwaveFixture, AnEnvelopeLeavesOutShapesOutsideItAndCanClipThoseAcrossIt)
{
    SPhysGenShape envelope;
    PhysGenBox({-20, -20, -20, 1}, {20, 20, 20, 1}, envelope);
    CSo *psoInside = PSphereBody({0, 0, 0, 1}, 5);
    PSphereBody({60, 0, 0, 1}, 5);
    CSo *psoAcross = PSphereBody({0, 21, 0, 1}, 5);
    for (const bool fClip : {false, true}) {
        int cInside = 0, cAcrossBeyond = 0;
        for (const SShockwaveHit &hit : Sample({0, 30, 0, 1}, 200, &envelope.data, fClip)) {
            EXPECT_NE(hit.psoOwner, m_abody[1].pso);
            cInside += hit.psoOwner == psoInside;
            cAcrossBeyond += hit.psoOwner == psoAcross && hit.posSample.y > 20.001f;
        }
        EXPECT_GT(cInside, 0);
        EXPECT_EQ(cAcrossBeyond > 0, !fClip) << "clipped: " << fClip;
    }
}
