#include "extern/standin/soundengine/soundengine.h"
#include "ne/core/frameclock.h"
#include "ne/phys/physset.h"
#include "ne/phys/physshape.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundmanager.h"
#include "ne/sound/soundmodes.h"
#include "ne/sound/soundplay.h"
#include "ne/world/worldmgr.h"
#include "tests/support/soundinfo.h"
#include "tools/physgen/physgen.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t khashEvent = 0x100;

// The listener at the origin, a wall 400 thick across the x axis from 300 to 700 (optional),
// views running and one second per frame.
struct SoundOcclusion : testing::Test
{
    SoundOcclusion() : m_info({{khashEvent, 81}})
    {
        g_soundmanager.m_posListener = g_vecOrigin;
        PhysGenBox({300, -200, -200, 1}, {700, 200, 200, 1}, m_shapedata);
        m_shape.Init(&m_shapedata.data, nullptr, &m_physset, &m_xformWall, 1);
        m_shape.fActive = 1;
        m_physset.m_ashape = &m_shape;
        m_physset.m_cShape = 1;
        m_dtUnslowedSaved = g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt;
        m_dtGameSaved = g_frameclock.m_aclk[CLOCKK_Game].m_dt;
        g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt = 1.0f / 30.0f;
        g_frameclock.m_aclk[CLOCKK_Game].m_dt = 1.0f;
    }
    ~SoundOcclusion() override
    {
        g_worldmgr.m_xp.RemoveQuerySet(&m_physset);
        g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt = m_dtUnslowedSaved;
        g_frameclock.m_aclk[CLOCKK_Game].m_dt = m_dtGameSaved;
        for (int i = 0; i < 2; ++i)
            Frame();
    }

    static void Frame()
    {
        g_soundmanager.StartOcclusionJob();
        g_soundmanager.FinishOcclusionJob();
        g_soundmanager.IssueProbes();
        g_soundmanager.Update();
        g_soundmanager.UpdateEmitters();
    }

    STestSoundInfo m_info;
    SPhysGenShape m_shapedata;
    SXform m_xformWall = g_xformIdentity;
    SPhysShape m_shape;
    CPhysSet m_physset;
    float m_dtUnslowedSaved = 0, m_dtGameSaved = 0;
};

TEST_F(SoundOcclusion, NearSoundsAreClearFarOnesClosedAndBetweenThemAWallsThicknessCounts)
{
    g_worldmgr.m_xp.AddQuerySet(&m_physset);
    const struct
    {
        const char *pszName;
        SVec4 pos;
        float occlusionMin, occlusionMax;
    } acase[] = {
        {"near", {100, 0, 0, 1}, 0.0f, 0.0f},
        {"behind the wall", {1000, 0, 0, 1}, 0.2f, 0.3f}, // about 0.65 x 400 / 1000
        {"beside the wall", {0, 1000, 0, 1}, 0.0f, 0.0f}, // nothing hit
        {"far", {4000, 0, 0, 1}, 1.0f, 1.0f},
    };
    for (const auto &c : acase) {
        CSound *psound = PlaySoundOnObjectBone(khashEvent, nullptr, -1, c.pos);
        CSoundEmitterPos *ppos = psound->m_ppos;
        Frame(); // posted
        Frame(); // probed and moved toward the target, at most 1 a second
        EXPECT_GE(ppos->m_occlusionTarget, c.occlusionMin) << c.pszName;
        EXPECT_LE(ppos->m_occlusionTarget, c.occlusionMax) << c.pszName;
        EXPECT_FLOAT_EQ(ppos->m_occlusion, ppos->m_occlusionTarget) << c.pszName;
        EXPECT_FLOAT_EQ(sndeng::OcclusionSet(psound->m_pemitter->m_gameobj), ppos->m_occlusion) << c.pszName;
        psound->Stop();
        ReleaseSound(psound);
        Frame();
    }
}

TEST_F(SoundOcclusion, SoundModeNineOrStoppedViewsKeepTheLastTargetsAndAtMost25ProbesGoOutAFrame)
{
    g_worldmgr.m_xp.AddQuerySet(&m_physset);
    CSound *apsound[30];
    for (int i = 0; i < 30; ++i)
        apsound[i] = PlaySoundOnObjectBone(khashEvent, nullptr, -1, {1000, float(i), 0, 1});
    Frame();
    AcquireSoundMode(9);
    Frame();
    EXPECT_EQ(g_soundmanager.m_cProbe, 0);
    EXPECT_EQ(apsound[0]->m_ppos->m_occlusionTarget, 0.0f);
    ReleaseSoundMode(9);
    g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt = 0.0f;
    Frame();
    EXPECT_EQ(g_soundmanager.m_cProbe, 0);
    g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt = 1.0f / 30.0f;
    Frame();
    EXPECT_EQ(g_soundmanager.m_cProbe, 25);
    Frame(); // the rest next frame, from where the pass stopped
    for (CSound *psound : apsound)
        EXPECT_GT(psound->m_ppos->m_occlusionTarget, 0.2f);
    for (CSound *psound : apsound) {
        psound->Stop();
        ReleaseSound(psound);
    }
}

} // namespace
