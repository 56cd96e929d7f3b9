#include "ne/boot/worldcatalog.h"
#include "ne/cine/screenfade.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/file/packkind.h"
#include "ne/file/packpager.h"
#include "ne/file/packset.h"
#include "ne/scene/loadingpulse.h"
#include "ne/sound/soundmodes.h"
#include "ne/sound/worldsound.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Whole warps through the state machine against a small catalog: which states they pass, which
// flags they take and what they give back.

namespace {

std::vector<std::string> *g_ptrace = nullptr;
// The request's flags and keep mask as it entered UnloadHero.
uint32_t g_grfAtUnloadHero = 0;
uint64_t g_grfKeepAtUnloadHero = 0;

void RecordState(const CWarpRequest *preq, int32_t state)
{
    g_ptrace->push_back(CWarpRequest::StateName(state));
    if (state == WARPSTATE_UnloadHero) {
        g_grfAtUnloadHero = preq->m_grf;
        g_grfKeepAtUnloadHero = preq->m_grfKeep;
    }
}

SCatalogWorld World(const char *pszName, std::vector<std::pair<const char *, int>> aitem)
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
        CFrameClock::s_qpcPerSecond = 1000;
        s_qpcNow = 0;
    }

    void TearDown() override
    {
        for (CWorldProcess *pwproc : g_worldmgr.m_apwproc)
            delete pwproc;
        g_worldmgr.m_apwproc.m_c = 0;
        g_worldmgr.m_pwprocCur = nullptr;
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
        s_qpcNow += 1000 / 30;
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
    static inline int64_t s_qpcNow = 0;
};

TEST_F(WarpTrace, TeleportRunsStraightToTheLoadStatesAndUnloadsNothing)
{
    SetCurrent("game.sprig", "fixture_a");
    ASSERT_TRUE(FRequest("game.sprig", "fixture_a"));
    ASSERT_TRUE(FRunToEnd());
    ASSERT_GE(m_trace.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(m_trace.begin(), m_trace.begin() + 5),
              (std::vector<std::string>{"Pending", "Start", "HideScreen", "UnloadStart", "WaitForNetConnection"}));
    EXPECT_EQ(m_trace.back(), "Done");
    EXPECT_FALSE(FPassed("UnloadHero"));
    EXPECT_FALSE(FPassed("UnloadRestWorld"));
    EXPECT_STREQ(g_worldmgr.CurrentWorldName().Psz(), "fixture_a");
    EXPECT_STREQ(g_worldmgr.CurrentPackageName().Psz(), "game.sprig");
    ExpectEverythingGivenBack();
}

TEST_F(WarpTrace, PackageChangeReloadsEverythingAndResetsTheStory)
{
    SetCurrent("game.sprig", "fixture_a");
    ASSERT_TRUE(FRequest("", "fixture_b"));
    Frame();
    CWarpRequest *preq = PFront();
    ASSERT_NE(preq, nullptr);
    // Start has ended; the fade of HideScreen is still running.
    EXPECT_EQ(preq->m_state, WARPSTATE_HideScreen);
    EXPECT_EQ(preq->m_grf & 0x203u, 0x203u);
    EXPECT_EQ(g_worldmgr.m_cWarp, 1);
    ASSERT_TRUE(FRunToEnd());
    EXPECT_TRUE(FPassed("UnloadHero"));
    EXPECT_TRUE(FPassed("UnloadRestWorld"));
    EXPECT_EQ(m_trace.back(), "Done");
    EXPECT_STREQ(g_worldmgr.CurrentWorldName().Psz(), "fixture_b");
    EXPECT_EQ(g_worldmgr.CurrentPackageName().Cch(), 0);
    ExpectEverythingGivenBack();
}

TEST_F(WarpTrace, SpecialWorldToSpecialWorldReloadsWithoutStoryResetKeepingOnlyNewPacks)
{
    SetCurrent("game.sprig", "island_a");
    g_worldmgr.m_recWorld.aryhashPackRequested.Append(uint64_t(HashName("shared_isles")));
    ASSERT_TRUE(FRequest("game.sprig", "island_b"));
    ASSERT_TRUE(FRunToEnd());
    ASSERT_TRUE(FPassed("UnloadHero"));
    EXPECT_EQ(g_grfAtUnloadHero & 0x203u, 0x1u);
    // The new packs' kinds 22 and 6 and what they depend on; the listed kind 5 pack and the
    // kind beyond the table set nothing.
    uint64_t grfExpected = (1ull << 22) | (1ull << 6);
    for (uint64_t grfBefore = 0; grfBefore != grfExpected;) {
        grfBefore = grfExpected;
        for (int kind = 0; kind < 36; ++kind)
            if ((grfExpected >> kind) & 1)
                grfExpected |= PackKindDependMask(kind);
    }
    EXPECT_EQ(g_grfKeepAtUnloadHero, grfExpected);
    EXPECT_STREQ(g_worldmgr.CurrentWorldName().Psz(), "island_b");
    ExpectEverythingGivenBack();
}

// Every early end goes through Done, which gives back whatever the warp had taken by then.
struct SEarlyEnd
{
    const char *pszName;
    const char *pszSprig;
    const char *pszWorld;
    uint32_t grf;
    const char *pszStateBeforeDone;
};

class WarpEarlyEnd : public WarpTrace, public testing::WithParamInterface<SEarlyEnd>
{
};

TEST_P(WarpEarlyEnd, GivesBackScreenSoundTimeLocksAndPacks)
{
    const SEarlyEnd &end = GetParam();
    SetCurrent("game.sprig", "fixture_a");
    ASSERT_TRUE(FRequest(end.pszSprig, end.pszWorld, end.grf));
    ASSERT_TRUE(FRunToEnd());
    ASSERT_GE(m_trace.size(), 2u);
    EXPECT_EQ(m_trace.back(), "Done");
    EXPECT_EQ(m_trace[m_trace.size() - 2], end.pszStateBeforeDone);
    EXPECT_FALSE(FPassed("Release"));
    ExpectEverythingGivenBack();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WarpEarlyEnd,
    testing::Values(SEarlyEnd{"UnknownPackageAndWorld", "nowhere.sprig", "nowhere", 0, "Start"},
                    SEarlyEnd{"NoWorldName", "game.sprig", "", 0, "ResolveWorld"},
                    SEarlyEnd{"WorldMissingFromCatalog", "game.sprig", "nowhere", 0, "FinishInstall"},
                    SEarlyEnd{"NoHostWorldName", "game.sprig", "fixture_b", 0x4000, "LoadStory"}),
    [](const testing::TestParamInfo<SEarlyEnd> &info) { return std::string(info.param.pszName); });

TEST_F(WarpTrace, SecondRequestIsRefusedUntouchedOrQueuedBehind)
{
    SetCurrent("game.sprig", "fixture_a");
    ASSERT_TRUE(FRequest("game.sprig", "fixture_b"));
    Frame();
    CWarpRequest *preq = PFront();
    const int32_t state = preq->m_state;
    const uint32_t grf = preq->m_grf;
    EXPECT_FALSE(FRequest("game.sprig", "fixture_a"));
    EXPECT_EQ(g_worldmgr.m_apwproc.C(), 1);
    EXPECT_EQ(preq->m_state, state);
    EXPECT_EQ(preq->m_grf, grf);
    EXPECT_EQ(preq->m_fAbort, 0);

    ASSERT_TRUE(FRequest("game.sprig", "fixture_a", kgrfWarpQueue));
    ASSERT_EQ(g_worldmgr.m_apwproc.C(), 2);
    EXPECT_EQ(preq->m_fAbort, 0);
    ASSERT_TRUE(FRunToEnd(600));
    EXPECT_STREQ(g_worldmgr.CurrentWorldName().Psz(), "fixture_a");
}

TEST_F(WarpTrace, UnloadOnlyEmptiesTheWorldAndEndsThroughRelease)
{
    SetCurrent("game.sprig", "fixture_a");
    m_trace = {"Pending"};
    g_worldmgr.RequestUnloadWorld();
    ASSERT_TRUE(FRunToEnd());
    EXPECT_TRUE(FPassed("UnloadRestWorld"));
    ASSERT_GE(m_trace.size(), 3u);
    EXPECT_EQ(m_trace[m_trace.size() - 2], "Release");
    EXPECT_EQ(g_worldmgr.CurrentWorldName().Cch(), 0);
    EXPECT_EQ(g_worldmgr.CurrentPackageName().Cch(), 0);
    ExpectEverythingGivenBack();
    // Nothing to unload: no request is made.
    g_worldmgr.RequestUnloadWorld();
    EXPECT_TRUE(g_worldmgr.m_apwproc.FEmpty());
}

} // namespace

namespace {

TEST_F(WarpTrace, MissingWorldSendsOneWarpToTheTitleAndAMissingTitleEndsThere)
{
    SetCurrent("game.sprig", "fixture_a");
    PWorldCatalog()->m_aworld.push_back(World("wispen_title", {{"title_base", 14}}));
    g_worldmgr.m_strStoredSprig = CStr("game.sprig");
    ASSERT_TRUE(FRequest("game.sprig", "nowhere"));
    ASSERT_TRUE(FRunToEnd());
    EXPECT_STREQ(g_worldmgr.CurrentWorldName().Psz(), "wispen_title");

    // Without the title world in the catalog the title warp ends where it found that out.
    PWorldCatalog()->m_aworld.pop_back();
    ASSERT_TRUE(FRequest("game.sprig", "nowhere"));
    ASSERT_TRUE(FRunToEnd());
    g_worldmgr.m_strStoredSprig = CStr();
    ExpectEverythingGivenBack();
}

} // namespace
