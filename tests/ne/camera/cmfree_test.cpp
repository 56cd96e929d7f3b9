#include "ne/camera/cmfollow.h"
#include "ne/camera/cmmanual.h"
#include "ne/camera/cmmouse.h"
#include "tests/ne/camera/camerafixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using FreeCamera = SCameraFixture;

struct SOrbitCase
{
    const char *name;
    int32_t submode;
    float c;       // forward input held for ten seconds
    float distEnd; // expected orbit distance
};

class FreeCameraOrbit : public SCameraFixture, public ::testing::WithParamInterface<SOrbitCase>
{
};

TEST_P(FreeCameraOrbit, OrbitDistanceStaysInItsBounds)
{
    const SOrbitCase &oc = GetParam();
    CView *pview = PCurrentView();
    CCmManual *pcm = pview->PCmManual();
    pcm->SetSubmode(oc.submode);
    pcm->AttachToView(pview);
    ASSERT_EQ(pcm->m_iTarget, 0);
    SCmManualInput in;
    in.c = oc.c;
    for (int i = 0; i < 100; ++i)
        pcm->Step(in, 0.1f);
    EXPECT_NEAR(pcm->m_atarget[0].dist, oc.distEnd, 1e-2f);
    // The camera sits at the distance from the orbit point.
    const SVec4 p = pcm->OrbitPoint(pcm->m_atarget[0]);
    const SVec4 &pos = pview->m_xformWorld.row[3];
    EXPECT_NEAR(std::hypot(p.x - pos.x, p.y - pos.y, p.z - pos.z), oc.distEnd, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Submodes, FreeCameraOrbit,
                         ::testing::Values(SOrbitCase{"TwoIn", 2, 1.0f, 200.0f},
                                           SOrbitCase{"TwoOut", 2, -1.0f, 2000.0f},
                                           SOrbitCase{"ThreeIn", 3, 1.0f, 50.0f},
                                           SOrbitCase{"ThreeOut", 3, -1.0f, 500.0f + 1600.0f * 10.0f}),
                         [](const ::testing::TestParamInfo<SOrbitCase> &info) { return info.param.name; });

TEST_F(FreeCamera, SecondUserSpeedsAndTheZoomStayInTheirBounds)
{
    CCmManual cm;
    cm.SetSubmode(4);
    SCmManualInput in;
    in.fPadUp = true;
    for (int i = 0; i < 50; ++i)
        cm.Step(in, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(cm.m_speedMove, 4.0f);
    in = {};
    in.fPadLeft = true;
    for (int i = 0; i < 10; ++i)
        cm.Step(in, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(cm.m_speedTurn, 0.3f);
    in = {};
    in.zoom = 1e6f;
    cm.Step(in, 1.0f);
    EXPECT_FLOAT_EQ(cm.m_fov, 0.01f);
    in.zoom = -1e6f;
    cm.Step(in, 1.0f);
    EXPECT_FLOAT_EQ(cm.m_fov, 3.0f);
}

TEST_F(FreeCamera, LeaveButtonWhileTheFixedCameraDrivesSwitchesTheFreeCamerasOff)
{
    CView *pview = PCurrentView();
    ASSERT_TRUE(FIsCurrentViewCameraOfType(1));
    CCmManual *pcm = pview->m_pcmManual;
    pview->PCmFixed()->AttachToView(pview);
    pview->PCmFollow()->AttachToView(pview);
    ASSERT_EQ(pview->m_pcmActive, static_cast<CCm *>(pview->m_pcmFixed));
    SCmManualInput in;
    in.fLeave = true;
    pcm->Step(in, 1.0f / 60.0f);
    EXPECT_EQ(pview->m_apcm.size(), 0u);
    EXPECT_EQ(pview->m_pcmActive, nullptr);
}

TEST_F(FreeCamera, FreeFlightMovesAlongTheCameraAxes)
{
    CView *pview = PCurrentView();
    ASSERT_TRUE(FIsCurrentViewCameraOfType(1));
    CCmManual *pcm = pview->m_pcmManual;
    const SVec4 posStart = pview->m_xformWorld.row[3];
    const SVec4 fwd = pview->m_xformWorld.row[0];
    SCmManualInput in;
    in.c = 1.0f;
    pcm->Step(in, 0.5f);
    EXPECT_FLOAT_EQ(pview->m_fov, 0.85f);
    // 1600 units per second at full input and base speed 1.
    const SVec4 &pos = pview->m_xformWorld.row[3];
    EXPECT_NEAR(pos.x - posStart.x, 800.0f * fwd.x, 0.5f);
    EXPECT_NEAR(pos.z - posStart.z, 800.0f * fwd.z, 0.5f);
    // Leaving the free camera cuts the view.
    pview->RequestReset(0, g_vecZero);
    CCmManual::SwitchFreeCamerasOff();
    EXPECT_EQ(pview->m_levelReset, 1);
}

SInputEvent Event(int32_t inevk, uint32_t grf, float x, float y, float wheel = 0.0f)
{
    SInputEvent event = {};
    event.m_inevk = inevk;
    event.m_grf = grf;
    event.m_x = x;
    event.m_y = y;
    event.m_wheel = wheel;
    event.m_key = -1;
    return event;
}

TEST_F(FreeCamera, MouseWheelResetsATinyPivotDistanceFirst)
{
    CView view;
    view.SetWorldMatrix(g_xformIdentity);
    CCmMouse cm;
    cm.AttachToView(&view);
    cm.m_distPivot = 0.05f;
    EXPECT_TRUE(cm.HandleInputEvent(Event(INEVK_Wheel, 0, 0.0f, 0.0f, 0.01f)));
    cm.Step(0.0f, 0.0f, 1920.0f, 1080.0f, 1.0f / 60.0f);
    // 10 x 2000 x 0.01 along the forward axis; the pivot is now 1800 away.
    EXPECT_NEAR(view.m_xformWorld.row[3].x, 200.0f, 1e-2f);
    EXPECT_NEAR(cm.m_distPivot, 1800.0f, 1e-2f);
    cm.DetachFromView();
}

TEST_F(FreeCamera, MouseOrbitDragTurnsByPixels)
{
    CView view;
    view.SetWorldMatrix(g_xformIdentity);
    CCmMouse cm;
    cm.AttachToView(&view);
    // Pointer button 0x10 with modifier 4 orbits.
    EXPECT_TRUE(cm.HandleInputEvent(Event(INEVK_LeftDown, 0x14, 400.0f, 300.0f)));
    EXPECT_EQ(cm.m_dragState, CMDRAG_Orbit);
    cm.Step(500.0f, 300.0f, 1920.0f, 1080.0f, 1.0f / 60.0f);
    SVec4 ang;
    SXform::EulerFromXform(ang, view.m_xformWorld);
    EXPECT_NEAR(ang.z, -0.4f, 1e-4f);
    // The camera stays on the sphere around the pivot 2000 ahead of where the drag began.
    const SVec4 &pos = view.m_xformWorld.row[3];
    EXPECT_NEAR(std::hypot(pos.x - 2000.0f, pos.y, pos.z), 2000.0f, 0.5f);
    // A release of an unknown code ends the drag and gives the focus up.
    EXPECT_TRUE(cm.HandleInputEvent(Event(INEVK_LeftUp, 0x10, 500.0f, 300.0f)));
    EXPECT_EQ(cm.m_dragState, CMDRAG_None);
    EXPECT_FALSE(g_inputq.FIsFocusSink(&cm.m_sink));
    // A press without a drag code is not consumed.
    EXPECT_FALSE(cm.HandleInputEvent(Event(INEVK_LeftDown, 0x10, 0.0f, 0.0f)));
    cm.DetachFromView();
}

} // namespace
