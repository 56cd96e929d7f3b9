#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/standin/steam/steam.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "ne/boot/enginemain.h"
#include "ne/boot/platformidentity.h"
#include "ne/boot/platforminvite.h"
#include "ne/core/hashname.h"
#include "ne/core/identity.h"
#include "ne/core/language.h"
#include "ne/core/str.h"
#include "ne/input/buttonkindsets.h"
#include "ne/input/usermgr.h"
#include "ne/online/accountlink.h"
#include "ne/online/netconfig.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/script/variant.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The service table with the Steam service, started against a local client or none.
class PlatformTest : public testing::Test
{
protected:
    PlatformTest() : m_home("platform")
    {
        EXPECT_TRUE(qv::CreateServices());
        EXPECT_TRUE(qv::GetLog()->Open());
        steam::FillEntries(m_api.apfn);
    }
    ~PlatformTest() override
    {
        qv::DestroyServices();
        steam::RemoveLocalClient();
    }
    void StartSteam(const steam::SLocalClientConfig &config)
    {
        steam::InstallLocalClient(config);
        qv::GetSteam()->Init(480, &m_api);
        ASSERT_TRUE(qv::GetSteam()->FIsInitialized());
    }
    void Deliver()
    {
        reinterpret_cast<steam::PfnVoid>(m_api.apfn[qv::kSteamApiRunCallbacks])();
        qv::GetSteam()->Update(0);
    }
    std::string LogAfter(size_t cch) { return std::string(qv::GetLog()->ReadTail()).substr(cch); }
    size_t LogSize() { return std::string(qv::GetLog()->ReadTail()).size(); }

    qmtest::ScopedHome m_home;
    qv::SQvSteamApiTable m_api;
};

TEST_F(PlatformTest, TrophyNames)
{
    EXPECT_EQ(PlatformAchievementName(7), "_autoGenTrophy_0007");
    EXPECT_EQ(PlatformAchievementName(0), "livingsagewind");
    EXPECT_EQ(PlatformAchievementName(1234), "_autoGenTrophy_1234");
}

TEST_F(PlatformTest, WithoutSteamEveryAnswerIsTheNoPlatformOne)
{
    qv::GetSteam()->Init(480, &m_api);
    std::string text = "x";
    EXPECT_EQ(PszStoreId(), nullptr);
    EXPECT_STREQ(PszStoreName(), "Unknown Store");
    EXPECT_FALSE(FIsPlatformOnline());
    GetPlatformUserId(&text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(GetPlatformLanguageIndex(), -1);
    EXPECT_TRUE(FAchievementsReady());
    EXPECT_TRUE(FIsWindowsDesktop());
    EXPECT_FALSE(FPlatformInvitesEnabled());
    const size_t cch = LogSize();
    ParsePlatformJoinRequest(CStr("-join:0123456789abcdefABCDEF-0123456789abc"));
    ParsePlatformJoinRequest(CStr("-join:bad"));
    EXPECT_EQ(LogAfter(cch).find("[PlatformInvite]"), std::string::npos);
}

TEST_F(PlatformTest, WithSteamIdentityAchievementsAndJoinRequests)
{
    steam::SLocalClientConfig config;
    config.steamId = 42;
    config.personaName = "Wren";
    config.fSteamDeck = true;
    config.language = "french";
    StartSteam(config);
    std::string text;
    EXPECT_STREQ(PszStoreId(), "steam");
    EXPECT_STREQ(PszStoreName(), "Steam");
    GetPlatformUserId(&text);
    EXPECT_EQ(text, "steam:42");
    GetPlatformAppIdText(&text);
    EXPECT_EQ(text, "480");
    GetPlatformUserDisplayName(&text);
    EXPECT_EQ(text, "Wren");
    EXPECT_FALSE(FIsWindowsDesktop());
    qv::GetLocalization()->GetGameLanguage(&text);
    EXPECT_EQ(text, "french");
    EXPECT_EQ(GetPlatformLanguageIndex(), LanguageIndexFromName("french"));
    EXPECT_EQ(CGameTextLanguage::s_links.pfnPlatformLanguageIndex, &GetPlatformLanguageIndex);

    EXPECT_FALSE(FAchievementsReady());
    Deliver();
    EXPECT_TRUE(FAchievementsReady());
    UnlockPlatformAchievement(7);
    EXPECT_TRUE(qv::GetSteam()->FIsAchievementUnlocked("_autoGenTrophy_0007"));

    EXPECT_TRUE(FPlatformInvitesEnabled());
    // Without the co-op mode the player cannot be invited to a session.
    EXPECT_FALSE(FCanUsePlatformInvites());
    OpenPlatformInviteDialog();
    EXPECT_TRUE(steam::OverlayCalls().empty());
    const size_t cch = LogSize();
    ParsePlatformJoinRequest(CStr("-JOIN:0123456789abcdefABCDEF-0123456789abc"));
    std::string log = LogAfter(cch);
    EXPECT_NE(
        log.find("[PlatformInvite] Received platform join request: 0123456789abcdefABCDEF-0123456789abc"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("[PlatformInvite] Sagewind mode unavailable for the current user"), std::string::npos);
    EXPECT_STREQ(PWqMgr()->m_szPendingInvite, "0123456789abcdefABCDEF-0123456789abc");
    EXPECT_EQ(PWqMgr()->m_pendingInviteState, 1);

    // Signed in on the maker's network, a request starts the join at once.
    PTnwNet()->m_accessState = TNWACCESSK_Accessible;
    ParsePlatformJoinRequest(CStr("-join:fedcba9876543210FEDCBA-0123456789abc"));
    EXPECT_EQ(PWqMgr()->m_sessionPhase, SESSPHASEK_JoiningInvite);
    EXPECT_STREQ(PWqMgr()->m_szJoinTarget, "fedcba9876543210FEDCBA-0123456789abc");
    EXPECT_EQ(PWqMgr()->m_joinState, JOINSTATEK_WaitSignIn);
    PTnwNet()->m_accessState = TNWACCESSK_Offline;
    PWqMgr()->SetJoinState(JOINSTATEK_Idle);
    PWqMgr()->SetSessionPhase(SESSPHASEK_None);

    // Switched off in the online configuration, requests are dropped without a word.
    CVariant varOff;
    varOff.AssignBool(0);
    SOnlineConfigData &online = PNetConfigManager()->m_asource[CFGDK_Latest].data;
    online.StoreValue(uint64_t(HashName("steam_platform_invite_enabled")), varOff);
    const size_t cchOff = LogSize();
    ParsePlatformJoinRequest(CStr("-join:0123456789abcdefABCDEF-0123456789abc"));
    EXPECT_EQ(LogAfter(cchOff).find("[PlatformInvite]"), std::string::npos);
    varOff.AssignBool(1);
    online.StoreValue(uint64_t(HashName("steam_platform_invite_enabled")), varOff);

    const size_t cchBad = LogSize();
    ParsePlatformJoinRequest(CStr("-join:0123456789abcdefABCDEF_0123456789abc"));
    EXPECT_NE(LogAfter(cchBad).find("[PlatformInvite] Received malformed platform join request"),
              std::string::npos);
}

TEST_F(PlatformTest, AccountLinkTakesATicketAndGivesItBackOnceAtShutdown)
{
    StartSteam(steam::SLocalClientConfig());
    CAccountLink link;
    link.Init();
    link.Update();
    EXPECT_EQ(link.m_state, 1000);
    Deliver();
    EXPECT_EQ(link.m_state, 2);
    EXPECT_EQ(link.m_strTicketHex.Cch(), 24);
    link.Shutdown();
    link.Shutdown();
    EXPECT_EQ(steam::CancelledTicketCount(), 1);
    EXPECT_EQ(link.m_state, -1);
    EXPECT_EQ(link.m_status, -1);
}

// A button held in a menu must not reach the game when the menu closes; with menus nested
// the capture lasts until the last one is gone.
TEST_F(PlatformTest, LeavingTheLastMenuReleasesTheMenuCapture)
{
    RegisterGameStateLayers(qv::GetGameState());
    int iBit = 0;
    while (!g_fbtnmaskGameKeyboardActions.FIsSet(iBit))
        ++iBit;
    SPadSlot &slot = g_usermgr.m_apadslot[0];
    const int32_t playerWas = slot.playerPlatform;
    slot.playerPlatform = 0;
    slot.btns.grfDown.Set(iBit);
    EnterMenuLayer();
    EnterMenuLayer();
    LeaveMenuLayer();
    EXPECT_TRUE(FIsMenuLayerActive());
    EXPECT_TRUE(slot.btns.grfDown.FIsSet(iBit));
    LeaveMenuLayer();
    EXPECT_FALSE(FIsMenuLayerActive());
    EXPECT_FALSE(slot.btns.grfDown.FIsSet(iBit));
    EXPECT_TRUE(slot.btns.grfBlocked.FIsSet(iBit));
    slot.btns.Reset();
    slot.playerPlatform = playerWas;
}

} // namespace
