#include "warpharness.h"

#include "ne/coop/coopmode.h"
#include "ne/profile/playerprofile.h"

#include <memory>

// Where a co-op warp sends the player next: the training check before the story loads and the
// follow-up warp after being dropped from the co-op content.

namespace {

using namespace qmwarp;

constexpr uint64_t kHashElsewhere = 0x51d2;

class WarpCoopFollowUp : public WarpTrace
{
protected:
    void SetUp() override
    {
        WarpTrace::SetUp();
        m_dataSaved = g_gamestate.m_dataLive;
    }

    void TearDown() override
    {
        g_gamestate.m_dataLive = m_dataSaved;
        WarpTrace::TearDown();
    }

    enum EPlayer
    {
        kNew,
        kReturning, // a later difficulty row counts the training
        kUnlocked,  // a class is unlocked, the training never counted
    };

    static void MakePlayer(EPlayer player)
    {
        SSagewindProgress &sgw = g_gamestate.m_dataLive.m_sagewind;
        for (CHashMap &map : sgw.m_ampBestByLdk)
            map.Clear();
        for (uint8_t &f : sgw.m_afSagewindA)
            f = 0;
        if (player == kReturning)
            g_gamestate.IncBestByLdk(kHashSagewindTraining, 3);
        if (player == kUnlocked)
            sgw.m_afSagewindA[2] = 1;
    }

    static std::unique_ptr<CWarpRequest> PRequestTo(uint64_t hashMission, uint32_t grf, uint32_t grf2)
    {
        SWarpParams params;
        params.strSprigName = CStr("game.sprig");
        STaskPath path;
        path.FAppend(hashMission);
        path.FAppend(0x77);
        params.AddTaskPath(path, kGamemodeSagewind);
        auto preq = std::make_unique<CWarpRequest>(params, SWarpOptions());
        preq->m_grf = grf;
        preq->m_grf2 = grf2;
        return preq;
    }

    // The mission the one warp asked for since starts with; 0 when none was asked for.
    static uint64_t HashMissionRequested()
    {
        const CAry<CWorldProcess *> &apwproc = g_worldmgr.m_apwproc;
        EXPECT_LE(apwproc.C(), 1);
        if (apwproc.FEmpty())
            return 0;
        const CWarpRequest *preq = static_cast<const CWarpRequest *>(apwproc[0]);
        EXPECT_NE(preq->m_grf & kgrfWarpQueue, 0u) << "the follow-up did not queue behind the warp";
        return preq->m_params.arypath.FEmpty() ? 0 : preq->m_params.arypath[0].path.m_ahash[0];
    }

    SProfileData m_dataSaved;
};

TEST_F(WarpCoopFollowUp, TrainingCheckSendsOnlyPlayersWhoKnowTheModeToTheLobby)
{
    struct SCase
    {
        const char *pszName;
        EPlayer player;
        uint64_t hashMission;
        uint32_t grf;
        uint32_t grf2;
        uint64_t hashWant;
        int32_t cRow0Want; // the training count of difficulty row 0 afterwards
    };
    const SCase acase[] = {
        {"returning player", kReturning, kHashSagewindTraining, kgrfWarpCoopMode, 0, kHashSagewindHub, 0},
        {"unlocked class counts the training", kUnlocked, kHashSagewindTraining, kgrfWarpCoopMode, 0,
         kHashSagewindHub, 1},
        {"new player stays in the training", kNew, kHashSagewindTraining, kgrfWarpCoopMode, 0, 0, 0},
        {"check skipped", kReturning, kHashSagewindTraining, kgrfWarpCoopMode, kgrf2WarpNoTrainingCheck, 0, 0},
        {"not a co-op warp", kReturning, kHashSagewindTraining, 0, 0, 0, 0},
        {"not to the training", kReturning, kHashElsewhere, kgrfWarpCoopMode, 0, 0, 0},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszName);
        MakePlayer(c.player);
        auto preq = PRequestTo(c.hashMission, c.grf, c.grf2);
        EXPECT_TRUE(preq->UpdateWaitForTCSQuery());
        EXPECT_EQ(HashMissionRequested(), c.hashWant);
        EXPECT_EQ(g_gamestate.LookupRowHashedValue(kHashSagewindTraining, 0), c.cRow0Want);
        TearDown();
        SetUp();
    }
}

TEST_F(WarpCoopFollowUp, FollowUpGoesToTheLobbyOrTheTrainingUnlessAlreadyBound)
{
    struct SCase
    {
        EPlayer player;
        uint64_t hashMission;
        uint64_t hashWant;
    };
    const SCase acase[] = {
        {kReturning, kHashElsewhere, kHashSagewindHub},
        {kReturning, kHashSagewindHub, 0},
        {kNew, kHashElsewhere, kHashSagewindTraining},
        {kNew, kHashSagewindTraining, 0},
        // An unlocked class alone does not count as having been through the training.
        {kUnlocked, kHashElsewhere, kHashSagewindTraining},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(testing::Message() << "player " << c.player << " to " << std::hex << c.hashMission);
        MakePlayer(c.player);
        auto preq = PRequestTo(c.hashMission, kgrfWarpCoopMode, 0);
        preq->TryStoryFollowUp();
        EXPECT_EQ(HashMissionRequested(), c.hashWant);
        TearDown();
        SetUp();
    }
}

} // namespace
