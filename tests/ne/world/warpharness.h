#pragma once

#include "ne/boot/worldcatalog.h"
#include "ne/cine/screenfade.h"
#include "ne/converse/installmgr.h"
#include "ne/coop/netsession.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/file/packkind.h"
#include "ne/file/packpager.h"
#include "ne/file/packset.h"
#include "ne/online/leaderboard.h"
#include "ne/profile/playerprofile.h"
#include "ne/scene/loadingpulse.h"
#include "ne/sound/soundmodes.h"
#include "ne/sound/worldsound.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Whole warps through the world's process pump against a small catalog, with the performance
// counter and the clocks under the test's hand.

namespace qmwarp {

inline std::vector<std::string> *g_ptrace = nullptr;
// The request's flags and keep mask as it entered UnloadHero.
inline uint32_t g_grfAtUnloadHero = 0;
inline uint64_t g_grfKeepAtUnloadHero = 0;

inline void RecordState(const CWarpRequest *preq, int32_t state)
{
    g_ptrace->push_back(CWarpRequest::StateName(state));
    if (state == WARPSTATE_UnloadHero) {
        g_grfAtUnloadHero = preq->m_grf;
        g_grfKeepAtUnloadHero = preq->m_grfKeep;
    }
}

inline SCatalogWorld World(const char *pszName, std::vector<std::pair<const char *, int>> aitem)
{
    SCatalogWorld world;
    world.strName = pszName;
    for (const auto &[pszPack, kind] : aitem)
        world.aitem.push_back(SCatalogItem{pszPack, uint64_t(HashName(pszPack)), kind});
    return world;
}

class WarpTrace : public testing::Test
{
protected:
    void SetUp() override
    {
        g_ptrace = &m_trace;
        g_screenfade = SScreenFadeState();
        g_loadingpulse.m_state = CLoadingPulse::kstateHidden;
        CWarpRequest::s_pfnStateEntered = RecordState;
        CWorldCatalog *pcatalog = PWorldCatalog();
        pcatalog->m_aworld = {
            World("game.sprig", {{"game_levels", 2}}),
            World("fixture_a", {{"fixture_a_base", 14}, {"fixture_a_sets", 1}}),
            World("fixture_b", {{"fixture_b_base", 14}}),
            World("island_a", {{"island_a_main", 22}, {"shared_isles", 5}}),
            World("island_b", {{"island_b_main", 22}, {"shared_isles", 5}, {"island_b_props", 6},
                               {"island_b_odd", 40}}),
        };
        pcatalog->m_state = CATALOGSTATEK_Loaded;
        g_frameclock.m_arFactor[9] = 1.0f;
        m_pfnCounterSaved = CFrameClock::s_links.pfnCounter;
        m_qpcSaved = CFrameClock::s_qpcPerSecond;
        CFrameClock::s_links.pfnCounter = [] { return s_qpcNow; };
        CFrameClock::s_qpcPerSecond = 30000; // 1000 per frame
        s_qpcNow = 0;
        // A warp records its arrival in the current slot: every test starts from the same slots.
        m_keySlotSaved = g_gamestate.m_keySlot;
        m_dataSaved = g_gamestate.m_dataLive;
    }

    void TearDown() override
    {
        // A warp left running gives back what it holds before it goes.
        for (CWorldProcess *pwproc : g_worldmgr.m_apwproc) {
            if (pwproc->m_priority == 0)
                static_cast<CWarpRequest *>(pwproc)->SetState(WARPSTATE_Done);
            delete pwproc;
        }
        g_worldmgr.m_apwproc.m_c = 0;
        g_worldmgr.m_pwprocCur = nullptr;
        // A warp that loaded a world left the world's default light in it.
        if (g_worldmgr.m_pbasicDefaultLight)
            g_worldmgr.UnloadWorld();
        g_worldmgr.ClearPackage();
        g_worldmgr.m_recWorld.strName = CStr();
        g_worldmgr.m_recWorld.arylevel.clear();
        g_worldmgr.m_recWorld.aryhashPackRequested.m_c = 0;
        g_worldmgr.m_hashWorldName = -1;
        CWorldCatalog *pcatalog = PWorldCatalog();
        pcatalog->m_aworld.clear();
        pcatalog->m_state = CATALOGSTATEK_MustRead;
        CWarpRequest::s_pfnStateEntered = nullptr;
        CFrameClock::s_links.pfnCounter = m_pfnCounterSaved;
        CFrameClock::s_qpcPerSecond = m_qpcSaved;
        g_screenfade = SScreenFadeState();
        g_loadingpulse.m_state = CLoadingPulse::kstateHidden;
        g_netsession.m_stateConnection = 3;
        g_netsession.m_aaddrPending.clear();
        g_netsession.m_tickAddrPending = TICK_NEVER;
        g_netsession.m_fHostRecord = 0;
        g_netsession.m_wHostReady = 0;
        g_netsession.m_fHostAnswer = 0;
        g_netsession.m_stateSpawnRecord = -1;
        g_leaderboardstate = CLeaderboardState();
        g_installmgr.m_cRemaining = 0;
        // A warp that loaded a world stored it as the slot's world.
        g_gamestate.m_strWorldSaved = CStr();
        g_gamestate.m_keySlot = m_keySlotSaved;
        g_gamestate.m_dataLive = m_dataSaved;
    }

    // The world as if it had loaded this package and world.
    void SetCurrent(const char *pszPackage, const char *pszWorld)
    {
        if (pszPackage)
            g_worldmgr.SetPackage(*PWorldCatalog()->PFindWorld(pszPackage));
        if (pszWorld)
            g_worldmgr.SetWorld(*PWorldCatalog()->PFindWorld(pszWorld));
    }

    bool FRequest(const char *pszSprig, const char *pszWorld, uint32_t grf = 0)
    {
        SWarpParams params;
        params.strSprigName = CStr(pszSprig);
        params.strWorldName = CStr(pszWorld);
        SWarpOptions options;
        options.grf = grf;
        m_trace = {"Pending"};
        return g_worldmgr.RequestWarp(params, options);
    }

    // One frame of the world's process pump; frame time moves on by a thirtieth of a second.
    void Frame()
    {
        ++g_worldmgr.m_cFrameBegun;
        g_worldmgr.UpdateProcessQueue();
        g_packset.Tick();
        g_frameclock.m_aclk[CLOCKK_Frame].m_tick += TICKS_PER_SECOND / 30;
        g_frameclock.m_aclk[CLOCKK_Game].m_tick += TICKS_PER_SECOND / 30;
        s_qpcNow += 1000;
    }

    // Runs frames until the queue is empty; false when it never empties.
    bool FRunToEnd(int cFrameMax = 300)
    {
        for (int i = 0; i < cFrameMax && !g_worldmgr.m_apwproc.FEmpty(); ++i)
            Frame();
        if (!g_worldmgr.m_apwproc.FEmpty())
            ADD_FAILURE() << "stuck in " << PFront()->GetStateName() << " fade " << g_screenfade.state << " end "
                          << g_screenfade.tickEnd << " now " << g_frameclock.m_aclk[CLOCKK_Frame].m_tick
                          << " queued " << g_worldmgr.m_apwproc.C();
        return g_worldmgr.m_apwproc.FEmpty();
    }

    // A warp made live at the state without running its steps: the world's current process.
    static CWarpRequest *PLiveAt(int32_t state, const SWarpParams &params, uint32_t grf)
    {
        SWarpOptions options;
        options.grf = grf;
        auto *preq = new CWarpRequest(params, options);
        preq->m_state = state;
        g_worldmgr.m_apwproc.Append(preq);
        g_worldmgr.m_pwprocCur = preq;
        return preq;
    }

    CWarpRequest *PFront() const
    {
        return g_worldmgr.m_apwproc.FEmpty() ? nullptr : static_cast<CWarpRequest *>(g_worldmgr.m_apwproc[0]);
    }

    bool FPassed(const char *pszState) const
    {
        return std::find(m_trace.begin(), m_trace.end(), pszState) != m_trace.end();
    }

    // Everything a warp takes is back where it was.
    void ExpectEverythingGivenBack()
    {
        // The fade back takes its time.
        g_frameclock.m_aclk[CLOCKK_Frame].m_tick += TICKS_PER_SECOND;
        EXPECT_EQ(CScreenFade::State(&g_screenfade), CScreenFade::kstateClear);
        EXPECT_EQ(CSoundModeHolds(3), 0);
        EXPECT_EQ(g_worldsound.cAmbientPause, 0);
        EXPECT_EQ(g_worldsound.cUnload, 0);
        EXPECT_EQ(g_frameclock.m_arFactor[9], 1.0f);
        for (int32_t cHold : g_worldmgr.m_acLock)
            EXPECT_EQ(cHold, 0);
        EXPECT_EQ(g_packpager.m_grfBlock, 0u);
        EXPECT_EQ(g_packpager.m_grfKeepOnly, 0u);
        EXPECT_EQ(g_worldmgr.m_cWarp, 0);
    }

    std::vector<std::string> m_trace;
    int64_t (*m_pfnCounterSaved)() = nullptr;
    int64_t m_qpcSaved = 0;
    CGameState::SSlotKey m_keySlotSaved;
    SProfileData m_dataSaved;
    static inline int64_t s_qpcNow = 0;
};

} // namespace qmwarp
