#include "warpharness.h"

#include "ne/coop/coopmode.h"
#include "ne/coop/netsession.h"
#include "ne/core/frameclock.h"
#include "ne/online/netconfig.h"
#include "ne/online/networkpacks.h"
#include "ne/online/systemdialog.h"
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

// Before the world loads, a co-op warp checks that the host runs the same content; when it does
// not (or the configuration is stale), the peers are left and the player is told.
TEST_F(WarpCoopFollowUp, DifferentHostContentDropsThePeersAndTellsThePlayer)
{
    struct SCase
    {
        const char *pszName;
        bool fCoopWorld; // the world is in the co-op mode
        int32_t stateConnection;
        bool fHostRecord;
        int32_t kindHost;
        int ibDiffer; // byte of the host's set that differs from ours; -1 none
        bool fFresh;  // the online configuration is fresh
        uint32_t grfPeer;
        uint32_t grf;
        bool fDropWant;
        bool fMessageWant;
    };
    const SCase acase[] = {
        {"the same content", true, 5, true, 0, -1, false, 1, 0, false, false},
        {"no host record", true, 5, false, 0, -1, true, 1, 0, true, true},
        {"another kind", true, 5, true, 1, -1, true, 1, 0, true, true},
        {"a kind-0 digest differs", true, 5, true, 0, 3, true, 1, 0, true, true},
        {"kind 0 ignores the upper 16 bytes", true, 5, true, 0, 20, true, 1, 0, false, false},
        {"a kind-1 digest differs in its upper half", true, 5, true, 1, 20, true, 1, kgrfWarpCoopMode, true, true},
        {"other kinds always match", true, 5, true, 2, 3, true, 1, 0, false, false},
        {"a stale configuration in a session", true, 3, true, 0, -1, false, 1, 0, true, true},
        {"a fresh configuration in a session", true, 3, true, 0, -1, true, 1, 0, false, false},
        {"a co-op warp alone says nothing", true, 5, false, 0, -1, true, 0, kgrfWarpCoopMode, true, false},
        {"outside the co-op mode nothing is checked", false, 5, false, 0, -1, false, 1, 0, false, false},
    };
    CNetSession &session = g_netsession;
    CNetConfigManager *pconfig = PNetConfigManager();
    const int32_t stateSaved = session.m_stateConnection;
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszName);
        // A new player bound for the training: the follow-up asks for no warp of its own.
        MakePlayer(kNew);
        g_gamestate.m_keySlot.bKind = c.fCoopWorld ? kGamemodeSagewind : 0;
        session.m_stateConnection = c.stateConnection;
        session.m_fHostRecord = c.fHostRecord ? 1 : 0;
        session.m_contentidLocal = SContentId();
        session.m_contentidLocal.kind = c.kindHost == 1 && c.ibDiffer < 0 ? 0 : c.kindHost;
        for (int i = 0; i < 32; ++i)
            session.m_contentidLocal.ab[i] = uint8_t(i + 1);
        session.m_contentidHost = session.m_contentidLocal;
        session.m_contentidHost.kind = c.kindHost;
        if (c.ibDiffer >= 0)
            session.m_contentidHost.ab[c.ibDiffer] ^= 0xff;
        session.m_grfPeer = c.grfPeer;
        pconfig->m_asource[CFGDK_Latest].data.loaded = c.fFresh;
        pconfig->m_asource[CFGDK_Latest].data.loadTime = uint64_t(g_frameclock.m_usUtc);
        const int cDropBefore = session.m_cDisconnectAll;
        const int cDialogBefore = PSystemDialogQueue()->m_cDialog;

        auto preq = PRequestTo(kHashSagewindTraining, c.grf, 0);
        EXPECT_TRUE(preq->UpdateWaitForNetworkPacks());
        EXPECT_EQ(session.m_cDisconnectAll - cDropBefore, c.fDropWant ? 1 : 0);
        if (c.fDropWant) {
            EXPECT_STREQ(session.m_pszDisconnectReason, "WaitForNetPack");
        }
        EXPECT_EQ(HashMissionRequested(), 0u);
        EXPECT_EQ(PSystemDialogQueue()->m_cDialog - cDialogBefore, c.fMessageWant ? 1 : 0);
        while (PSystemDialogQueue()->m_cDialog > cDialogBefore)
            PSystemDialogQueue()->Update();
        TearDown();
        SetUp();
    }
    g_gamestate.m_keySlot.bKind = 0;
    session.m_stateConnection = stateSaved;
    session.m_fHostRecord = 0;
    session.m_grfPeer = 0;
    pconfig->m_asource[CFGDK_Latest].data.loaded = false;
}

TEST_F(WarpCoopFollowUp, NetworkPackDownloadsHoldTheWarpUnlessSwitchedOffOrAborted)
{
    auto preq = PRequestTo(kHashElsewhere, 0, 0);
    g_networkpacks.m_state = 1;
    EXPECT_FALSE(preq->UpdateWaitForNetworkPacks());
    g_networkpacks.m_fSwitchedOff = 1;
    EXPECT_TRUE(preq->UpdateWaitForNetworkPacks());
    g_networkpacks.m_fSwitchedOff = 0;
    preq->m_fAbort = 1;
    EXPECT_TRUE(preq->UpdateWaitForNetworkPacks());
    g_networkpacks.m_state = CNetworkPacks::kstateIdle;
}

} // namespace
