#include "cpwebfake.h"
#include "extern/qvapp/Src/qvepic.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/qvapp/Src/qvsteamimpl.h"
#include "extern/standin/steam/steam.h"
#include "ne/core/base64.h"
#include "ne/core/frameclock.h"
#include "ne/online/cpwebmgr.h"
#include "ne/online/cpwebrequest.h"
#include "ne/online/httpclient.h"
#include "ne/online/netstate.h"
#include "ne/online/platformidentity.h"
#include "ne/online/tnwnet.h"
#include "tests/extern/qvapp/scopedhome.h"
#include "tests/extern/qvapp/uninitsteam.h"
#include "tests/support/loopback/loopback.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>

// Authorization of the cross-play service: the platform ticket, the token it buys, its expiry
// and the back-off after failures.

using qmtest::CLoopbackServer;
using qmtest::SLoopbackReply;

namespace {

constexpr uint64_t kSteamId = 76561197960265729ull;
constexpr uint64_t kWallSeconds = 1800000000ull;

uint64_t s_wallSeconds = kWallSeconds;
uint64_t WallNs()
{
    return s_wallSeconds * 1000000000ull;
}

// A token whose payload is the JSON text given (URL-safe base-64, no padding).
std::string Jwt(const std::string &strPayload)
{
    char ach[256];
    const int cch = Base64Encode(int(strPayload.size()), reinterpret_cast<const uint8_t *>(strPayload.data()),
                                 int(sizeof(ach)), ach, false);
    std::string str(ach, size_t(cch));
    for (char &ch : str)
        ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
    return "eyJhbGciOiJub25lIn0." + str + ".c2ln";
}

std::string Base64(const std::string &str)
{
    char ach[256];
    const int cch = Base64Encode(int(str.size()), reinterpret_cast<const uint8_t *>(str.data()),
                                 int(sizeof(ach)), ach, true);
    return std::string(ach, size_t(cch));
}

// Steam as the authorization sees it: initialised, with a persona name; ticket requests are
// recorded and answered at once or when the test says.
class TicketSteam final : public qmtest::UninitialisedSteam
{
public:
    bool FIsInitialized() override { return true; }
    std::string GetPersonaName() override { return "Wren"; }
    bool RequestEncryptedAppTicket(qv::PfnTicket pfnDone, const void *pvData, uint32_t cbData) override
    {
        ++cRequest;
        strData.assign(static_cast<const char *>(pvData), cbData);
        pfnPending = std::move(pfnDone);
        if (fAnswerAtOnce)
            Answer(true);
        return true;
    }
    void Answer(bool fOk)
    {
        qv::PfnTicket pfn = std::move(pfnPending);
        pfnPending = nullptr;
        const std::string strTicket = "TICKET";
        pfn(fOk ? reinterpret_cast<const uint8_t *>(strTicket.data()) : nullptr, fOk ? 6 : 0, fOk);
    }

    int cRequest = 0;
    std::string strData;
    bool fAnswerAtOnce = true;
    qv::PfnTicket pfnPending;
};

class FakeEpic final : public qv::IQvEpic
{
public:
    bool FIsInitialized() override { return true; }
    bool FIsLoggedIn() override { return fLoggedIn; }
    std::string StrAccessToken() override { return strToken; }

    bool fLoggedIn = true;
    std::string strToken = "EpicTok1";
};

class CrossPlayAuth : public ::testing::Test
{
protected:
    CrossPlayAuth() : m_home("cpwebauth")
    {
        EXPECT_TRUE(qv::CreateServices());
        EXPECT_TRUE(qv::GetLog()->Open());
        StartWinsock();
        m_mgr.m_phttp = &m_client; // not opened: every call fails at once unless a test opens one
        m_mgr.m_strBaseUrl = CStr("https://cp.test/");
        PTnwNet()->m_fAccountReady = true;
        PTnwNet()->m_accountId = 4242;
        PTnwNet()->m_strOnlineId = CStr("wren_online");
        PTnwNet()->m_environmentCopy = 2;
        m_identitySaved = g_localPlatformIdentity;
        g_localPlatformIdentity = SPlatformId::None();
        g_localPlatformIdentity.platk = kplatkSteam;
        std::memcpy(g_localPlatformIdentity.abAccountId, &kSteamId, sizeof(kSteamId));
        m_tickSaved = Tick();
        Tick() = 100000;
        m_pfnWallSaved = CFrameClock::s_links.pfnWallClockNs;
        CFrameClock::s_links.pfnWallClockNs = &WallNs;
        s_wallSeconds = kWallSeconds;
    }
    ~CrossPlayAuth() override
    {
        UseSteam(false);
        UseEpic(false);
        // Calls still in the ring belong to the test.
        m_mgr.m_cQueue = 0;
        for (CCpWebRequest *&preq : m_mgr.m_apreqQueue)
            preq = nullptr;
        m_mgr.m_preqCur = nullptr;
        DeleteCpWebRequest(&m_mgr.m_preqInvitesGet);
        *PTnwNet() = CTnwNet();
        g_localPlatformIdentity = m_identitySaved;
        Tick() = m_tickSaved;
        CFrameClock::s_links.pfnWallClockNs = m_pfnWallSaved;
        qv::DestroyServices();
    }
    static int32_t &Tick() { return g_frameclock.m_aclk[CLOCKK_Game].m_tick; }
    void UseSteam(bool f)
    {
        if (f != m_fSteamInSlot)
            m_pvSteamSaved = qv::SwapServiceForTest(qv::kSlotSteam, f ? static_cast<qv::IQvSteam *>(&m_steam)
                                                                      : m_pvSteamSaved);
        m_fSteamInSlot = f;
    }
    void UseEpic(bool f)
    {
        if (f != m_fEpicInSlot)
            qv::SwapServiceForTest(qv::kSlotEpic, f ? static_cast<qv::IQvEpic *>(&m_epic) : nullptr);
        m_fEpicInSlot = f;
    }
    // Frames until the authorize call and every queued call have ended.
    void RunUntilIdle(CLoopbackServer &server, int cSeen)
    {
        for (int i = 0; i < 5000 &&
                        (m_mgr.m_preqAuth || m_mgr.m_preqCur || m_mgr.m_cQueue > 0 || server.CSeen() < cSeen);
             ++i) {
            m_mgr.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    qmtest::ScopedHome m_home;
    CHttpClient m_client;
    CCpWebMgr m_mgr;
    TicketSteam m_steam;
    FakeEpic m_epic;
    void *m_pvSteamSaved = nullptr;
    bool m_fSteamInSlot = false;
    bool m_fEpicInSlot = false;
    SPlatformId m_identitySaved;
    int32_t m_tickSaved = 0;
    uint64_t (*m_pfnWallSaved)() = nullptr;
};

// The Steam ticket buys the token; calls queued meanwhile wait for it and then carry it, and
// the first token starts an invite poll.
TEST_F(CrossPlayAuth, SteamTicketBuysTheTokenThatQueuedCallsThenCarry)
{
    CLoopbackServer server;
    ASSERT_TRUE(server.FStarted());
    const std::string strToken = Jwt(R"({"sub":"x","iat":1000,"exp":4600})");
    server.Push(SLoopbackReply{200, {}, R"({"token":")" + strToken + R"("})"});
    server.Push(SLoopbackReply{200, {}, "{}"});
    server.Push(SLoopbackReply{200, {}, R"({"invites":[]})"});
    m_client.Open();
    m_mgr.m_strBaseUrl = CStr(server.Url("/").c_str());
    UseSteam(true);

    CCpWebRequest *preq = m_mgr.PGetSession("s1");
    m_mgr.Enqueue(preq);
    RunUntilIdle(server, 3);

    EXPECT_EQ(m_steam.cRequest, 1);
    EXPECT_EQ(m_steam.strData, "Wren"); // the persona name rides in the ticket
    ASSERT_EQ(server.CSeen(), 3);
    const qmtest::SLoopbackSeen authorize = server.Seen()[0];
    EXPECT_EQ(authorize.strMethod, "POST");
    EXPECT_EQ(authorize.strTarget, "/api/v1/authorize?env=wq");
    EXPECT_EQ(authorize.PHeader("Authorization"), nullptr);
    EXPECT_EQ(authorize.strBody, R"({"logintype":"steam","ticket":")" + Base64("TICKET") +
                                     R"(","userid":"76561197960265729","online_id":"wren_online"})");
    // The queued call went out only after the token came.
    EXPECT_EQ(server.Seen()[1].strTarget, "/api/v1/sessions?env=wq&sessionid=s1&non_tnw_userid=4242");
    ASSERT_NE(server.Seen()[1].PHeader("Authorization"), nullptr);
    EXPECT_EQ(*server.Seen()[1].PHeader("Authorization"), "Bearer " + strToken);
    EXPECT_EQ(server.Seen()[2].strTarget, "/api/v1/invites?env=wq&userid=4242");

    EXPECT_STREQ(m_mgr.m_strToken.Psz(), strToken.c_str());
    EXPECT_EQ(m_mgr.m_tokenExpiry, int64_t(kWallSeconds) + 3600);
    EXPECT_EQ(m_mgr.m_cAuthFailure, 0u);
    EXPECT_FALSE(m_mgr.m_fNeedAuth);
    delete preq;

    // Running out asks again; the old token stays in use until the new one arrives.
    s_wallSeconds += 3599;
    m_mgr.UpdateAuth();
    EXPECT_EQ(m_steam.cRequest, 1);
    s_wallSeconds += 1;
    m_steam.fAnswerAtOnce = false;
    m_mgr.UpdateAuth();
    EXPECT_EQ(m_steam.cRequest, 2);
    EXPECT_EQ(m_mgr.m_tokenExpiry, -1);
    EXPECT_STREQ(m_mgr.m_strToken.Psz(), strToken.c_str());
    // A failed ticket leaves nothing behind: no call, no retry.
    m_steam.Answer(false);
    EXPECT_EQ(m_mgr.m_preqAuth, nullptr);
    Tick() += 3600 * TICKS_PER_SECOND;
    m_mgr.UpdateAuth();
    EXPECT_EQ(m_steam.cRequest, 2);
}

TEST_F(CrossPlayAuth, NothingIsAuthorizedWithoutTheAccountOrAPlatform)
{
    PTnwNet()->m_fAccountReady = false;
    UseSteam(true);
    m_mgr.Update();
    EXPECT_EQ(m_steam.cRequest, 0);
    EXPECT_TRUE(m_mgr.m_fNeedAuth); // still wanted once the account is known

    // Neither Steam nor the Epic store: no call is built.
    PTnwNet()->m_fAccountReady = true;
    UseSteam(false);
    m_mgr.Update();
    EXPECT_EQ(m_mgr.m_preqAuth, nullptr);
    EXPECT_EQ(m_mgr.PAuthorize(reinterpret_cast<const uint8_t *>("t"), 1), nullptr);
}

// Each failure waits longer, up to the configured cap: 30 s x 1.5 per further failure.
TEST_F(CrossPlayAuth, FailuresBackOffUpToTheCap)
{
    UseSteam(true);
    const double adt[] = {30, 45, 67.5, 101.25, 151.875, 227.8125, 300, 300};
    for (double dt : adt) {
        SCOPED_TRACE(dt);
        m_mgr.Update(); // the client refuses the call: it fails at once
        const int32_t tickExpected = Tick() + int32_t(dt * TICKS_PER_SECOND + 0.5);
        EXPECT_EQ(m_mgr.m_authRetryAt, tickExpected);
        EXPECT_EQ(m_mgr.m_preqAuth, nullptr);
        Tick() = tickExpected; // not yet: the clock must pass the time
        m_mgr.Update();
        EXPECT_EQ(m_mgr.m_authRetryAt, tickExpected);
        Tick() = tickExpected + 1;
    }
    EXPECT_EQ(m_steam.cRequest, 8);
    EXPECT_EQ(m_mgr.m_cAuthFailure, 8u);
}

// Without Steam the Epic store's token is the ticket; a new token asks again, the same token
// in other letter case does not, and nothing is sent while the store is logged out.
TEST_F(CrossPlayAuth, EpicTokenIsTheTicketAndItsChangeAsksAgain)
{
    CLoopbackServer server;
    ASSERT_TRUE(server.FStarted());
    const std::string strToken = Jwt(R"({"iat":5})"); // no "exp": never refreshed by time
    for (int i = 0; i < 2; ++i)
        server.Push(SLoopbackReply{200, {}, R"({"token":")" + strToken + R"("})"});
    server.Push(SLoopbackReply{200, {}, R"({"invites":[]})"});
    m_client.Open();
    m_mgr.m_strBaseUrl = CStr(server.Url("/").c_str());
    UseEpic(true);

    m_epic.fLoggedIn = false;
    m_mgr.Update();
    EXPECT_EQ(m_mgr.m_preqAuth, nullptr);
    m_epic.fLoggedIn = true;
    RunUntilIdle(server, 2);
    ASSERT_EQ(server.CSeen(), 2); // the authorize call and the first invite poll
    EXPECT_EQ(server.Seen()[0].strBody, R"({"logintype":"epic","ticket":")" + Base64("EpicTok1") +
                                            R"(","userid":"76561197960265729","online_id":"wren_online"})");
    EXPECT_STREQ(m_mgr.m_strLastEpicToken.Psz(), "EpicTok1");
    EXPECT_EQ(m_mgr.m_tokenExpiry, -1);

    m_epic.strToken = "EPICTOK1";
    m_mgr.Update();
    EXPECT_EQ(m_mgr.m_preqAuth, nullptr);
    m_epic.strToken = "EpicTok2";
    RunUntilIdle(server, 3);
    ASSERT_EQ(server.CSeen(), 3);
    EXPECT_NE(server.Seen()[2].strBody.find(Base64("EpicTok2")), std::string::npos);
    EXPECT_STREQ(m_mgr.m_strLastEpicToken.Psz(), "EpicTok2");
}

// With the local Steam client, the ticket comes through the Steam service's update on the main
// thread and carries the persona name; a refused ticket sends nothing.
TEST_F(CrossPlayAuth, LocalSteamClientTicketReachesTheService)
{
    CLoopbackServer server;
    ASSERT_TRUE(server.FStarted());
    server.Push(SLoopbackReply{401, {}, "{}"});
    m_client.Open();
    m_mgr.m_strBaseUrl = CStr(server.Url("/").c_str());
    steam::SLocalClientConfig config;
    config.folder = m_home.Dir() + "/steam";
    config.steamId = kSteamId;
    config.personaName = "Wren";
    steam::InstallLocalClient(config);
    qv::SQvSteamApiTable api;
    steam::FillEntries(api.apfn);
    {
        qv::QvSteamImpl steamLocal;
        steamLocal.Init(480, &api);
        ASSERT_TRUE(steamLocal.FIsInitialized());
        // The service slot is given back however the block ends, so no later code meets the
        // destroyed service.
        struct SRestore
        {
            void *pvSaved;
            ~SRestore() { qv::SwapServiceForTest(qv::kSlotSteam, pvSaved); }
        } restore{qv::SwapServiceForTest(qv::kSlotSteam, static_cast<qv::IQvSteam *>(&steamLocal))};
        const auto frame = [&] {
            reinterpret_cast<steam::PfnVoid>(api.apfn[qv::kSteamApiRunCallbacks])();
            steamLocal.Update(0.016f);
            m_mgr.Update();
        };

        steam::SetAppTicketFails(true);
        frame();
        frame();
        EXPECT_EQ(steam::AppTicketRequestCount(), 1);
        EXPECT_EQ(m_mgr.m_preqAuth, nullptr);
        EXPECT_EQ(m_mgr.m_authRetryAt, TICK_NEVER); // no retry after a refused ticket

        steam::SetAppTicketFails(false);
        m_mgr.m_fNeedAuth = true; // as a 401 would
        // Bounded by time rather than by frames: a loaded machine may take seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (server.CSeen() < 1 && std::chrono::steady_clock::now() < deadline) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (m_mgr.m_preqAuth && std::chrono::steady_clock::now() < deadline) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(server.CSeen(), 1);
        EXPECT_NE(server.Seen()[0].strBody.find(Base64("ticket:" + std::to_string(kSteamId) + ":Wren")),
                  std::string::npos);
        EXPECT_EQ(m_mgr.m_cAuthFailure, 1u); // the service said no
    }
    steam::RemoveLocalClient();
}

TEST(CrossPlayToken, TokenIsReadOnlyWithAnObjectPayload)
{
    struct SCase
    {
        std::string strToken; // the answer's "token"
        bool fOk;
        int32_t iat;
        int32_t exp;
    };
    const SCase acase[] = {
        {Jwt(R"({"iat":10,"exp":70})"), true, 10, 70},
        {Jwt(R"({"iat":10,"exp":4294967296})"), true, 10, -1},
        {Jwt(R"({"exp":"70"})"), true, -1, -1},
        {"h.e30", true, -1, -1},            // two parts: the payload "{}" is there
        {"h.e3.s", false, 0, 0},            // "{": not JSON
        {Jwt("[1]"), false, 0, 0},          // not an object
        {"onlyonepart", false, 0, 0},       // no payload
        {Jwt("{}") + ".more", false, 0, 0}, // four parts
        {"a.!!!.c", false, 0, 0},           // not base-64
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.strToken);
        CCpWebRequest req;
        Answer(&req, 200, (R"({"token":")" + c.strToken + R"("})").c_str());
        CStr strToken("old");
        int32_t err = -1;
        int32_t iat = 0;
        int32_t exp = 0;
        EXPECT_EQ(req.FParseToken(&err, &strToken, &iat, &exp), c.fOk);
        EXPECT_EQ(err, c.fOk ? 0 : kerrCpBadAnswer);
        EXPECT_STREQ(strToken.Psz(), c.fOk ? c.strToken.c_str() : "old");
        if (c.fOk) {
            EXPECT_EQ(iat, c.iat);
            EXPECT_EQ(exp, c.exp);
        }
    }
    // Answers without a string "token".
    for (const char *pszBody : {R"({"token":7})", R"({"other":"h.e30"})", "not json", R"(["h.e30"])"}) {
        SCOPED_TRACE(pszBody);
        CCpWebRequest req;
        Answer(&req, 200, pszBody);
        CStr strToken;
        int32_t err = 0;
        int32_t iat = 0;
        int32_t exp = 0;
        EXPECT_FALSE(req.FParseToken(&err, &strToken, &iat, &exp));
        EXPECT_EQ(err, kerrCpBadAnswer);
    }
}

} // namespace
