#include "warpharness.h"

#include "ne/camera/view.h"
#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/world/gamemode.h"
#include "tests/support/boundtaskgraph.h"

// What a warp's release does for the hero who arrives: a health floor and the trait hold back.

namespace {

using namespace qmwarp;

class CReleaseHero final : public CStep
{
public:
    int32_t ClassId() const override { return 15; }
};

float s_flStat161 = 0.0f;

TEST_F(WarpTrace, ReleaseRaisesTheHeroToItsHealthFloorAndGivesBackTheTraitHold)
{
    struct SCase
    {
        float flHealth;
        int32_t deathState;
        float flStat; // stat 161; below 0: no stats installed
        uint32_t grf2;
        float flWant;
        int32_t deathWant;
    };
    const SCase acase[] = {
        {10.0f, 0, -1.0f, 0, 25.0f, 0},                    // the fixed floor without stats
        {10.0f, 0, 60.0f, 0, 60.0f, 0},                    // a higher stat raises it
        {80.0f, 0, 60.0f, 0, 80.0f, 0},                    // a healthier hero keeps its health
        {80.0f, 0, 60.0f, kgrf2WarpFullHealth, 100.0f, 0}, // flags2 0x1000: the cap
        {0.0f, 3, 30.0f, 0, 30.0f, 0},                     // a dead hero is healed back
        {10.0f, 3, 30.0f, 0, 40.0f, 0},                    // once: the heal adds to what it had
    };
    CLo *pheroSaved = g_pHero;
    auto *pfnSaved = g_pfnHeroStatGet;
    for (const SCase &c : acase) {
        CReleaseHero hero;
        hero.m_flHealth = c.flHealth;
        hero.m_deathState = c.deathState;
        g_pHero = &hero;
        s_flStat161 = c.flStat;
        g_pfnHeroStatGet = c.flStat < 0.0f ? nullptr : +[](int32_t stat) { return stat == 161 ? s_flStat161 : 0.0f; };
        SWarpParams params;
        SWarpOptions options;
        options.grf2 = c.grf2;
        {
            CWarpRequest req(params, options);
            EXPECT_EQ(hero.m_cTraitHold, 1);
            req.OnRelease();
            EXPECT_EQ(hero.m_cTraitHold, 0);
            EXPECT_EQ(req.m_fHeroTraitHold, 0);
        }
        EXPECT_EQ(hero.m_cTraitHold, 0) << "released twice";
        EXPECT_FLOAT_EQ(hero.m_flHealth, c.flWant) << c.flHealth << " " << c.flStat;
        EXPECT_EQ(hero.m_deathState, c.deathWant);
    }
    g_pHero = pheroSaved;
    g_pfnHeroStatGet = pfnSaved;
}

// The release hands the current view the reset level and look direction the arrival chose.
TEST_F(WarpTrace, ReleaseResetsTheViewAsTheArrivalAsked)
{
    CView view;
    CView *pviewSaved = g_worldmgr.m_pviewCur;
    g_worldmgr.m_pviewCur = &view;
    for (int32_t level : {1, 2}) {
        view.m_levelReset = 0;
        view.m_fResetRequested = 0;
        CWarpRequest req{SWarpParams(), SWarpOptions()};
        req.SetViewReset(level, SVec4{0.0f, 0.5f, 0.25f, 0.25f});
        req.OnRelease();
        EXPECT_EQ(view.m_fResetRequested, 1) << level;
        EXPECT_EQ(view.m_levelReset, level);
    }
    g_worldmgr.m_pviewCur = pviewSaved;
}

// At its end a New Game Plus warp whose story tracks nothing, or only a finished mission, goes
// back to the title when that was asked for; the story or another mode goes nowhere.
TEST_F(WarpTrace, DoneReturnsANewGamePlusGameToTheTitleOnlyWithNothingLeftToFollow)
{
    SBoundTaskGraph graph("node m\ninst a node=m\nentry a\n");
    ASSERT_TRUE(graph.m_fBound);
    g_taskgraphmgr.GoLive(nullptr, 1);
    const STaskNode *pnodeM = g_taskgraphmgr.PTaskNodeByName(HashName("m"));
    const struct
    {
        uint8_t gamemode;
        bool fTracked;
        bool fRequested;
        bool fWantTitle;
    } acase[] = {
        {kGamemodeNewGamePlus, false, true, true},
        {kGamemodeNewGamePlus, true, true, false}, // "m" is still to be played
        {kGamemodeNewGamePlus, false, false, false},
        {kGamemodeStory, false, true, false},
    };
    const uint8_t gamemodeSaved = g_gamestate.m_keySlot.bKind;
    for (const auto &c : acase) {
        g_gamestate.m_keySlot.bKind = c.gamemode;
        g_fReturnToTitleRequested = c.fRequested;
        g_taskgraphmgr.m_pnodeTracked = c.fTracked ? pnodeM : nullptr;
        {
            CWarpRequest req{SWarpParams(), SWarpOptions()};
            req.OnDone();
        }
        EXPECT_EQ(g_worldmgr.m_apwproc.C(), c.fWantTitle ? 1 : 0)
            << int(c.gamemode) << " " << c.fTracked << " " << c.fRequested;
        if (c.fWantTitle) {
            EXPECT_EQ(g_taskgraphmgr.m_pnodeTracked, nullptr) << "the title clears the tracked mission";
        }
        for (CWorldProcess *pwproc : g_worldmgr.m_apwproc) {
            static_cast<CWarpRequest *>(pwproc)->SetState(WARPSTATE_Done);
            delete pwproc;
        }
        g_worldmgr.m_apwproc.m_c = 0;
        g_worldmgr.m_pwprocCur = nullptr;
    }
    g_fReturnToTitleRequested = 0;
    g_taskgraphmgr.m_pnodeTracked = nullptr;
    g_gamestate.m_keySlot.bKind = gamemodeSaved;
}

// A spawn-record request still in flight for this warp is cancelled at its end; one sent for a
// newer request is left alone.
TEST_F(WarpTrace, DoneCancelsItsOwnSpawnRecordRequest)
{
    for (int32_t idOffset : {0, 1}) {
        g_netsession.m_stateSpawnRecord = 1;
        {
            CWarpRequest req{SWarpParams(), SWarpOptions()};
            req.m_tickRetry = 100;
            req.m_idSpawnRequest = g_netsession.m_idRequestCur + idOffset;
            req.OnDone();
        }
        EXPECT_EQ(g_netsession.m_stateSpawnRecord, idOffset == 0 ? -1 : 1);
    }
}

} // namespace
