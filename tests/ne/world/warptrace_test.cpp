#include "warpharness.h"
#include "ne/world/systemicmgr.h"

// Which states whole warps pass, which flags they take and what they give back.

namespace {

using namespace qmwarp;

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

namespace {

TEST_F(WarpTrace, AWarpThatMovesTheHeroReleasesEverySystemicInstanceAsItUnloads)
{
    constexpr int32_t kcidSystemicManagerData = 1066;
    auto *pdata = static_cast<SLoData *>(PvCreateClassInstance(kcidSystemicManagerData, nullptr));
    auto *pmgr = static_cast<CSystemicManager *>(PLoSpawnComplete(pdata, nullptr, nullptr, nullptr));
    ASSERT_EQ(PActiveSystemicManager(), pmgr);
    pmgr->AddPool(0xa, SYSSPAWNK_Resource, 1);
    SSystemicPool &pool = *pmgr->m_apool[0];
    pool.m_ainstance[0].m_hashProxy = 0xe1;
    pool.m_ainstance[0].m_scramState = 0;
    pool.m_aiActive.push_back(0);

    SetCurrent("game.sprig", "fixture_a");
    ASSERT_TRUE(FRequest("game.sprig", "fixture_a"));
    ASSERT_TRUE(FRunToEnd());
    EXPECT_TRUE(pool.m_aiActive.empty());
    EXPECT_EQ(pool.m_ainstance[0].m_scramState, -1);

    CLo::Destroy(pmgr);
    g_worldmgr.ReleaseDestroyedObjects();
    SLoData::Release(pdata);
}

} // namespace
