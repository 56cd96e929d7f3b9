#include "warpharness.h"

#include "ne/coop/coopmode.h"
#include "ne/core/identity.h"
#include "ne/online/trophymgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/world/bootsequence.h"

// The start-up splash sequence from the engine's start to the first warp.

namespace {

using namespace qmwarp;

class BootSequenceRun : public WarpTrace
{
protected:
    void SetUp() override
    {
        WarpTrace::SetUp();
        m_languageSaved = g_gametextlanguage.m_languageText;
        g_gametextlanguage.m_joinValue = 0;
        g_worldsound.stateLoad = 0;
        PTrophyManager()->m_readyState = 0;
        g_gamestate.m_bReady = 1;
        PWorldCatalog()->m_aworld.push_back(World("wispen_title", {{"title_base", 14}}));
        g_worldmgr.StartBootSequence();
    }
    void TearDown() override
    {
        g_gametextlanguage.m_languageText = m_languageSaved;
        g_gametextlanguage.m_joinValue = -1;
        WarpTrace::TearDown();
    }

    CBootSequence *PBoot() const
    {
        return g_worldmgr.m_apwproc.FEmpty() || g_worldmgr.m_apwproc[0]->m_priority != 1
                   ? nullptr
                   : static_cast<CBootSequence *>(g_worldmgr.m_apwproc[0]);
    }

    int m_languageSaved = 1;
};

TEST_F(BootSequenceRun, EndsByAskingForTheTitleWorldWhichThenLoads)
{
    ASSERT_NE(PBoot(), nullptr);
    EXPECT_STREQ(PBoot()->GetStateName(), "Pending");
    Frame();
    // The splash covers a black screen.
    EXPECT_EQ(CScreenFade::State(&g_screenfade), CScreenFade::kstateCovered);
    ASSERT_TRUE(FRunToEnd());
    EXPECT_STREQ(g_worldmgr.CurrentWorldName().Psz(), "wispen_title");
    EXPECT_STREQ(g_worldmgr.CurrentPackageName().Psz(), "game.sprig");
    ExpectEverythingGivenBack();
}

TEST_F(BootSequenceRun, SplashMovieFollowsTheLanguage)
{
    for (int language : {1, 2}) {
        g_gametextlanguage.m_languageText = language;
        CBootSequence boot;
        boot.EnterState(BOOTSTATE_Start);
        EXPECT_STREQ(boot.m_strSplashMovie.Psz(), language == 2 ? "v_sp_logo" : "splash_pc");
    }
}

TEST_F(BootSequenceRun, WaitsInStartUntilTheJoinValueIsDecided)
{
    g_gametextlanguage.m_joinValue = -1;
    for (int i = 0; i < 10; ++i)
        Frame();
    ASSERT_NE(PBoot(), nullptr);
    EXPECT_EQ(PBoot()->m_state, BOOTSTATE_Start);
    g_gametextlanguage.m_joinValue = 0;
    ASSERT_TRUE(FRunToEnd());
}

TEST_F(BootSequenceRun, JoiningWaitsForASecondProcessAndStartsNoWarpOfItsOwn)
{
    g_gametextlanguage.m_joinValue = 1;
    for (int i = 0; i < 30; ++i)
        Frame();
    CBootSequence *pboot = PBoot();
    ASSERT_NE(pboot, nullptr);
    EXPECT_EQ(pboot->m_state, BOOTSTATE_WaitKickStarter);
    EXPECT_EQ(pboot->m_gate.state, 4);
    // The join warp queues behind the sequence.
    ASSERT_TRUE(FRequest("game.sprig", "fixture_a", kgrfWarpQueue));
    Frame();
    EXPECT_EQ(PBoot(), nullptr);
    ASSERT_TRUE(FRunToEnd());
    EXPECT_STREQ(g_worldmgr.CurrentWorldName().Psz(), "fixture_a");
}

TEST_F(BootSequenceRun, WithoutATitleWorldACoopBuildStartsInTheCoopMode)
{
    // The catalog lacks the title world, and the language starts the co-op mode: a first-time
    // player is taken to the training, a returning one to the lobby.
    auto &aworld = PWorldCatalog()->m_aworld;
    aworld.erase(std::remove_if(aworld.begin(), aworld.end(),
                                [](const SCatalogWorld &world) { return world.strName == "wispen_title"; }),
                 aworld.end());
    g_gametextlanguage.m_languageText = 8;
    struct SCase
    {
        int32_t cTrainingDone;
        uint64_t hashMission;
    };
    for (const SCase &c : {SCase{0, 0x3654f4d5fbd66bc4}, SCase{1, 0x1085e9f04a374f5d}}) {
        UpsertMap(&g_gamestate.m_dataLive.m_sagewind.m_ampBestByLdk[0], kHashSagewindTraining, uint32_t(c.cTrainingDone));
        if (!PBoot())
            g_worldmgr.StartBootSequence();
        // The warp may run to its end within the frame it starts: look at it as it starts.
        static uint32_t s_grf;
        static bool s_fPath;
        static uint64_t s_hashMission;
        s_grf = 0;
        s_fPath = false;
        s_hashMission = c.hashMission;
        CWarpRequest::s_pfnStateEntered = [](const CWarpRequest *preq, int32_t state) {
            if (state == WARPSTATE_Start && !s_grf) {
                s_grf = preq->m_grf;
                s_fPath = preq->m_params.FHasTaskPathStartingWith(s_hashMission);
            }
        };
        ASSERT_TRUE(FRunToEnd());
        EXPECT_EQ(s_grf & 0x6622011u, 0x6622011u) << c.cTrainingDone;
        EXPECT_TRUE(s_fPath) << c.cTrainingDone;
    }
    g_gamestate.m_dataLive.m_sagewind.m_ampBestByLdk[0].Clear();
}

} // namespace
