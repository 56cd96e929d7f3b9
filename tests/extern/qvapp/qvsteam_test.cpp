#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteamimpl.h"
#include "extern/standin/steam/steam.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

namespace {

using namespace qv;

class RecordingSink final : public ISteamCallbackSink
{
public:
    bool ShowMessage(const char16_t *) override
    {
        ++cShown;
        return false;
    }
    int cShown = 0;
};

class SteamTest : public testing::Test
{
protected:
    SteamTest() : m_home("steam")
    {
        EXPECT_TRUE(CreateServices());
        EXPECT_TRUE(GetLog()->Open());
        steam::FillEntries(m_api.apfn);
        m_config.folder = m_home.Dir() + "/client";
        m_config.friends = {{11, "Ada"}, {12, "Brann"}};
    }
    ~SteamTest() override
    {
        m_psteam.reset();
        steam::RemoveLocalClient();
        DestroyServices();
    }
    QvSteamImpl *Start(bool fClient = true)
    {
        if (fClient)
            steam::InstallLocalClient(m_config);
        m_psteam = std::make_unique<QvSteamImpl>();
        m_psteam->SetCallbackSink(&m_sink);
        m_psteam->Init(480, &m_api);
        return m_psteam.get();
    }
    // Everything the client produced so far reaches its handlers.
    void Deliver(float dt = 0)
    {
        reinterpret_cast<steam::PfnVoid>(m_api.apfn[kSteamApiRunCallbacks])();
        m_psteam->Update(dt);
    }
    std::string LogAfter(size_t cch) { return std::string(GetLog()->ReadTail()).substr(cch); }
    size_t LogSize() { return std::string(GetLog()->ReadTail()).size(); }

    qmtest::ScopedHome m_home;
    SQvSteamApiTable m_api;
    steam::SLocalClientConfig m_config;
    RecordingSink m_sink;
    std::unique_ptr<QvSteamImpl> m_psteam;
};

TEST_F(SteamTest, WithoutAClientEverythingAnswersAsUninitialised)
{
    const size_t cch = LogSize();
    QvSteamImpl *psteam = Start(false);
    const std::string log = LogAfter(cch);
    EXPECT_NE(log.find("[Steam] Not running.\n"), std::string::npos);
    EXPECT_NE(log.find("[Steam] Failed to initialize Steam. Make sure your Steam client is running before "
                       "launching the game.\n"),
              std::string::npos);
    EXPECT_FALSE(psteam->FIsInitialized());
    EXPECT_EQ(psteam->GetInitState(), kSteamInitNotRunning);
    EXPECT_EQ(psteam->GetGameLanguage(), "default");
    EXPECT_EQ(psteam->GetSteamId64(), 0u);
    EXPECT_FALSE(psteam->SetAchievement("A", true));
    EXPECT_EQ(psteam->AddCloudFileListener(nullptr), -1);
    EXPECT_FALSE(psteam->ActivateOverlayToWebPage("x", true));
    std::string name;
    psteam->RequestPersonaName(76561197960265729ull, [&](const std::string &s) { name = s; });
    EXPECT_EQ(name, "76561197960265729");

    QvSteamImpl noTable;
    const size_t cchNoTable = LogSize();
    noTable.Init(480, nullptr);
    EXPECT_EQ(noTable.GetInitState(), kSteamInitOk);
    EXPECT_FALSE(noTable.FIsInitialized());
    EXPECT_EQ(LogAfter(cchNoTable), "");
}

TEST_F(SteamTest, LocalClientInitialisesWithItsUserAndKnobs)
{
    m_config.fSteamDeck = true;
    m_config.fBigPicture = true;
    m_config.language = "german";
    unsetenv("SteamOverlayDisableDX12");
    const size_t cch = LogSize();
    steam::InstallLocalClient(m_config);
    m_psteam = std::make_unique<QvSteamImpl>();
    m_psteam->ParseCommandLine("-enablesteamoverlay -disablesteamoverlay");
    m_psteam->Init(480, &m_api);
    const std::string log = LogAfter(cch);
    for (const char *psz : {"[Steam] Initializing.\n", "[Steam] Big Picture mode active.\n",
                            "[Steam] Successfully initialized.\n", "[Steam] Running on Steam Deck.\n"})
        EXPECT_NE(log.find(psz), std::string::npos) << psz;
    EXPECT_TRUE(m_psteam->FIsInitialized());
    EXPECT_TRUE(m_psteam->FIsSteamDeck());
    EXPECT_TRUE(m_psteam->FIsBigPictureMode());
    EXPECT_STREQ(std::getenv("SteamOverlayDisableDX12"), "1");
    EXPECT_EQ(m_psteam->GetSteamId64(), m_config.steamId);
    EXPECT_EQ(m_psteam->GetPersonaName(), "Player");
    EXPECT_EQ(m_psteam->GetGameLanguage(), "german");
    EXPECT_EQ(m_psteam->GetAppId(), 480u);
    EXPECT_EQ(m_psteam->GetFriendIds(4), (std::vector<uint64_t>{11, 12}));
    unsetenv("SteamOverlayDisableDX12");
}

TEST_F(SteamTest, AchievementsReachTheStatsFileOnlyAfterTheStoreTimer)
{
    QvSteamImpl *psteam = Start();
    EXPECT_TRUE(psteam->FAwaitingStats());
    Deliver();
    EXPECT_FALSE(psteam->FAwaitingStats());
    EXPECT_TRUE(psteam->SetAchievement("_autoGenTrophy_0007", true));
    EXPECT_TRUE(psteam->FIsAchievementUnlocked("_autoGenTrophy_0007"));
    Deliver(0.5f);
    EXPECT_EQ(qmtest::ReadFile(steam::StatsFilePath()).find("_autoGenTrophy_0007"), std::string::npos);
    Deliver(0.6f);
    EXPECT_NE(qmtest::ReadFile(steam::StatsFilePath()).find("ach:_autoGenTrophy_0007=1"), std::string::npos);
    EXPECT_EQ(steam::StoreCount(), 1);
}

TEST_F(SteamTest, FailedStoreIsRetriedAfterTheLongDelay)
{
    QvSteamImpl *psteam = Start();
    steam::SetStoreFails(true);
    psteam->SetAchievement("A", true);
    Deliver(1.5f); // the store is made and fails
    Deliver(0);    // the failure arrives
    EXPECT_EQ(steam::StoreCount(), 1);
    steam::SetStoreFails(false);
    Deliver(329.0f);
    EXPECT_EQ(steam::StoreCount(), 1);
    Deliver(2.0f);
    EXPECT_EQ(steam::StoreCount(), 2);
    EXPECT_NE(qmtest::ReadFile(steam::StatsFilePath()).find("ach:A=1"), std::string::npos);
}

TEST_F(SteamTest, SecondRequestsNeverStrandTheFirstCaller)
{
    QvSteamImpl *psteam = Start();
    std::vector<std::string> names;
    psteam->RequestPersonaName(99, [&](const std::string &s) { names.push_back("first " + s); });
    psteam->RequestPersonaName(99, [&](const std::string &s) { names.push_back("second " + s); });
    psteam->RequestPersonaName(11, [&](const std::string &s) { names.push_back("friend " + s); });
    EXPECT_EQ(names, std::vector<std::string>{"friend Ada"});
    Deliver();
    EXPECT_EQ(names, (std::vector<std::string>{"friend Ada", "first User 99", "second User 99"}));

    int cTickets = 0;
    psteam->SetTimeSource([] { return int64_t(1000); });
    const auto count = [&](const uint8_t *pb, uint32_t cb, bool fOk) { cTickets += pb && cb && fOk; };
    EXPECT_TRUE(psteam->RequestEncryptedAppTicket(count, "a", 1));
    EXPECT_TRUE(psteam->RequestEncryptedAppTicket(count, "b", 1));
    Deliver();
    EXPECT_EQ(cTickets, 2);
    EXPECT_TRUE(psteam->RequestEncryptedAppTicket(count, "c", 1)); // cached: answered at once
    EXPECT_EQ(cTickets, 3);
}

// Within 120 s of a request the cached ticket is the answer; a later request that the client
// refuses fails its caller and leaves the cached ticket to the next ones.
TEST_F(SteamTest, AppTicketIsAskedAtMostOncePer120Seconds)
{
    static int64_t s_ticks;
    s_ticks = 5000;
    QvSteamImpl *psteam = Start();
    psteam->SetTimeSource([] { return s_ticks; });
    std::vector<std::string> vticket;
    const auto record = [&](const uint8_t *pb, uint32_t cb, bool fOk) {
        vticket.push_back(fOk ? std::string(reinterpret_cast<const char *>(pb), cb) : "failed");
    };
    const std::string strTicket = "ticket:" + std::to_string(m_config.steamId) + ":Ada";
    EXPECT_TRUE(psteam->RequestEncryptedAppTicket(record, "Ada", 3));
    Deliver();
    s_ticks += kAppTicketReuseTicks - 1;
    EXPECT_TRUE(psteam->RequestEncryptedAppTicket(record, "Bob", 3));
    EXPECT_EQ(steam::AppTicketRequestCount(), 1);
    EXPECT_EQ(vticket, (std::vector<std::string>{strTicket, strTicket}));

    s_ticks += 1;
    steam::SetAppTicketFails(true);
    EXPECT_TRUE(psteam->RequestEncryptedAppTicket(record, "Cy", 2));
    Deliver();
    EXPECT_EQ(steam::AppTicketRequestCount(), 2);
    EXPECT_EQ(vticket.back(), "failed");
    s_ticks += kAppTicketReuseTicks - 1;
    EXPECT_TRUE(psteam->RequestEncryptedAppTicket(record, "Di", 2));
    EXPECT_EQ(vticket.back(), strTicket);
    EXPECT_EQ(steam::AppTicketRequestCount(), 2);
}

TEST_F(SteamTest, SessionTicketIsExclusiveAndCancelledOnce)
{
    QvSteamImpl *psteam = Start();
    uint32_t cbTicket = 0;
    EXPECT_TRUE(psteam->RequestSessionTicket([&](const uint8_t *, uint32_t cb, bool) { cbTicket = cb; }));
    const size_t cch = LogSize();
    EXPECT_FALSE(psteam->RequestSessionTicket([](const uint8_t *, uint32_t, bool) {}));
    EXPECT_NE(LogAfter(cch).find("[Steam] Session ticket request already in progress"), std::string::npos);
    Deliver();
    EXPECT_EQ(cbTicket, 12u);
    psteam->CancelSessionTicket();
    psteam->CancelSessionTicket();
    EXPECT_EQ(steam::CancelledTicketCount(), 1);
}

TEST_F(SteamTest, BatchesNestAndCloudChangesReachListeners)
{
    QvSteamImpl *psteam = Start();
    EXPECT_TRUE(psteam->BeginFileWriteBatch());
    EXPECT_TRUE(psteam->BeginFileWriteBatch());
    EXPECT_TRUE(psteam->EndFileWriteBatch());
    EXPECT_TRUE(psteam->EndFileWriteBatch());
    EXPECT_FALSE(psteam->EndFileWriteBatch());
    EXPECT_EQ(steam::BeginBatchCount(), 1);
    EXPECT_EQ(steam::EndBatchCount(), 1);

    std::vector<std::string> seen;
    psteam->AddCloudFileListener(
        [&](const char *psz, bool fDeleted) { seen.push_back(psz + std::string(fDeleted ? "-" : "+")); });
    steam::PostCloudChange("dir/slot0", 2);
    steam::PostCloudChange("", 1);
    const size_t cch = LogSize();
    Deliver();
    EXPECT_EQ(seen, std::vector<std::string>{"dir/slot0-"});
    const std::string log = LogAfter(cch);
    EXPECT_NE(log.find("\tCloudfile 0 slot0 changed(deleted)"), std::string::npos);
    EXPECT_NE(log.find("\tCloudfile 1 ? changed(updated)"), std::string::npos);
}

TEST_F(SteamTest, OverlayGateUsesTheSinkOnlyWhenAsked)
{
    QvSteamImpl *psteam = Start();
    EXPECT_TRUE(psteam->ActivateOverlayToUser(9, 5, false));
    EXPECT_EQ(steam::OverlayCalls().back().text, "(null)");
    // Without a Steam Input pad for the main player the panel opens for handle 0.
    EXPECT_TRUE(psteam->ShowBindingPanelForMainPlayer());
    EXPECT_EQ(steam::OverlayCalls().back().kind, "binding");
    EXPECT_EQ(steam::OverlayCalls().back().value, 0u);
    steam::SetOverlayEnabled(false);
    EXPECT_FALSE(psteam->ActivateOverlayInviteConnectString("-join:x", false));
    EXPECT_EQ(m_sink.cShown, 0);
    EXPECT_FALSE(psteam->ActivateOverlayInviteConnectString("-join:x", true));
    EXPECT_FALSE(psteam->ShowBindingPanel(1));
    EXPECT_EQ(m_sink.cShown, 2);

    const steam::GameOverlayActivated_t shown = {1, {}, 480};
    steam::PostCallback(steam::kidGameOverlayActivated, &shown, sizeof(shown));
    Deliver();
    EXPECT_TRUE(psteam->FIsOverlayActive());
}

TEST_F(SteamTest, DestroyedCallbackGetsNoQueuedDeliveriesAndOrderIsKept)
{
    QvSteamImpl *psteam = Start();
    struct SOwner
    {
        void On(const steam::PersonaStateChange_t &payload) { ids.push_back(payload.m_ulSteamId); }
        std::vector<uint64_t> ids;
    } owner;
    auto pcb = std::make_unique<Steam::Callback<SOwner, steam::PersonaStateChange_t>>(psteam);
    pcb->Register(&owner, &SOwner::On, 9999);
    for (uint64_t id : {1, 2, 3}) {
        const steam::PersonaStateChange_t change = {id, 0};
        steam::PostCallback(9999, &change, sizeof(change));
    }
    Deliver();
    EXPECT_EQ(owner.ids, (std::vector<uint64_t>{1, 2, 3}));
    const steam::PersonaStateChange_t change = {4, 0};
    steam::PostCallback(9999, &change, sizeof(change));
    reinterpret_cast<steam::PfnVoid>(m_api.apfn[kSteamApiRunCallbacks])(); // queued, not delivered
    pcb.reset();
    psteam->Update(0);
    EXPECT_EQ(owner.ids.size(), 3u);
}

// The stack size of the calling thread.
size_t CbStackHere()
{
    pthread_attr_t attr;
    size_t cb = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &cb);
        pthread_attr_destroy(&attr);
    }
    return cb;
}

std::atomic<size_t> g_cbPumpStack{0};

// Stands in for the client's callback run and notes the stack of the thread it runs on.
void NotePumpStack()
{
    g_cbPumpStack = CbStackHere();
}

int NoteReferenceStack(void *pvcb)
{
    *static_cast<size_t *>(pvcb) = CbStackHere();
    return 0;
}

// The client's callbacks run on the service's own thread, woken by the frame's update, made
// as the platform makes a thread with a 128 KiB stack rather than with the system's default.
TEST_F(SteamTest, FrameUpdateWakesThePumpOnItsOwnSmallStack)
{
    size_t cbReference = 0;
    ksd::Platform::Thread threadReference;
    threadReference.Configure(0x20000, 0, 0, 0, nullptr);
    threadReference.Start(&NoteReferenceStack, &cbReference);
    threadReference.Join();
    ASSERT_NE(cbReference, 0u);

    QvSteamImpl *psteam = Start();
    m_api.apfn[kSteamApiRunCallbacks] = &NotePumpStack;
    psteam->Update(0);
    for (int i = 0; i < 500 && g_cbPumpStack == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(g_cbPumpStack.load(), cbReference);
}

} // namespace
