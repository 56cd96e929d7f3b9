#include "extern/standin/soundengine/soundengine.h"
#include "ne/camera/view.h"
#include "ne/core/frameclock.h"
#include "ne/object/so.h"
#include "ne/sound/listener.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundmodes.h"
#include "ne/world/worldmgr.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A current view at (1000, 0, 0) looking along +y, and a listener starting at the origin.
struct SoundListener : testing::Test
{
    SoundListener()
    {
        m_pviewSaved = g_worldmgr.m_pviewCur;
        m_clkSaved = g_frameclock.m_aclk[CLOCKK_Game];
        g_frameclock.m_aclk[CLOCKK_Game].m_dt = 0.5f;
        m_view.SetLookAt({1000, 0, 0, 1}, {1000, 100, 0, 1}, 0, 0, 0);
        m_view.m_vel = {10, 0, 0, 0};
        g_worldmgr.m_pviewCur = &m_view;
        g_soundmanager.m_posListener = g_vecOrigin;
        g_soundmanager.m_posListenerMark = g_vecOrigin;
    }
    ~SoundListener() override
    {
        g_worldmgr.m_pviewCur = m_pviewSaved;
        g_frameclock.m_aclk[CLOCKK_Game] = m_clkSaved;
    }

    CView m_view;
    CView *m_pviewSaved = nullptr;
    STickClock m_clkSaved = {};
};

TEST_F(SoundListener, FollowsTheCameraFourFifthsOfTheWayEachFrameAndTakesItsAxesAndMotion)
{
    struct
    {
        float x;
        bool fMoved;
    } const aframe[] = {{800, true}, {960, true}, {992, false}, {998.4f, false}};
    for (const auto &frame : aframe) {
        g_soundmanager.UpdateListener();
        EXPECT_NEAR(g_soundmanager.m_posListener.x, frame.x, 1e-2f);
        EXPECT_EQ(g_soundmanager.m_fListenerMoved, frame.fMoved) << frame.x;
    }
    EXPECT_NEAR(g_soundmanager.m_vecListenerFront.y, 1.0f, 1e-5f);
    EXPECT_NEAR(g_soundmanager.m_vecListenerMotion.x, 20.0f, 1e-4f); // 10 units over half a second
    // The inverse frame takes the listener to its own origin.
    const SVec4 posLocal =
        SXform::TransformPoint(g_soundmanager.m_posListener, g_soundmanager.m_xformListenerInv);
    EXPECT_NEAR(posLocal.x, 0.0f, 1e-2f);
    EXPECT_NEAR(posLocal.y, 0.0f, 1e-2f);
}

TEST_F(SoundListener, SoundModeNineAndABrokenCameraLeaveItWhereItIs)
{
    AcquireSoundMode(9);
    g_soundmanager.UpdateListener();
    ReleaseSoundMode(9);
    EXPECT_EQ(g_soundmanager.m_posListener.x, 0.0f);

    SXform xform = g_xformIdentity;
    xform.row[0].x = std::numeric_limits<float>::quiet_NaN();
    m_view.SetWorldMatrix(xform);
    g_soundmanager.UpdateListener();
    EXPECT_EQ(g_soundmanager.m_posListener.x, 0.0f);
    EXPECT_FALSE(std::isnan(g_soundmanager.m_vecListenerFront.x));
}

TEST_F(SoundListener, WithoutACameraItSettlesOnTheOrigin)
{
    g_worldmgr.m_pviewCur = nullptr;
    g_soundmanager.m_posListener = {100, 0, 0, 1};
    g_soundmanager.UpdateListener();
    EXPECT_NEAR(g_soundmanager.m_posListener.x, 20.0f, 1e-4f);
    EXPECT_EQ(g_soundmanager.m_vecListenerFront.x, 1.0f);
    EXPECT_EQ(g_soundmanager.m_vecListenerMotion.x, 0.0f);
}

TEST_F(SoundListener, APlacedListenerOfHighestPriorityAndThenTheNewestTakesTheFocus)
{
    CXo xoOlder, xoNewer;
    xoOlder.SetPosWorld({0, 500, 0, 0});
    xoNewer.SetPosWorld({0, -500, 0, 0});
    auto *plistenerOlder = new CListener(&xoOlder, {0, 0, 10, 0}, 1.0f, 5);
    auto *plistenerNewer = new CListener(&xoNewer, {0, 0, 10, 0}, 0.5f, 5);
    g_soundmanager.m_posListener = {500, -250, 5, 1}; // halfway from the camera: stays put
    g_soundmanager.UpdateListener();
    EXPECT_NEAR(g_soundmanager.m_posListener.x, 500.0f, 1e-3f);
    EXPECT_NEAR(g_soundmanager.m_posListener.y, -250.0f, 1e-3f);

    delete plistenerNewer; // the older one takes over, at full weight
    g_soundmanager.UpdateListener();
    EXPECT_NEAR(g_soundmanager.m_posListener.x, 500.0f - 0.8f * 500.0f, 1e-3f);
    EXPECT_NEAR(g_soundmanager.m_posListener.y, -250.0f + 0.8f * 750.0f, 1e-3f);

    auto *plistenerFirst = new CListener(nullptr, {1000, 0, 0, 1}, 0.0f, 1); // lower priority
    g_soundmanager.UpdateListener();
    EXPECT_NEAR(g_soundmanager.m_posListener.y, 470.0f, 1e-2f); // still the older one
    delete plistenerOlder;
    delete plistenerFirst;
    EXPECT_TRUE(g_soundmanager.m_aplistener.empty());
}

TEST_F(SoundListener, TheSoundEngineHearsFromTheListenerInItsOwnUnitsAndAxes)
{
    g_soundmanager.m_posListener = {100, 200, 300, 1};
    g_soundmanager.m_vecListenerFront = {0, 1, 0, 0};
    g_soundmanager.m_vecListenerTop = {0, 0, 1, 0};
    g_soundmanager.SendListenerTransform();
    sndeng::SSoundTransform transform;
    for (uint64_t gameobj : {kgameobjListener, kgameobjPadListener, kgameobjHaptics}) {
        ASSERT_TRUE(sndeng::FGetPosition(gameobj, &transform));
        EXPECT_FLOAT_EQ(transform.pos[0], 1.0f);
        EXPECT_FLOAT_EQ(transform.pos[1], -2.0f);
        EXPECT_FLOAT_EQ(transform.pos[2], 3.0f);
        EXPECT_FLOAT_EQ(transform.front[1], -1.0f);
    }
    ASSERT_TRUE(sndeng::FGetPosition(kgameobjAuxQuadDelay, &transform));
    EXPECT_FLOAT_EQ(transform.pos[1], -2.0f);
    EXPECT_FLOAT_EQ(transform.front[0], 1.0f);
    EXPECT_FLOAT_EQ(transform.top[2], 1.0f);
}

} // namespace
