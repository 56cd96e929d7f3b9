#include "ne/anim/animset.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/phys/physshape.h"
#include "ne/world/worldmgr.h"
#include "tests/support/physsetdef.h"
#include "tests/support/worldobjects.h"
#include "tools/physgen/physgen.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A floor whose top is z = 0 (material 3), and a thin cover whose top is z = 10 (material 7), the
// body of an object at the origin once listed.
struct SGroundFixture : SWorldObjectsFixture
{
    SGroundFixture()
    {
        g_worldmgr.m_xp.Reset();
        m_ground.AddBox({-100, -100, -10, 1}, {100, 100, 0, 1}, 3);
        m_ground.AddBox({-100, -100, 9.5f, 1}, {100, 100, 10, 1}, 7);
        m_ground.PBuild();
    }
    ~SGroundFixture() override
    {
        DestroyAll();
        g_worldmgr.m_xp.RefitTree();
    }

    void ListGround()
    {
        PSpawnBody(&m_ground.def, {0, 0, 0, 1});
        g_worldmgr.m_xp.RefitTree();
    }
    CSo *PSoAt(const SVec4 &pos)
    {
        CSo *pso = static_cast<CSo *>(PSpawn(kcidSoData, 0x600d));
        pso->SetPosWorld(pos);
        return pso;
    }

    SPhysSetDefBuilder m_ground;
    SPhysSetDefBuilder m_body; // the definitions of the objects a test makes
};

} // namespace

TEST_F(SGroundFixture, GroundBelowABoneLooksBeneathCoverOnlyWhenTheCoverSaysSo)
{
    struct SCase
    {
        uint32_t grfCover;
        float zExpected;
        int32_t materialExpected; // the first surface's, even when the point comes from beneath
    };
    ListGround();
    CSo *pso = PSoAt({5, 6, 12, 1});
    for (const SCase &c : {SCase{0, 10, 7}, SCase{0x4, 0, 7}}) {
        m_ground.aryData[1].grfCategory = c.grfCover;
        SVec4 pos, normal;
        int32_t material = -2;
        pso->ProbeGroundBelowBone(-1, &pos, &normal, &material);
        EXPECT_FLOAT_EQ(pos.x, 5);
        EXPECT_FLOAT_EQ(pos.y, 6);
        EXPECT_NEAR(pos.z, c.zExpected, 1e-4f) << c.grfCover;
        EXPECT_NEAR(normal.z, 1.0f, 1e-4f);
        EXPECT_EQ(material, c.materialExpected);
    }
}

TEST_F(SGroundFixture, GroundBelowABoneMissesBeyondFiftyUnitsAndWritesOnlyGivenOutputs)
{
    ListGround();
    CSo *pso = PSoAt({1, 2, 80, 1});
    SVec4 pos, normal = {9, 9, 9, 9};
    int32_t material = 5;
    pso->ProbeGroundBelowBone(-1, &pos, &normal, &material);
    EXPECT_FLOAT_EQ(pos.z, 80); // the probe's empty result: where it started
    EXPECT_FLOAT_EQ(normal.z, 1);
    EXPECT_FLOAT_EQ(normal.x, 0);
    EXPECT_EQ(material, -1);
    pso->ProbeGroundBelowBone(-1, nullptr, nullptr, nullptr);
}

TEST_F(SGroundFixture, NearGroundTakesTheRangeAndNeverCountsTheObjectsOwnShapes)
{
    ListGround();
    CSo *pso = PSoAt({0, 0, 13, 1});
    EXPECT_TRUE(pso->FIsNearGround({-5, 1, 0, 0}));  // cover top 3 below
    EXPECT_FALSE(pso->FIsNearGround({-2, 1, 0, 0})); // reaches only 2 below
    EXPECT_FALSE(pso->FIsNearGround({1, -5, 0, 0})); // an empty range

    // A box of the object's own right under it does not count.
    m_body.AddBox({-1, -1, -2, 1}, {1, 1, -1, 1}, 1);
    CSo *psoHigh = PSpawnBody(m_body.PBuild(), {0, 0, 40, 1});
    g_worldmgr.m_xp.RefitTree();
    EXPECT_FALSE(psoHigh->FIsNearGround({-5, 1, 0, 0}));
    CSo *psoOther = PSoAt({0, 0, 40, 1});
    EXPECT_TRUE(psoOther->FIsNearGround({-5, 1, 0, 0}));
}

TEST_F(SGroundFixture, SnapToGroundDropsOntoTheFirstSurfaceBelowAndStaysWithoutOne)
{
    ListGround();
    CSo *pso = PSoAt({3, 4, 500, 1});
    pso->SnapToGround();
    EXPECT_NEAR(pso->GetPosWorld().z, 10, 1e-3f);
    EXPECT_FLOAT_EQ(pso->GetPosWorld().x, 3);

    CSo *psoBeside = PSoAt({300, 0, 500, 1});
    psoBeside->SnapToGround();
    EXPECT_FLOAT_EQ(psoBeside->GetPosWorld().z, 500);
}

TEST_F(SGroundFixture, AnimationMotionComesFromTheAnimationSetAndIsZeroWithoutOne)
{
    CSo *pso = PSoAt({0, 0, 0, 1});
    SVec4 vel = {1, 1, 1, 1}, angvel = {1, 1, 1, 1};
    pso->GetAnimMotion(&vel, &angvel);
    EXPECT_EQ(vel.x + vel.y + vel.z + vel.w + angvel.x + angvel.y + angvel.z + angvel.w, 0.0f);

    CAnimSet animset;
    animset.m_velMotion = {1, 2, 3, 0};
    animset.m_angvelMotion = {0, 0, 4, 0};
    pso->m_pAnimSet = &animset;
    pso->GetAnimMotion(&vel, &angvel);
    pso->m_pAnimSet = nullptr;
    EXPECT_FLOAT_EQ(vel.y, 2);
    EXPECT_FLOAT_EQ(angvel.z, 4);
}

TEST_F(SGroundFixture, ASpawnedObjectsBodyIsQueriedUntilItLeavesTheWorld)
{
    // Every query over the world's sets, from above a box at z 0..1 around the origin.
    auto hits = [](const char *what) {
        SCOPED_TRACE(what);
        int c = 0;
        SVec4 pos;
        if (g_worldmgr.m_xp.CastVerticalProbeUnbounded({0, 0, 50, 1}, &pos)) {
            EXPECT_NEAR(pos.z, 1, 1e-4f);
            ++c;
        }
        float az[4];
        c += g_worldmgr.m_xp.CastVerticalProbe({0, 0, 0, 1}, -10, 10, az, 4);
        const SRaySegment seg = {{0, 0, 50, 1}, {0, 0, -50, 1}};
        float u = 0;
        g_worldmgr.m_xp.CastRayBatch(1, &seg, nullptr, &u);
        c += u < 1.5f;
        return c;
    };
    m_body.AddBox({-1, -1, 0, 1}, {1, 1, 1, 1}, 2);
    m_body.PBuild();

    CSo *pso = PSpawnBody(&m_body.def, {0, 0, 0, 1});
    g_worldmgr.m_xp.RefitTree();
    EXPECT_EQ(hits("added"), 3);
    pso->RequestRemove();
    EXPECT_EQ(hits("removed"), 0);

    PSpawnBody(&m_body.def, {0, 0, 0, 1});
    g_worldmgr.m_xp.RefitTree();
    EXPECT_EQ(hits("second object added"), 3);
    DestroyAll();
    EXPECT_EQ(hits("despawned"), 0);
    g_worldmgr.m_xp.RefitTree();
    EXPECT_EQ(g_worldmgr.m_xp.PLevelNode(0)->cChild, 0);
}
