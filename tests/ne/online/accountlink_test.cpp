#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/core/frameclock.h"
#include "ne/online/accountlink.h"
#include "ne/online/httpclient.h"
#include "ne/online/netstate.h"
#include "ne/online/telemetry.h"
#include "ne/script/signalargs.h"
#include "ne/script/signallistener.h"
#include "tests/extern/qvapp/scopedhome.h"
#include "tests/support/loopback/loopback.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

// The account link against the loopback server standing in for the link service.

using qmtest::CLoopbackServer;
using qmtest::SLoopbackReply;
using qmtest::SLoopbackSeen;

namespace {

constexpr int32_t kSignalTnwLinkStatusChanged = 258;
constexpr uint8_t kabTicket[] = {0x0a, 0x1b, 0xfe};

class CStatusListener : public CSignalListener
{
public:
    void OnSignal(int32_t, CSignalArgs *pargs) override { m_vstatus.push_back(pargs->ArgInt(0)); }
    std::vector<int32_t> m_vstatus;
};

SLoopbackReply Reply(int status, const std::string &strBody = "")
{
    SLoopbackReply reply;
    reply.status = status;
    reply.strBody = strBody;
    return reply;
}

const char kszAccount[] = R"({"id":"acct-9","displayName":"Wren",)"
                          R"("origin":{"id":"0x1f","attributes":{"signin_id":"wren@x","is_child":false}}})";

class AccountLinkTest : public testing::Test
{
protected:
    AccountLinkTest() : m_home("accountlink")
    {
        EXPECT_TRUE(qv::CreateServices());
        EXPECT_TRUE(qv::GetLog()->Open());
        qv::IQvSettings *psettings = qv::GetSettings();
        psettings->SetString(kszAccountLinkUrlSetting, qv::kSectionRoot, m_server.Url("/v1/steam").c_str());
        psettings->SetString(kszAccountLinkPlatformSetting, qv::kSectionRoot, "PCSTM");
        psettings->SetString(kszAccountLinkCredentialSetting, qv::kSectionRoot, "s3cret");
        StartWinsock();
        m_client.Open();
        m_link.m_phttp = &m_client;
        g_frameclock.m_aclk[CLOCKK_Game].m_tick = 100000;
        m_listener.Subscribe(kSignalTnwLinkStatusChanged);
    }
    ~AccountLinkTest() override
    {
        m_listener.UnsubscribeAll();
        g_telemetry.m_fEnabled = false;
        g_telemetry.m_cEvent = 0;
        qv::DestroyServices();
    }

    // Frames until the call in flight has been answered and taken in.
    void Answer()
    {
        for (int i = 0; i < 2000 && !m_link.FRequestIdle(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_link.Update();
        }
        ASSERT_TRUE(m_link.FRequestIdle()) << "the call was never answered";
    }
    // Start-up with a ticket at hand, through :auth to the read of the account.
    void Authenticate(const SLoopbackReply &replyAccount)
    {
        m_server.Push(Reply(200, R"({"token":"tok-1"})"));
        m_server.Push(replyAccount);
        m_link.Init();
        m_link.OnSessionTicket(kabTicket, sizeof(kabTicket), true);
        m_link.Update(); // :auth
        Answer();
        EXPECT_EQ(m_link.m_state, 3);
        m_link.Update(); // :registeredAccount
        Answer();
    }
    std::string LogAfter(size_t cch) { return std::string(qv::GetLog()->ReadTail()).substr(cch); }
    size_t LogSize() { return std::string(qv::GetLog()->ReadTail()).size(); }
    int32_t StoredState()
    {
        int32_t state = -100;
        qv::GetSettings()->GetInt(kszLinkInfoStateSetting, qv::kSectionRoot, &state);
        return state;
    }

    qmtest::ScopedHome m_home;
    CLoopbackServer m_server;
    CAccountLink m_link; // before the client: its calls may still complete into it
    CHttpClient m_client;
    CStatusListener m_listener;
};

} // namespace

TEST_F(AccountLinkTest, TicketTokenAndLinkedAccountAreReadAndRememberedOnce)
{
    g_telemetry.m_fEnabled = true;
    Authenticate(Reply(200, kszAccount));
    const std::vector<SLoopbackSeen> vseen = m_server.Seen();
    ASSERT_EQ(vseen.size(), 2u);
    EXPECT_EQ(vseen[0].strMethod, "POST");
    EXPECT_EQ(vseen[0].strTarget, "/v1/steam:auth");
    EXPECT_EQ(vseen[0].strBody, R"({"platform":"STEAM","code":"0A1BFE"})");
    ASSERT_NE(vseen[0].PHeader("Authorization"), nullptr);
    EXPECT_EQ(*vseen[0].PHeader("Authorization"), "Bearer s3cret");
    ASSERT_NE(vseen[0].PHeader("Content-Type"), nullptr);
    EXPECT_EQ(*vseen[0].PHeader("Content-Type"), "application/json");
    EXPECT_EQ(vseen[1].strMethod, "GET");
    EXPECT_EQ(vseen[1].strTarget, "/v1/steam:registeredAccount");
    EXPECT_EQ(*vseen[1].PHeader("Authorization"), "Bearer tok-1");
    EXPECT_EQ(g_telemetry.m_authState, 1);

    EXPECT_EQ(m_link.m_state, 4);
    EXPECT_EQ(m_link.m_status, kTnwlnksLinked);
    EXPECT_STREQ(m_link.m_strAccountId.Psz(), "acct-9");
    EXPECT_STREQ(m_link.m_strOriginId.Psz(), "0x1f");
    EXPECT_EQ(m_link.m_originIdValue, 31u);
    EXPECT_STREQ(m_link.m_strSigninId.Psz(), "wren@x");
    EXPECT_STREQ(m_link.m_strDisplayName.Psz(), "Wren");
    EXPECT_EQ(m_link.m_isChild, 2u);
    m_link.Update();
    EXPECT_EQ(m_link.m_state, 0);

    // The link is remembered and reported once: the same answer again changes nothing.
    EXPECT_EQ(StoredState(), 0);
    ASSERT_EQ(g_telemetry.m_cEvent, 1);
    EXPECT_STREQ(g_telemetry.m_aevent[0].strName.Psz(), "TNWLink");
    EXPECT_STREQ(g_telemetry.m_aevent[0].strText.Psz(),
                 R"({"action":"link","wq_account_id":"0x1f","otg_id":"acct-9"})");
    m_link.Shutdown();
    g_telemetry.m_cEvent = 0;
    CAccountLink linkAgain;
    linkAgain.m_phttp = &m_client;
    m_server.Push(Reply(200, R"({"token":"tok-2"})"));
    m_server.Push(Reply(200, kszAccount));
    linkAgain.Init();
    linkAgain.OnSessionTicket(kabTicket, sizeof(kabTicket), true);
    for (int i = 0; i < 4000 && linkAgain.m_state != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        linkAgain.Update();
    }
    EXPECT_EQ(linkAgain.m_state, 0);
    EXPECT_EQ(g_telemetry.m_cEvent, 0);
}

// The answers to the read of the account: none linked, a failure retried every second, and
// a body that does not parse, which still counts as linked.
TEST_F(AccountLinkTest, AccountReadOutcomes)
{
    struct
    {
        int status;
        const char *pszBody;
        int32_t stateExpected;
        int32_t statusExpected;
        const char *pszLogExpected; // null: no error line
    } acase[] = {
        {404, "", 4, kTnwlnksUnlinked, nullptr},
        {500, "", -4, kTnwlnksLinkUnknown, "[TNWLNK] ERROR reqk 1003 500"},
        {200, "{not json", 4, kTnwlnksLinked, "[TNWLNK] ERROR reqk 1003 parse failed"},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.status);
        m_link.Shutdown();
        m_link.m_state = 0;
        m_link.m_status = 0;
        const size_t cch = LogSize();
        Authenticate(Reply(c.status, c.pszBody));
        EXPECT_EQ(m_link.m_state, c.stateExpected);
        EXPECT_EQ(m_link.m_status, c.statusExpected);
        const std::string log = LogAfter(cch);
        if (c.pszLogExpected)
            EXPECT_NE(log.find(c.pszLogExpected), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("[TNWLNK]"), std::string::npos) << log;
    }

    // The failed read is asked again only once a second of game time has passed.
    m_link.Shutdown();
    m_link.m_state = 0;
    Authenticate(Reply(500));
    ASSERT_EQ(m_link.m_state, -4);
    const int cSeen = m_server.CSeen();
    g_frameclock.m_aclk[CLOCKK_Game].m_tick += TICKS_PER_SECOND - 1;
    m_link.Update();
    EXPECT_TRUE(m_link.FRequestIdle());
    g_frameclock.m_aclk[CLOCKK_Game].m_tick += 1;
    m_server.Push(Reply(404));
    m_link.Update();
    EXPECT_EQ(m_link.m_state, 1003);
    Answer();
    EXPECT_EQ(m_server.CSeen(), cSeen + 1);
    EXPECT_EQ(m_link.m_status, kTnwlnksUnlinked);
}

TEST_F(AccountLinkTest, AuthRefusedWithBadRequestResetsForTheRun)
{
    m_server.Push(Reply(400));
    m_link.Init();
    m_link.OnSessionTicket(kabTicket, sizeof(kabTicket), true);
    m_link.Update();
    Answer();
    EXPECT_EQ(m_link.m_state, -1);
    EXPECT_EQ(m_link.m_status, -1);
    EXPECT_EQ(g_telemetry.m_authState, 2);
    g_frameclock.m_aclk[CLOCKK_Game].m_tick += 10 * TICKS_PER_SECOND;
    for (int i = 0; i < 5; ++i)
        m_link.Update();
    m_link.Link("code");
    EXPECT_EQ(m_server.CSeen(), 1);
    g_telemetry.m_authState = 0;
}

// Link and unlink are announced with the new status; after an unlink the object proves the
// same ticket again. The registration product reaches its caller once.
TEST_F(AccountLinkTest, LinkUnlinkAndRegistrationProduct)
{
    Authenticate(Reply(404));
    m_link.Update();
    ASSERT_EQ(m_link.m_state, 0);

    struct SProduct
    {
        int c = 0;
        std::string strClientId, strScope;
    } product;
    m_server.Push(Reply(200, R"({"clientId":"cid-7","scope":"link"})"));
    m_link.RequestRegistrationProduct(&product, [](void *pv, const char *pszClientId, const CStr &strScope) {
        auto *pproduct = static_cast<SProduct *>(pv);
        ++pproduct->c;
        pproduct->strClientId = pszClientId;
        pproduct->strScope = strScope.Psz();
    });
    Answer();
    EXPECT_EQ(product.c, 1);
    EXPECT_EQ(product.strClientId, "cid-7");
    EXPECT_EQ(product.strScope, "link");
    EXPECT_EQ(m_link.m_state, 0);

    m_server.Push(Reply(200, R"({"account":{"id":"acct-3","displayName":"Ash",)"
                             R"("origin":{"id":"77","attributes":{"is_child":"true"}}}})"));
    m_link.Link("auth-code");
    Answer();
    EXPECT_EQ(m_link.m_state, 5);
    EXPECT_EQ(m_link.m_isChild, 0u); // a string "true" is not a flag
    EXPECT_EQ(m_link.m_originIdValue, 77u);
    m_link.Update();
    EXPECT_EQ(m_listener.m_vstatus, (std::vector<int32_t>{kTnwlnksLinked}));
    EXPECT_EQ(m_link.m_state, 0);

    m_server.Push(Reply(200, "{}"));
    m_link.Unlink();
    Answer();
    EXPECT_EQ(m_link.m_state, 6);
    m_link.Update();
    EXPECT_EQ(m_listener.m_vstatus, (std::vector<int32_t>{kTnwlnksLinked, kTnwlnksUnlinked}));
    EXPECT_EQ(m_link.m_state, 2);
    EXPECT_STREQ(m_link.m_strAccountId.Psz(), "acct-3"); // kept for the report

    const std::vector<SLoopbackSeen> vseen = m_server.Seen();
    ASSERT_GE(vseen.size(), 5u);
    EXPECT_EQ(vseen[2].strTarget, "/v1/steam:registrationProduct");
    EXPECT_EQ(vseen[3].strTarget, "/v1/steam:link");
    EXPECT_EQ(vseen[3].strBody, R"({"platform":"PCSTM","code":"auth-code"})");
    EXPECT_EQ(vseen[4].strTarget, "/v1/steam:deregister");
    EXPECT_EQ(vseen[4].strBody, R"({"accountId":"acct-3"})");

    // A failed link is announced and not retried.
    m_link.m_state = 0;
    m_server.Push(Reply(503));
    m_link.Link("auth-code");
    Answer();
    EXPECT_EQ(m_link.m_state, -5);
    m_link.Update();
    EXPECT_EQ(m_link.m_state, 0);
    EXPECT_EQ(m_listener.m_vstatus.size(), 3u);
}

// Shutdown does not clear the request under a worker still running it: it stops the call,
// without waiting for a service that holds its answer back, and nothing follows.
TEST_F(AccountLinkTest, ShutdownEndsACallInFlightAndNothingFollows)
{
    std::promise<void> release, seen;
    std::shared_future<void> futRelease = release.get_future().share();
    std::future<void> futSeen = seen.get_future();
    m_server.SetHandler([futRelease, &seen](const SLoopbackSeen &) {
        seen.set_value();
        futRelease.wait();
        return Reply(200, R"({"token":"tok-1"})");
    });
    m_link.Init();
    m_link.OnSessionTicket(kabTicket, sizeof(kabTicket), true);
    m_link.Update();
    ASSERT_EQ(m_link.m_state, 1001);
    ASSERT_EQ(futSeen.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    m_link.Shutdown();
    release.set_value();
    EXPECT_EQ(m_link.m_state, -1);
    EXPECT_TRUE(m_link.FRequestIdle());
    EXPECT_TRUE(m_link.m_strTicketHex.FEmpty());
    m_link.Update();
    EXPECT_EQ(m_link.m_state, -1);
    EXPECT_TRUE(m_link.m_strToken.FEmpty());
}

// Without the service's address and credential no call is made: the ticket waits.
TEST_F(AccountLinkTest, UnconfiguredServiceIsNeverCalled)
{
    qv::GetSettings()->SetString(kszAccountLinkCredentialSetting, qv::kSectionRoot, "");
    m_link.Init();
    m_link.OnSessionTicket(kabTicket, sizeof(kabTicket), true);
    for (int i = 0; i < 3; ++i)
        m_link.Update();
    EXPECT_EQ(m_link.m_state, 2);
    EXPECT_TRUE(m_link.FRequestIdle());
    EXPECT_EQ(m_server.CSeen(), 0);
}
