#include "ne/core/frameclock.h"
#include "ne/math/quat.h"
#include "ne/math/scalar.h"
#include "ne/object/so.h"
#include "ne/script/splicestruct.h"
#include "ne/object/transformpass.h"
#include "ne/world/worldmgr.h"
#include "tests/support/worldobjects.h"
#include "tests/support/xformexpect.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

using SXoFixture = SWorldObjectsFixture;

CSo *PSo(CLo *plo)
{
    return FIsSo(plo) ? static_cast<CSo *>(plo) : nullptr;
}

SQuat QuatZ(float angle)
{
    return QuatFromAxisAngle(g_vecZAxis, angle);
}

} // namespace

TEST_F(SXoFixture, WorldValuesFollowTheParentBoneUnlessTheChildStopsFollowing)
{
    CSo *pso = PSo(PSpawn(kcidSoData, 1));
    ASSERT_NE(pso, nullptr);
    pso->SetPosRotLocal(SVec4{10, 0, 0, 0}, QuatZ(1.5707964f));
    CSo *psoChild = PSo(PSpawn(kcidSoData, 2, pso));
    psoChild->SetPosLocal(SVec4{1, 0, 0, 0});
    ExpectNear(psoChild->GetPosWorld(), SVec4{10, 1, 0, 1});
    SXform mat;
    ExpectNear(psoChild->GetMatWorld(mat).row[3], SVec4{10, 1, 0, 1});

    // A bone the parent has no palette entry for reads the object matrix.
    psoChild->m_iParentBone = 40;
    ExpectNear(psoChild->GetPosWorld(), SVec4{10, 1, 0, 1});

    psoChild->SetFollowParent(false);
    ExpectNear(psoChild->GetPosWorld(), SVec4{1, 0, 0, 1});
}

TEST_F(SXoFixture, AttachingWithKeepWorldLeavesTheWorldTransformAndZeroFlagsKeepTheLocalOne)
{
    CSo *psoParent = PSo(PSpawn(kcidSoData, 1));
    psoParent->SetPosRotLocal(SVec4{5, -3, 2, 0}, QuatZ(0.7f));
    psoParent->SetScale(SVec4{2, 2, 2, 1});
    CSo *pso = PSo(PSpawn(kcidSoData, 2));
    pso->SetPosRotLocal(SVec4{1, 2, 3, 0}, QuatZ(-0.4f));
    SXform matBefore;
    pso->GetMatWorld(matBefore);

    pso->AttachTo(psoParent, -1, kfAttachKeepPos | kfAttachKeepRot | kfAttachKeepScale);
    ASSERT_EQ(pso->PParent(), psoParent);
    SXform matAfter;
    ExpectNear(pso->GetMatWorld(matAfter), matBefore);
    ExpectNear(pso->m_scale, SVec4{0.5f, 0.5f, 0.5f, 1});

    // Back to the top with flags 0: the local values stay, so the object jumps.
    const SVec4 posLocal = pso->m_pos;
    pso->AttachTo(nullptr, -1, 0);
    EXPECT_EQ(pso->PParent(), nullptr);
    ExpectNear(pso->GetPosWorld(), WithW(posLocal, 1));
}

TEST_F(SXoFixture, AttachToTheSameParentChangesNothingUnlessAResetIsAsked)
{
    CSo *psoParent = PSo(PSpawn(kcidSoData, 1));
    CSo *pso = PSo(PSpawn(kcidSoData, 2, psoParent));
    pso->SetPosRotLocal(SVec4{1, 2, 3, 0}, QuatZ(0.3f));
    pso->AttachTo(psoParent, -1, 0);
    ExpectNear(pso->m_pos, SVec4{1, 2, 3, 0});
    pso->AttachTo(psoParent, -1, kfAttachReset);
    ExpectNear(pso->m_pos, g_vecZero);
    EXPECT_FLOAT_EQ(pso->m_rot.w, 1.0f);
    EXPECT_EQ(pso->PParent(), psoParent);
}

TEST_F(SXoFixture, ScaleMustBePositiveAndFinite)
{
    CSo *pso = PSo(PSpawn(kcidSoData, 1));
    const float kNan = std::numeric_limits<float>::quiet_NaN();
    const SVec4 aScaleBad[] = {{0, 1, 1, 1}, {1, -2, 1, 1}, {1, 1, kNan, 1}, {INFINITY, 1, 1, 1}};
    for (const SVec4 &scale : aScaleBad) {
        EXPECT_FALSE(pso->SetScale(scale));
        ExpectNear(pso->m_scale, SVec4{1, 1, 1, 1});
    }
    EXPECT_TRUE(pso->SetScale(SVec4{2, 3, 4, 0}));
    ExpectNear(pso->m_scale, SVec4{2, 3, 4, 1});
}

TEST_F(SXoFixture, WorldSettersLandInTheParentFrame)
{
    CSo *psoParent = PSo(PSpawn(kcidSoData, 1));
    psoParent->SetPosRotLocal(SVec4{0, 10, 0, 0}, QuatZ(1.0f));
    CSo *pso = PSo(PSpawn(kcidSoData, 2, psoParent));
    pso->SetPosWorld(SVec4{3, 4, 5, 1});
    ExpectNear(pso->GetPosWorld(), SVec4{3, 4, 5, 1});
    SXform matRot;
    SXform::FromQuat(matRot, QuatZ(-0.25f));
    pso->SetRotWorld(matRot);
    SXform mat;
    pso->GetMatWorld(mat);
    for (int i = 0; i < 3; ++i)
        ExpectNear(mat.row[i], matRot.row[i]);

    ExpectNear(CXo::TransformPosBetween(nullptr, nullptr, SVec4{7, 8, 9, 1}), SVec4{7, 8, 9, 1});
    ExpectNear(CXo::TransformPosBetween(pso, psoParent, g_vecOrigin), WithW(pso->m_pos, 1));
}

TEST_F(SXoFixture, VelocitiesOfAttachedObjectsComeFromTheirParent)
{
    CSo *psoParent = PSo(PSpawn(kcidSoData, 1));
    CSo *pso = PSo(PSpawn(kcidSoData, 2, psoParent));
    pso->SetLinearVelocity(SVec4{1, 0, 0, 0});
    ExpectNear(pso->m_vel, g_vecZero);
    psoParent->SetLinearVelocity(SVec4{0, 2, 0, 0});
    psoParent->SetAngularVelocity(SVec4{0, 0, 1, 0});
    pso->SetPosLocal(SVec4{1, 0, 0, 0});
    // The child at x = 1 of a parent turning about z at 1 rad/s gains y speed 1.
    ExpectNear(pso->GetVelCenterWorld(), SVec4{0, 3, 0, 0});
    ExpectNear(pso->GetAngVelWorld(), SVec4{0, 0, 1, 0});
    // Tiny velocities are stored as zero.
    psoParent->SetLinearVelocity(SVec4{5e-5f, 0, 0, 0});
    ExpectNear(psoParent->m_vel, g_vecZero, 0);
}

TEST_F(SXoFixture, SolveStepCommitsFiniteMotionAndReportsNonFiniteMotion)
{
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = 0.5f;
    CSo *pso = PSo(PSpawn(kcidSoData, 1));
    pso->SetLinearVelocity(SVec4{2, 0, 0, 0});
    EXPECT_EQ(pso->m_solver.m_regstate, 1);
    pso->SolveTransform();
    ExpectNear(pso->GetPosWorld(), SVec4{1, 0, 0, 1});
    ExpectNear(pso->m_xformRoot.row[3], SVec4{1, 0, 0, 1});

    pso->m_vel = SVec4{std::numeric_limits<float>::infinity(), 0, 0, 0};
    pso->SolveTransform();
    ExpectNear(pso->m_pos, SVec4{1, 0, 0, 0});
    ASSERT_GE(g_worldmgr.m_cInvalidMotion, 1);
    EXPECT_EQ(g_worldmgr.m_aploInvalidMotion[g_worldmgr.m_cInvalidMotion - 1], pso);
    pso->m_vel = g_vecZero;
    pso->SetLinearVelocity(g_vecZero);
    EXPECT_EQ(pso->m_solver.m_regstate, -1); // at rest it leaves the update lists
    CLo::Destroy(pso);
    m_aploTop.clear();
    EXPECT_EQ(g_worldmgr.m_aploInvalidMotion[g_worldmgr.m_cInvalidMotion - 1], nullptr);
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = 0;
}

TEST_F(SXoFixture, CachingAfterTheObjectWasSolvedThisFrameMovesThePreviousMatrixToo)
{
    CSo *pso = PSo(PSpawn(kcidSoData, 1));
    pso->SetPosLocal(SVec4{1, 0, 0, 0});
    ExpectNear(pso->m_xformPrev.row[3], SVec4{0, 0, 0, 1});
    pso->MarkSolvedThisFrame();
    pso->SetPosLocal(SVec4{2, 0, 0, 0});
    pso->CacheWorldMatrix();
    ExpectNear(pso->m_xformPrev, pso->m_xformRoot);
}

TEST_F(SXoFixture, SolveLinksKeepKindOrderOlderFirstAndForgetDespawnedTargets)
{
    CSo *pso = PSo(PSpawn(kcidSoData, 1));
    CSo *psoA = PSo(PSpawn(kcidSoData, 2));
    CSo *psoB = PSo(PSpawn(kcidSoData, 3));
    CSolveLink *plinkA = new CSolveLink(1, pso, psoA);
    CSolveLink *plinkB = new CSolveLink(1, pso, psoB);
    CSolveLink *plinkHigh = new CSolveLink(5, pso, psoB);
    EXPECT_EQ(pso->m_plinkFirst, plinkHigh);
    EXPECT_EQ(plinkHigh->m_plinkNext, plinkA);
    EXPECT_EQ(plinkA->m_plinkNext, plinkB);
    EXPECT_EQ(pso->m_solver.m_pupdParent, &psoB->m_solver);

    delete plinkHigh;
    EXPECT_EQ(pso->m_solver.m_pupdParent, &psoA->m_solver);
    CLo::Destroy(psoA);
    std::erase(m_aploTop, psoA);
    EXPECT_EQ(plinkA->m_ploTarget, nullptr);
    EXPECT_EQ(pso->m_solver.m_pupdParent, &psoB->m_solver);
    delete plinkA;
    delete plinkB;
    EXPECT_EQ(pso->m_plinkFirst, nullptr);
    EXPECT_EQ(pso->m_solver.m_pupdParent, nullptr);
}

TEST_F(SXoFixture, ObjectThatStopsMovingGetsOneMorePreviousTransformPass)
{
    SaveObjectPrevTransforms();
    SaveObjectPrevTransforms(); // whatever the spawns left has settled
    CSo *pso = PSo(PSpawn(kcidSoData, 1));
    CSo *psoStill = PSo(PSpawn(kcidSoData, 2));
    SaveObjectPrevTransforms();
    SaveObjectPrevTransforms();
    EXPECT_FALSE(psoStill->FInTransformPass());

    pso->SetPosLocal(SVec4{3, 0, 0, 0});
    EXPECT_TRUE(pso->FInTransformPass());
    EXPECT_NE(pso->m_xformPrev.row[3].x, 3.0f);
    SaveObjectPrevTransforms(); // the frame it moved
    EXPECT_EQ(pso->m_xformPrev.row[3].x, 3.0f);
    EXPECT_TRUE(pso->FInTransformPass());
    SaveObjectPrevTransforms(); // the one more pass, after which it leaves
    EXPECT_FALSE(pso->FInTransformPass());

    pso->SetPosLocal(SVec4{4, 0, 0, 0});
    pso->RequestRemove();
    EXPECT_FALSE(pso->FInTransformPass()); // removal ends the membership
    EXPECT_EQ(g_transformPassList.m_psoFirst, nullptr);
}

TEST_F(SXoFixture, EulerAndYawSettersRoundTripInRadiansAndDegrees)
{
    CSo *psoParent = PSo(PSpawn(kcidSoData, 1));
    psoParent->SetPosRotLocal(g_vecZero, QuatZ(0.5f));
    CSo *pso = PSo(PSpawn(kcidSoData, 2, psoParent));
    pso->SetLocalTransformFromFrame(SVec4{0.1f, -0.2f, 0.3f, 0});
    ExpectNear(pso->GetEulerLocal(), SVec4{0.1f, -0.2f, 0.3f, 0});
    pso->SetLocalEulerDegrees(SVec4{0, 0, 90, 0});
    ExpectNear(pso->GetEulerDegreesLocal(), SVec4{0, 0, 90, 0}, 1e-3f);

    // World setters land in the parent frame: the parent's 0.5 turn is taken off.
    pso->SetYaw(1.0f);
    ExpectNear(pso->GetEulerLocal(), SVec4{0, 0, 0.5f, 0});
    pso->SetWorldEulerDegrees(SVec4{0, 0, 45, 0});
    SXform mat;
    ExpectNear(pso->GetMatWorld(mat).row[0], SVec4{0.70710677f, 0.70710677f, 0, 0});

    pso->SetWorldFromRecord(SVec4{1, 2, 3, 1}, SVec4{0, -1, 0, 0});
    pso->GetMatWorld(mat);
    ExpectNear(mat.row[3], SVec4{1, 2, 3, 1});
    ExpectNear(mat.row[0], SVec4{0, -1, 0, 0});
    EXPECT_TRUE(pso->FSolvedThisFrame());
}

TEST_F(SXoFixture, PredictionAdvancesByVelocityAndNeverLooksBack)
{
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 1440;
    CSo *pso = PSo(PSpawn(kcidSoData, 1));
    pso->SetPosLocal(SVec4{1, 0, 0, 0});
    pso->SetLinearVelocity(SVec4{2, 0, 0, 0});
    pso->SetAngularVelocity(SVec4{0, 0, 0.5f, 0});
    SVec4 pos, vel;
    float yaw, yawRate;
    pso->PredictTransform(2 * 1440, &pos, &yaw, &vel, &yawRate);
    ExpectNear(pos, SVec4{3, 0, 0, 1});
    EXPECT_NEAR(yaw, 0.5f, 1e-4f);
    EXPECT_NEAR(yawRate, 0.5f, 1e-6f);
    ExpectNear(vel, SVec4{2, 0, 0, 0});
    // The script form carries the same prediction in its six fields.
    CSpliceStruct *pstruct = pso->PPredictedTransformStruct(2 * 1440);
    ASSERT_NE(pstruct, nullptr);
    pstruct->Retain();
    ASSERT_EQ(pstruct->fieldCount, 6);
    int aib[kcSpliceStructFieldMax];
    pstruct->GetFieldOffsets(aib);
    const auto *pbStruct = static_cast<const uint8_t *>(pstruct->data);
    const auto field = [&](int i, auto v) {
        std::memcpy(&v, pbStruct + aib[i], sizeof(v));
        return v;
    };
    ExpectNear(field(0, SVec4{}), SVec4{3, 0, 0, 1});
    EXPECT_NEAR(field(1, SVec4{}).z, 0.5f, 1e-4f); // the third Euler angle
    ExpectNear(field(2, SVec4{}), SVec4{2, 0, 0, 0});
    EXPECT_NEAR(field(3, SVec4{}).z, 0.5f, 1e-6f);
    EXPECT_NEAR(field(4, 0.0f), 0.5f, 1e-4f);
    EXPECT_NEAR(field(5, 0.0f), 0.5f, 1e-6f);
    pstruct->Release();
    pso->PredictTransform(0, &pos, &yaw, nullptr, nullptr); // the past: where it is now
    ExpectNear(pos, SVec4{1, 0, 0, 1});
    EXPECT_NEAR(yaw, 0, 1e-6f);

    // With dt 0 the predicted matrix is the cached one even while moving.
    SXform mat;
    pso->GetMatWorldPredicted(mat, 0);
    ExpectNear(mat, pso->m_xformRoot, 0);
    g_frameclock.m_aclk[CLOCKK_Game].m_tick = 0;
    pso->SetLinearVelocity(g_vecZero);
    pso->SetAngularVelocity(g_vecZero);
}

TEST_F(SXoFixture, SnapToObjectTakesTheOthersWorldPlaceWithoutItsScale)
{
    CSo *psoOther = PSo(PSpawn(kcidSoData, 1));
    psoOther->SetPosRotLocal(SVec4{4, 5, 6, 0}, QuatZ(0.8f));
    psoOther->SetScale(SVec4{2, 2, 2, 1});
    CSo *pso = PSo(PSpawn(kcidSoData, 2));
    pso->SnapToObject(psoOther);
    SXform mat, matOther;
    pso->GetMatWorld(mat);
    SXform::Orthonormalize(matOther, psoOther->m_xformRoot);
    ExpectNear(mat, matOther);
    ExpectNear(pso->m_scale, SVec4{1, 1, 1, 1});
    SXform out;
    CXo::TransformMatrixBetween(out, pso, psoOther, g_xformIdentity);
    ExpectNear(out.row[3], g_vecOrigin);
}

TEST_F(SXoFixture, MotionTargetsReachTheirTargetInOneStepAndTurnTheShorterWay)
{
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = 0.5f;
    struct SCase
    {
        const char *pszName;
        void (*pfnSet)(CXoSolve *);
        SVec4 posTarget, velMean, velNext;
        float angleTarget; // about z
        SVec4 angvelMean, angvelNext;
    };
    const SVec4 z = g_vecZero;
    const SCase acase[] = {
        {"linear midpoint", [](CXoSolve *p) { p->SetVelocityMidpoint({2, 0, 0, 0}); }, {0.5f, 0, 0, 0}, {1, 0, 0, 0},
         {2, 0, 0, 0}, 0, z, z},
        {"angular midpoint", [](CXoSolve *p) { p->SetTargetPosMidpointVelocity({0, 0, 2, 0}); }, z, z, z, 0.5f,
         {0, 0, 1, 0}, {0, 0, 2, 0}},
        {"track position, mean as next", [](CXoSolve *p) { p->SetTargetPosTrackVelocity({1, 0, 0, 0}, nullptr); },
         {1, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}, 0, z, z},
        {"track position, given next",
         [](CXoSolve *p) {
             const SVec4 vel = {5, 0, 0, 0};
             p->SetTargetPosTrackVelocity({1, 0, 0, 0}, &vel);
         },
         {1, 0, 0, 0}, {2, 0, 0, 0}, {5, 0, 0, 0}, 0, z, z},
        {"track rotation", [](CXoSolve *p) { p->SetRotationTrackAngularVelocity(QuatZ(0.5f), nullptr); }, z, z, z,
         0.5f, {0, 0, 1, 0}, {0, 0, 1, 0}},
        // 3.5 rad one way is 2pi - 3.5 the other: the mean turn takes the shorter.
        {"track rotation past half a turn",
         [](CXoSolve *p) { p->SetRotationTrackAngularVelocity(QuatZ(3.5f), nullptr); }, z, z, z, 3.5f,
         {0, 0, (3.5f - 2 * g_flPi) / 0.5f, 0}, {0, 0, (3.5f - 2 * g_flPi) / 0.5f, 0}},
        {"track a scaled matrix",
         [](CXoSolve *p) {
             SXform mat;
             SXform::FromQuat(mat, QuatZ(-0.5f));
             for (int i = 0; i < 3; ++i)
                 mat.row[i] *= 3.0f;
             const SVec4 angvel = {0, 0, 7, 0};
             p->SetWorldMatrixTrackAngularVelocity(mat, &angvel);
         },
         z, z, z, -0.5f, {0, 0, -1, 0}, {0, 0, 7, 0}},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszName);
        CSo *pso = PSo(PSpawn(kcidSoData, 1));
        c.pfnSet(pso);
        // Only the fields a setter owns are compared.
        if (LengthSq(c.posTarget) + LengthSq(c.velMean) + LengthSq(c.velNext) > 0) {
            ExpectNear(pso->m_posTarget, c.posTarget);
            ExpectNear(pso->m_velMean, c.velMean);
            ExpectNear(pso->m_velNext, c.velNext);
        } else {
            SXform matTarget, matWant;
            SXform::FromQuat(matTarget, pso->m_rotTarget);
            SXform::FromQuat(matWant, QuatZ(c.angleTarget));
            ExpectNear(matTarget, matWant);
            ExpectNear(pso->m_angvelMean, c.angvelMean);
            ExpectNear(pso->m_angvelNext, c.angvelNext);
        }
        CLo::Destroy(pso);
        std::erase(m_aploTop, pso);
    }
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = 0;
}

TEST_F(SXoFixture, AFreeSolidTurningAboutAnOffsetCentreSwingsItsPositionAboutThatCentre)
{
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = 0.5f;
    CSo *pso = PSo(PSpawn(kcidSoData, 1));
    pso->m_posCenterLocal = SVec4{1, 0, 0, 0};
    // From rest, angular acceleration 2 about z: w' = 1, the mean 0.5 turns 0.25 rad this step.
    pso->IntegrateMotion(g_vecZero, SVec4{0, 0, 2, 0});
    ExpectNear(pso->m_angvelNext, SVec4{0, 0, 1, 0});
    // The centre stays where it was: the origin swings about (1, 0, 0).
    const SVec4 swing = {1 - std::cos(0.25f), -std::sin(0.25f), 0, 0};
    ExpectNear(pso->m_posTarget, swing);
    ExpectNear(pso->m_velMean, swing * 2.0f);

    // A parented one turns in place.
    CSo *psoParent = PSo(PSpawn(kcidSoData, 2));
    CSo *psoChild = PSo(PSpawn(kcidSoData, 3, psoParent));
    psoChild->m_posCenterLocal = SVec4{1, 0, 0, 0};
    psoChild->IntegrateMotion(g_vecZero, SVec4{0, 0, 2, 0});
    ExpectNear(psoChild->m_posTarget, g_vecZero);
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = 0;
}

TEST_F(SXoFixture, AChildFollowsAMovingParentAtItsRootButASettlingOneOnlyAtABone)
{
    CSo *psoParent = PSo(PSpawn(kcidSoData, 1));
    CSo *pso = PSo(PSpawn(kcidSoData, 2));
    constexpr uint8_t kfFollow = 0x02;
    psoParent->m_solver.m_cHold = 1; // settling: phase 0
    psoParent->m_solver.SyncRegistration();
    ASSERT_EQ(psoParent->m_solver.m_regstate, 0);
    pso->AttachTo(psoParent, -1, 0);
    EXPECT_FALSE(pso->m_solver.m_abRequest[0] & kfFollow);
    EXPECT_EQ(pso->m_solver.m_regstate, -1);
    pso->AttachTo(psoParent, 0, 0);
    EXPECT_TRUE(pso->m_solver.m_abRequest[0] & kfFollow);
    EXPECT_EQ(pso->m_solver.m_regstate, 1);
    // The child solves after its parent while both run on one clock.
    EXPECT_EQ(pso->m_solver.m_pupdParent, &psoParent->m_solver);

    psoParent->m_solver.m_cHold = 0;
    psoParent->SetLinearVelocity(SVec4{1, 0, 0, 0}); // moving: phase 1
    pso->AttachTo(psoParent, -1, 0);
    EXPECT_TRUE(pso->m_solver.m_abRequest[0] & kfFollow);
    psoParent->SetLinearVelocity(g_vecZero);

    // Taken off the world, it drops the request and leaves the lists.
    pso->RequestRemove();
    EXPECT_FALSE(pso->m_solver.m_abRequest[0] & kfFollow);
    EXPECT_EQ(pso->m_solver.m_regstate, -1);
}

TEST_F(SXoFixture, AnObjectOutOfTheWorldKeepsTheWorldPlaceItsLocalChainGivesNotAStaleCache)
{
    CSo *psoParent = PSo(PSpawn(kcidSoData, 1));
    psoParent->SetPosRotLocal(SVec4{10, 0, 0, 0}, QuatZ(1.5707964f));
    CSo *psoHolder = PSo(PSpawn(kcidSoData, 2));
    CSo *pso = PSo(PSpawn(kcidSoData, 3, psoHolder));
    psoHolder->SetPosLocal(SVec4{0, 5, 0, 0});
    psoHolder->RequestRemove();
    ASSERT_FALSE(pso->FAdded());
    // Moved while out of the world: its cached matrices no longer tell where it is.
    psoHolder->SetPosLocal(SVec4{0, 7, 0, 0});
    pso->SetPosLocal(SVec4{1, 0, 0, 0});
    pso->AttachTo(psoParent, -1, kfAttachKeepPos | kfAttachKeepRot);
    // World (1, 7, 0) in the parent's frame (turned a quarter about z, at x = 10).
    ExpectNear(pso->m_pos, SVec4{7, 9, 0, 0});
    ExpectNear(pso->GetPosWorld(), SVec4{1, 7, 0, 1});
}

TEST_F(SXoFixture, ThePredictedMatrixTurnsAndMovesByTheVelocitiesOverTheGivenTime)
{
    CSo *pso = PSo(PSpawn(kcidSoData, 1));
    pso->SetPosLocal(SVec4{1, 0, 0, 0});
    pso->SetLinearVelocity(SVec4{2, 0, 0, 0});
    pso->SetAngularVelocity(SVec4{0, 0, 1, 0});
    SXform mat, matWant;
    pso->GetMatWorldPredicted(mat, 0.5f);
    SXform::FromQuat(matWant, QuatZ(0.5f));
    matWant.row[3] = SVec4{2, 0, 0, 1};
    ExpectNear(mat, matWant, 1e-3f);
    pso->SetLinearVelocity(g_vecZero);
    pso->SetAngularVelocity(g_vecZero);
    pso->GetMatWorldPredicted(mat, 0.5f);
    ExpectNear(mat, pso->m_xformRoot, 0);
}

TEST_F(SXoFixture, AFreeSolidTurnsAboutItsCentreOfMassEvenWhenItsStepsUseItsOrigin)
{
    CSo *pso = PSo(PSpawn(kcidSoData, 1));
    pso->SetPosLocal(SVec4{5, 0, 0, 0});
    pso->m_physSet.m_posBodyCenter = SVec4{1, 0, 0, 0};
    pso->UseBodyCenterOffset(false);
    pso->SetLinearVelocity(SVec4{0, 0, 1, 0});
    pso->SetAngularVelocity(SVec4{0, 0, 2, 0});
    // The centre of mass (6, 0, 0) moves with the linear velocity; the origin swings about it.
    ExpectNear(pso->GetVelCenterWorld(), SVec4{0, 0, 1, 0});
    SXform velmat;
    pso->GetVelMatBone(velmat, -1);
    ExpectNear(SXform::TransformPoint(SVec4{5, 0, 0, 1}, velmat), SVec4{0, -2, 1, 0});
    pso->SetLinearVelocity(g_vecZero);
    pso->SetAngularVelocity(g_vecZero);
}
