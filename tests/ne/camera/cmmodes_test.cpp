#include "ne/camera/cmanimated.h"
#include "ne/camera/cmdirect.h"
#include "ne/camera/cmfollow.h"
#include "ne/camera/cmintegrated.h"
#include "ne/camera/cminterpolated.h"
#include "ne/camera/cmmanual.h"
#include "tests/ne/camera/camerafixture.h"
#include "tests/support/lineshape.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using CameraModes = SCameraFixture;

constexpr int32_t kcTickSecond = 1440;
constexpr float kflTol = 1e-2f;

SXform At(const SVec4 &pos)
{
    SXform xform = g_xformIdentity;
    xform.row[3] = pos;
    return xform;
}

// A view of its own, in the world's view list while the test runs.
struct SListedView
{
    SListedView() { g_worldmgr.AddView(&view); }
    ~SListedView() { g_worldmgr.RemoveView(&view); }
    CView view;
};

TEST_F(CameraModes, AnimatedBlendInOfZeroCutsAndOfOneSecondBlendsFromTheView)
{
    CView view;
    view.SetWorldMatrix(At({0.0f, 0.0f, 0.0f, 1.0f}));
    CCmAnimated cmCut;
    cmCut.m_dtBlendIn = 0.0f;
    cmCut.AttachToView(&view);
    EXPECT_EQ(view.m_levelReset, 1);
    cmCut.DetachFromView();
    view.RequestReset(0, g_vecZero);

    CCmAnimated cm;
    cm.SetWorldMatrix(At({1000.0f, 0.0f, 0.0f, 1.0f}));
    cm.AttachToView(&view);
    EXPECT_EQ(view.m_levelReset, 0);
    cm.Apply();
    EXPECT_NEAR(view.m_xformWorld.row[3].x, 0.0f, kflTol);
    Advance(CLOCKK_Game, kcTickSecond / 2);
    cm.Apply();
    EXPECT_NEAR(view.m_xformWorld.row[3].x, 500.0f, kflTol);
    Advance(CLOCKK_Game, kcTickSecond / 2);
    cm.Apply();
    EXPECT_NEAR(view.m_xformWorld.row[3].x, 1000.0f, kflTol);
    // The camera bone looks along its -z axis: the view's forward is the bone's -z.
    EXPECT_NEAR(view.m_xformWorld.row[0].z, -1.0f, kflTol);
}

TEST_F(CameraModes, AnimatedEndHandsTheGameplayCameraItsEntryOrCuts)
{
    CView view;
    CCmIntegrated cmi;
    cmi.AttachToView(&view);
    {
        CCmAnimated cm;
        cm.SetSmoothToTargetAtEnd({0.5f, 0.25f, 0.0f, 0.0f});
        cm.AttachToView(&view);
        view.RequestReset(0, g_vecZero);
        cm.DetachFromView();
    }
    EXPECT_EQ(view.m_levelReset, 0);
    EXPECT_EQ(cmi.m_cutk, 2);
    EXPECT_EQ(cmi.m_dirsrc, 3);
    EXPECT_FLOAT_EQ(cmi.m_dirStored.y, 0.25f);
    EXPECT_FLOAT_EQ(cmi.m_dirStored.z, 0.5f);
    EXPECT_FLOAT_EQ(cmi.m_dtCut, 1.0f);
    {
        CCmAnimated cm;
        cm.SetCutCameraAtEnd(true);
        cm.AttachToView(&view);
        view.RequestReset(0, g_vecZero);
        cm.DetachFromView();
    }
    EXPECT_EQ(view.m_levelReset, 1);
}

TEST_F(CameraModes, FieldOfViewBoneAngleIsClampedTo2Point1)
{
    CXo xo;
    SXform xform;
    SXform::FromYawPitch(xform, 3.0f, 0.0f);
    xo.SetWorldMatrix(xform);
    SCmPlacement place;
    place.SetObject(&xo);
    place.iBoneFov = 0;
    SVec4 pos;
    SQuat rot;
    float fov;
    place.Resolve(&pos, &rot, &fov);
    EXPECT_FLOAT_EQ(fov, 2.1f);
    place.SetObject(nullptr);
}

TEST_F(CameraModes, FollowKeepsTheViewsPlaceRelativeToTheObject)
{
    CView view;
    view.SetWorldMatrix(At({0.0f, -300.0f, 100.0f, 1.0f}));
    CXo xo;
    xo.SetPosWorld({0.0f, 0.0f, 0.0f, 1.0f});
    CCmFollow cm;
    cm.AttachToView(&view);
    cm.SetTarget(&xo);
    xo.SetPosWorld({500.0f, 0.0f, 0.0f, 1.0f});
    cm.Apply();
    EXPECT_NEAR(view.m_xformWorld.row[3].x, 500.0f, kflTol);
    EXPECT_NEAR(view.m_xformWorld.row[3].y, -300.0f, kflTol);
    // Deactivation drops the followed object.
    cm.DetachFromView();
    EXPECT_EQ(cm.m_ploFollow, nullptr);
}

TEST_F(CameraModes, CameraTypeThreeLeavesOnlyTheManualModeInSubmodeTwo)
{
    CView *pview = PCurrentView();
    CCmIntegrated cmi;
    cmi.AttachToView(pview);
    EXPECT_TRUE(FIsCurrentViewCameraOfType(6));
    EXPECT_EQ(pview->m_pcmActive, static_cast<CCm *>(pview->m_pcmFixed));
    EXPECT_TRUE(FIsCurrentViewCameraOfType(3));
    EXPECT_EQ(pview->m_pcmFixed->m_pview, nullptr);
    EXPECT_EQ(pview->m_pcmFollow->m_pview, nullptr);
    EXPECT_EQ(pview->m_pcmActive, static_cast<CCm *>(pview->m_pcmManual));
    EXPECT_EQ(pview->m_pcmManual->m_submode, 2);
    EXPECT_FALSE(pview->m_pcmManual->m_fIgnoreJolts);
    EXPECT_TRUE(FIsCurrentViewCameraOfType(0));
    EXPECT_EQ(pview->m_pcmActive, static_cast<CCm *>(&cmi));
    g_worldmgr.m_pviewCur = nullptr;
    EXPECT_FALSE(FIsCurrentViewCameraOfType(3));
}

TEST_F(CameraModes, WhilePausedOnlyInterpolatedCamerasMove)
{
    SListedView a, b;
    CCmInterpolated cmi;
    cmi.m_bFlags |= kfLoAdded;
    cmi.AttachToViewIfPending(); // the first listed view
    ASSERT_EQ(cmi.m_pview, &a.view);
    cmi.MoveTo({1000.0f, 0.0f, 0.0f, 1.0f}, {}, 0.0f, 0.0f, 1.0f, 0);
    cmi.SetClockKind(1);
    CCmDirect cmd;
    cmd.AttachToView(&b.view);
    cmd.SetWorldMatrix(At({0.0f, 0.0f, 777.0f, 1.0f}));
    g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt = 0.0f;
    Advance(CLOCKK_Unslowed, kcTickSecond / 2);
    g_worldmgr.RunLateFrameLists();
    EXPECT_GT(a.view.m_xformWorld.row[3].x, 100.0f);
    EXPECT_FLOAT_EQ(b.view.m_xformWorld.row[3].z, 0.0f);
    g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt = 1.0f / 60.0f;
    g_worldmgr.RunLateFrameLists();
    EXPECT_FLOAT_EQ(b.view.m_xformWorld.row[3].z, 777.0f);
    cmi.DetachSelfFromView();
    EXPECT_FALSE(cmi.m_listener.FRegistered());
}

TEST_F(CameraModes, InterpolatedMoveFlagsAndClockKinds)
{
    CView view;
    CCmInterpolated cm;
    cm.AttachToView(&view);
    cm.CutTo({0.0f, 0.0f, 0.0f, 1.0f}, {}, 1.0f);
    EXPECT_EQ(view.m_levelReset, 1);

    // Flags 0: linear.
    cm.MoveTo({1000.0f, 0.0f, 0.0f, 1.0f}, {}, 0.0f, 0.0f, 1.0f, 0);
    Advance(CLOCKK_Game, kcTickSecond / 4);
    cm.Apply();
    EXPECT_NEAR(view.m_xformWorld.row[3].x, 250.0f, kflTol);

    // Flag 2: ends at rest.
    cm.CutTo({0.0f, 0.0f, 0.0f, 1.0f}, {}, 1.0f);
    cm.MoveTo({1000.0f, 0.0f, 0.0f, 1.0f}, {}, 0.0f, 0.0f, 1.0f, kfCmTrackEaseOut);
    Advance(CLOCKK_Game, kcTickSecond - 1);
    SVec4 value, rate;
    cm.m_trackPos.EvaluateWithRate(&value, &rate);
    EXPECT_NEAR(rate.x, 0.0f, 2.0f);
    EXPECT_NEAR(value.x, 1000.0f, 0.1f);

    // Flag 4: continues the view's velocity (10 per frame of 1/60 s = 600 per second).
    view.m_vel = {10.0f, 0.0f, 0.0f, 0.0f};
    cm.MoveTo({1000.0f, 0.0f, 0.0f, 1.0f}, {}, 0.0f, 5.0f, 2.0f, kfCmMoveFromViewMotion);
    EXPECT_NEAR(cm.m_trackPos.tangentStart.x, 1200.0f, 0.5f);
    EXPECT_EQ(cm.m_trackPos.tickEnd - cm.m_trackPos.tickStart, 2 * kcTickSecond); // no delay

    // Kind 4 is ignored; kind 2 keeps moving while the game clock stands.
    cm.SetClockKind(4);
    EXPECT_EQ(cm.m_clockKind, 0u);
    cm.SetClockKind(2);
    cm.CutTo({0.0f, 0.0f, 0.0f, 1.0f}, {}, 1.0f);
    cm.MoveTo({1000.0f, 0.0f, 0.0f, 1.0f}, {}, 0.0f, 0.0f, 1.0f, 0);
    Advance(CLOCKK_Frame, kcTickSecond / 2);
    cm.Apply();
    EXPECT_NEAR(view.m_xformWorld.row[3].x, 500.0f, kflTol);
}

TEST_F(CameraModes, InterpolatedSetsTheNearClipWhileActive)
{
    CView view;
    CCmInterpolated cm;
    cm.SetNearClip(25.0f);
    EXPECT_FLOAT_EQ(view.m_distNear, 10.0f);
    cm.AttachToView(&view);
    EXPECT_FLOAT_EQ(view.m_distNear, 25.0f);
    cm.DetachFromView();
    EXPECT_FLOAT_EQ(view.m_distNear, 10.0f);
}

TEST_F(CameraModes, InterpolatedLooksAtAnObject)
{
    CView view;
    CCmInterpolated cm;
    cm.AttachToView(&view);
    cm.CutTo({0.0f, 0.0f, 0.0f, 1.0f}, {}, 1.0f);
    CXo xo;
    xo.SetPosWorld({0.0f, 500.0f, 0.0f, 1.0f});
    cm.LookAtObject(&xo, {}, 0.0f, 0);
    cm.Apply();
    EXPECT_NEAR(view.m_xformWorld.row[0].y, 1.0f, kflTol);
    cm.LookAtNamed(-1, {}, 0.0f, 0);
    cm.Apply();
    EXPECT_NEAR(view.m_xformWorld.row[0].x, 1.0f, kflTol);
}

TEST_F(CameraModes, InterpolatedFollowsAShapeUntilItsEndOrItsDeath)
{
    CView view;
    CCmInterpolated cm;
    cm.AttachToView(&view);
    cm.CutTo({0.0f, 0.0f, 500.0f, 1.0f}, {}, 1.2f);
    view.m_levelReset = 0;
    SLineShape line(1000.0f);

    cm.MoveAlongShape(nullptr, 1.0f);
    EXPECT_FALSE(cm.FFollowingShape());
    cm.MoveAlongShape(line.pshape.get(), 0.5f);
    ASSERT_TRUE(cm.FFollowingShape());
    EXPECT_EQ(view.m_levelReset, 1); // a cut to the first key
    EXPECT_NEAR(view.m_xformWorld.row[3].x, 0.0f, kflTol);
    EXPECT_NEAR(view.m_xformWorld.row[3].z, 0.0f, kflTol);
    EXPECT_NEAR(view.m_fov, 1.2f, 1e-4f); // kept

    // Half a second at half a parameter unit per second.
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = 0.5f;
    cm.Apply();
    EXPECT_NEAR(view.m_xformWorld.row[3].x, 250.0f, kflTol);
    EXPECT_TRUE(cm.FFollowingShape());
    // Past the last key of an open curve: it stops there and stays.
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = 2.0f;
    cm.Apply();
    EXPECT_FALSE(cm.FFollowingShape());
    EXPECT_NEAR(view.m_xformWorld.row[3].x, 1000.0f, kflTol);
    cm.Apply();
    EXPECT_NEAR(view.m_xformWorld.row[3].x, 1000.0f, kflTol);

    // The shape dying mid-way leaves the camera where the curve last put it.
    g_frameclock.m_aclk[CLOCKK_Game].m_dt = 0.5f;
    cm.MoveAlongShape(line.pshape.get(), 1.0f);
    cm.Apply();
    line.pshape.reset();
    cm.Apply();
    EXPECT_FALSE(cm.FFollowingShape());
    EXPECT_NEAR(view.m_xformWorld.row[3].x, 500.0f, kflTol);
}

TEST_F(CameraModes, InterpolatedMovesStopAShapeMove)
{
    CView view;
    CCmInterpolated cm;
    cm.AttachToView(&view);
    SLineShape line(1000.0f);
    cm.MoveAlongShape(line.pshape.get(), 1.0f);
    cm.MoveTo({0.0f, 0.0f, 300.0f, 1.0f}, {}, 0.0f, 0.0f, 1.0f, 0);
    EXPECT_FALSE(cm.FFollowingShape());
    cm.MoveAlongShape(line.pshape.get(), 1.0f);
    cm.CutToPlacement({0.0f, 0.0f, 300.0f, 1.0f}, {}, 1.0f);
    EXPECT_FALSE(cm.FFollowingShape());
    EXPECT_NEAR(view.m_xformWorld.row[3].z, 300.0f, kflTol);
}

} // namespace
