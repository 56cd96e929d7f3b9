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
#include "tests/support/physsetdef.h"
#include "tests/support/soundinfo.h"
#include "tests/support/worldobjects.h"
#include "tools/physgen/physgen.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t khashEvent = 0x100;

// The listener at the origin, a wall 400 thick across the x axis from 300 to 700 (optional),
// views running and one second per frame.
struct SoundOcclusion : SWorldObjectsFixture
{
    SoundOcclusion() : m_info({{khashEvent, 81}})
    {
        g_soundmanager.m_posListener = g_vecOrigin;
        m_wall.AddBox({300, -200, -200, 1}, {700, 200, 200, 1});
        m_wall.PBuild();
        m_dtUnslowedSaved = g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt;
        m_dtGameSaved = g_frameclock.m_aclk[CLOCKK_Game].m_dt;
        g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt = 1.0f / 30.0f;
        g_frameclock.m_aclk[CLOCKK_Game].m_dt = 1.0f;
    }
    ~SoundOcclusion() override
    {
        DestroyAll();
        g_worldmgr.m_xp.RefitTree();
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
    // The wall enters the query world as the body of an object at the origin.
    void ListWall()
    {
        PSpawnBody(&m_wall.def, g_vecOrigin);
        g_worldmgr.m_xp.RefitTree();
    }

    SPhysSetDefBuilder m_wall;
    float m_dtUnslowedSaved = 0, m_dtGameSaved = 0;
};

TEST_F(SoundOcclusion, NearSoundsAreClearFarOnesClosedAndBetweenThemAWallsThicknessCounts)
{
    ListWall();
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
    ListWall();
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
