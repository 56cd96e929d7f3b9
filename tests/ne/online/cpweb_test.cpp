#include "tests/ne/online/slottable.h"
#include "cpwebfake.h"
#include "ne/coop/clientnamecomp.h"
#include "ne/coop/coopmode.h"
#include "ne/coop/netsession.h"
#include "ne/core/identity.h"
#include "ne/online/cpwebmgr.h"
#include "ne/online/cpwebrequest.h"
#include "ne/online/httpclient.h"
#include "ne/online/neterrorqueue.h"
#include "ne/online/netstate.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/world/gamemode.h"
#include "tests/support/loopback/loopback.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using qmtest::CLoopbackServer;
using qmtest::SLoopbackReply;

constexpr char kszSession[kcchSessionId + 1] = "5e55a0a0-0000-4000-8000-000000000001";

std::string Body(const CCpWebRequest *preq)
{
    return std::string(reinterpret_cast<const char *>(preq->m_http.m_arybBody.m_pv),
                       size_t(preq->m_http.m_arybBody.C()));
}

// The service's base URL and the player's account, put back after.
class CrossPlayCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_cpwebmgr.m_strBaseUrl = CStr("https://cp.test/");
        PTnwNet()->m_accountId = 4242;
        PTnwNet()->m_strUserName = CStr("Wren");
        PTnwNet()->m_environmentCopy = 1;
    }
    void TearDown() override
    {
        g_cpwebmgr.m_strBaseUrl = CStr();
        *PTnwNet() = CTnwNet();
        m_slots.Clear(3);
    }
    CTestSlotTable m_slots;
};

TEST_F(CrossPlayCalls, BuildersFormTheirMethodUrlAndBody)
{
    const char *apszName[30] = {};
    apszName[1] = "Party";
    apszName[2] = "Groupe";
    SPlatformId idConsole = SPlatformId::None();
    idConsole.platk = kplatkConsole1;
    idConsole.abAccountId[0] = 77;
    SPlatformId idSteam = SPlatformId::None();
    idSteam.platk = kplatkSteam;
    m_slots.SetAccount(3, 9001);

    struct SCase
    {
        CCpWebRequest *preq;
        int32_t method;
        const char *pszUrl;
        const char *pszBody;
    };
    const SCase acase[] = {
        {g_cpwebmgr.PCreateSession(4, apszName, CStr("DATA")), kHttpPost,
         "https://cp.test/api/v1/session?env=prod-qa",
         R"({"non_tnw_userid":"4242","non_tnw_username":"Wren","maxPlayers":4,"customData1":"DATA",)"
         R"("localization":{"defaultLanguage":"en-US","localizedText":{"en-US":"Party","fr-FR":"Groupe"}}})"},
        {g_cpwebmgr.PUpdateSession(kszSession, CStr("D2")), kHttpPatch,
         "https://cp.test/api/v1/session?env=prod-qa&sessionid=5e55a0a0-0000-4000-8000-000000000001",
         R"({"non_tnw_userid":"4242","customData1":"D2"})"},
        {g_cpwebmgr.PGetSession(kszSession), kHttpGet,
         "https://cp.test/api/v1/sessions?env=prod-qa&sessionid=5e55a0a0-0000-4000-8000-000000000001"
         "&non_tnw_userid=4242",
         ""},
        {g_cpwebmgr.PLeaveSession(kszSession), kHttpDelete,
         "https://cp.test/api/v1/sessions?env=prod-qa&sessionid=5e55a0a0-0000-4000-8000-000000000001"
         "&non_tnw_userid=4242",
         ""},
        {g_cpwebmgr.PSetLeader(kszSession, idConsole, 3), kHttpPut,
         "https://cp.test/api/v1/sessions/leader?env=prod-qa",
         R"({"non_tnw_userid":"4242","sessionid":"5e55a0a0-0000-4000-8000-000000000001","accountId":"77",)"
         R"("platform":"TB5"})"},
        {g_cpwebmgr.PSetLeader(kszSession, idSteam, 3), kHttpPut,
         "https://cp.test/api/v1/sessions/nonTnwLeader?env=prod-qa",
         R"({"non_tnw_userid":"4242","sessionid":"5e55a0a0-0000-4000-8000-000000000001","playerId":"9001"})"},
        {g_cpwebmgr.PSendInvite(kszSession, 18446744073709551615ull), kHttpPost,
         "https://cp.test/api/v1/invites?env=prod-qa",
         R"({"non_tnw_userid":"4242","from":"4242","online_id":"Wren",)"
         R"("sessionid":"5e55a0a0-0000-4000-8000-000000000001","playerids":["18446744073709551615"]})"},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszUrl);
        EXPECT_EQ(c.preq->m_http.m_method, c.method);
        EXPECT_STREQ(c.preq->m_http.m_strUrl.Psz(), c.pszUrl);
        EXPECT_EQ(Body(c.preq), c.pszBody);
        EXPECT_EQ(c.preq->m_http.m_vheaderRequest.size(), *c.pszBody ? 1u : 0u); // the JSON content type
        EXPECT_EQ(c.preq->m_stage, CPSTAGEK_Created);
        delete c.preq;
    }
}

TEST_F(CrossPlayCalls, UnknownEnvironmentFollowsTheProductKind)
{
    const int productKindSaved = g_gametextlanguage.m_productKind;
    PTnwNet()->m_environmentCopy = -1;
    g_gametextlanguage.m_productKind = 0;
    EXPECT_STREQ(PszCpEnvironment(), "cv-int");
    g_gametextlanguage.m_productKind = 3;
    EXPECT_STREQ(PszCpEnvironment(), "wq");
    g_gametextlanguage.m_productKind = productKindSaved;
}

TEST(CrossPlayAnswers, SessionIdAndLeaderAreReadFromObjectsOrOneElementArrays)
{
    struct SCase
    {
        const char *pszBody;
        bool fId;
        bool fLeader;
        uint64_t accountLeader;
    };
    const SCase acase[] = {
        {R"({"playerSessions":{"sessionId":"abc","leader":{"accountId":"123"}}})", true, true, 123},
        {R"({"playerSessions":[{"sessionId":"abc","nonTnwLeader":{"playerId":"77"}}]})", true, true, 77},
        {R"({"playerSessions":[{"sessionId":"abc"},{"sessionId":"abd"}]})", false, false, 0},
        {R"({"playerSessions":{"sessionId":"abc","leader":{"accountId":"12a"}}})", true, false, 0},
        {R"({"playerSessions":{"sessionId":"abc","leader":{"accountId":"0"}}})", true, false, 0},
        {R"({"playerSessions":{"sessionId":"abc","leader":{"accountId":"18446744073709551616"}}})", true,
         false, 0},
        {R"({"playerSessions":{"sessionId":"0123456789012345678901234567890123456"}})", false, false, 0},
        {"not json", false, false, 0},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszBody);
        CCpWebRequest req;
        char szId[kcchCpSessionId + 1] = "old";
        int32_t err = -1;
        Answer(&req, 200, c.pszBody);
        EXPECT_EQ(req.FParseSessionId(&err, szId), c.fId);
        EXPECT_EQ(err, c.fId ? 0 : kerrCpBadAnswer);
        if (c.fId) {
            EXPECT_STREQ(szId, "abc");
        }
        EXPECT_FALSE(req.FParseSessionId(&err, szId)); // an answer is read once

        Answer(&req, 200, c.pszBody);
        uint64_t accountLeader = 0;
        EXPECT_EQ(req.FParseSessionLeader(&err, szId, &accountLeader), c.fLeader);
        if (c.fLeader) {
            EXPECT_EQ(accountLeader, c.accountLeader);
        }
    }
}

TEST(CrossPlayQueue, CallsGoOutOneAtATimeAndA401AsksForAuthorization)
{
    CLoopbackServer server;
    ASSERT_TRUE(server.FStarted());
    server.Push(SLoopbackReply{401, {}, "{}"});
    server.Push(SLoopbackReply{200, {}, "{}"});
    StartWinsock();
    CHttpClient client;
    client.Open();
    CCpWebMgr mgr;
    mgr.m_phttp = &client;
    mgr.m_strBaseUrl = CStr(server.Url("/").c_str());
    mgr.m_fNeedAuth = false;
    CCpWebRequest *preqA = mgr.PGetSession(kszSession);
    CCpWebRequest *preqB = mgr.PLeaveSession(kszSession);
    mgr.Enqueue(preqA);
    mgr.Enqueue(preqB);
    for (int i = 0; i < 5000 && (preqA->FIsBusy() || preqB->FIsBusy()); ++i) {
        mgr.Update();
        // Never both in flight.
        ASSERT_FALSE(preqA->m_stage == CPSTAGEK_Sent && preqB->m_stage == CPSTAGEK_Sent);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.CSeen(), 2);
    EXPECT_EQ(server.Seen()[0].strMethod, "GET");
    EXPECT_EQ(server.Seen()[0].PHeader("Authorization"), nullptr); // no token yet
    EXPECT_EQ(server.Seen()[1].strMethod, "DELETE");
    EXPECT_TRUE(preqA->FFailed());
    EXPECT_EQ(preqA->Status(), 401);
    EXPECT_FALSE(preqB->FFailed());
    EXPECT_TRUE(mgr.m_fNeedAuth);

    // With a token, calls carry it.
    mgr.m_strToken = CStr("tok");
    CCpWebRequest *preqC = mgr.PGetSession(kszSession);
    server.Push(SLoopbackReply{200, {}, "{}"});
    mgr.Enqueue(preqC);
    for (int i = 0; i < 5000 && preqC->FIsBusy(); ++i) {
        mgr.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.CSeen(), 3);
    ASSERT_NE(server.Seen()[2].PHeader("Authorization"), nullptr);
    EXPECT_EQ(*server.Seen()[2].PHeader("Authorization"), "Bearer tok");
    for (CCpWebRequest *preq : {preqA, preqB, preqC})
        delete preq;
}

// Signed in, owner or creator of a platform session, with the co-op world's record; the calls
// the manager queues are answered by the test, never sent.
class PlatformSessionCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tickSaved = Tick();
        Tick() = 50000;
        g_cpwebmgr.m_strBaseUrl = CStr("https://cp.test/");
        g_psgwworldrec = &m_worldrec;
        m_worldrec.apszSessionName[1] = "Party";
        PTnwNet()->m_accessState = TNWACCESSK_Accessible;
        PTnwNet()->m_fAccountReady = true;
        PTnwNet()->m_identity.platk = kplatkSteam;
        PTnwNet()->m_identity.abAccountId[0] = 5;
        PTnwNet()->m_accountId = 4242;
        g_netsession.m_stateConnection = 3;
        g_netsession.m_idMachineLocal = 0;
        m_wqmgr.m_platformState = PLATSTATEK_Online;
        m_wqmgr.m_retryLeave.Reset();
        // In the co-op mode, which keeps a member or owner in the platform session.
        m_gamemodeSaved = g_gamemodeCurrent;
        g_gamemodeCurrent = kGamemodeSagewind;
    }
    void TearDown() override
    {
        DropCpWebCalls(&m_wqmgr);
        g_cpwebmgr.m_strBaseUrl = CStr();
        g_psgwworldrec = nullptr;
        *PTnwNet() = CTnwNet();
        Tick() = m_tickSaved;
        g_gamemodeCurrent = m_gamemodeSaved;
    }
    static int32_t &Tick() { return g_frameclock.m_aclk[CLOCKK_Game].m_tick; }
    // One frame of the manager's tick while online.
    void Frame() { m_wqmgr.Tick(); }

    SSagewindWorldRecord m_worldrec;
    int32_t m_tickSaved = 0;
    uint8_t m_gamemodeSaved = 0;
    CWqMgr m_wqmgr;
};

TEST_F(PlatformSessionCalls, CreatingSendsTheLeaderRecordAndTheAnswerMakesUsTheOwner)
{
    m_wqmgr.m_sessionPhase = SESSPHASEK_Creating;
    Frame();
    ASSERT_NE(m_wqmgr.m_preqCreate, nullptr);
    EXPECT_EQ(m_wqmgr.m_grfRequest, kgrfWqCreate);
    // customData1: the 42 bytes of our identity and account, base-64.
    const std::string strBody = Body(m_wqmgr.m_preqCreate);
    EXPECT_NE(strBody.find(R"("customData1":")" + std::string(m_wqmgr.StrLeaderData().Psz()) + "\""),
              std::string::npos);
    EXPECT_EQ(m_wqmgr.StrLeaderData().Cch(), 56);
    Frame(); // still with the service: nothing more is sent
    EXPECT_EQ(g_cpwebmgr.m_cQueue, 1);

    Answer(m_wqmgr.m_preqCreate, 201,
           R"({"playerSessions":{"sessionId":"5e55a0a0-0000-4000-8000-000000000001"}})");
    Frame();
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_Owner);
    EXPECT_TRUE(m_wqmgr.m_fOwnsSession);
    EXPECT_STREQ(m_wqmgr.m_szSessionId, kszSession);
    EXPECT_EQ(m_wqmgr.m_preqCreate, nullptr);
    EXPECT_EQ(m_wqmgr.m_grfRequest & kgrfWqCreate, 0u);
}

TEST_F(PlatformSessionCalls, AFailedCreateIsAlwaysTriedAgainAfterItsDelay)
{
    m_wqmgr.m_sessionPhase = SESSPHASEK_Creating;
    Frame();
    Answer(m_wqmgr.m_preqCreate, 400, "");
    Frame();
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_Creating);
    EXPECT_EQ(m_wqmgr.m_retryCreate.count, 1);
    EXPECT_EQ(m_wqmgr.m_retryCreate.nextTime, 50000 + TICKS_PER_SECOND);
    EXPECT_EQ(m_wqmgr.m_preqCreate, nullptr);
    Tick() += TICKS_PER_SECOND;
    Frame();
    EXPECT_NE(m_wqmgr.m_preqCreate, nullptr);
}

// How a failed leave ends: sent again while the service is failing, else forgotten.
TEST_F(PlatformSessionCalls, LeaveIsRetriedOnServerErrorsOnlyAndItsGoneCodeIsNeverReported)
{
    struct SCase
    {
        int32_t status;
        uint32_t errSystem;
        int32_t phase;
        bool fReported;
    };
    for (const SCase &c :
         {SCase{503, 12002, SESSPHASEK_Leaving, true}, SCase{400, 12003, SESSPHASEK_None, true},
          SCase{500, 0x8222100D, SESSPHASEK_Leaving, false}, SCase{204, 0, SESSPHASEK_None, false}}) {
        SCOPED_TRACE(c.status);
        TearDown();
        SetUp();
        g_gamemodeCurrent = 0; // out of the co-op mode: a forgotten session is not made again
        CNetErrorQueue &errq = *PNetErrorQueue();
        errq.Update();
        errq.m_cRecent = 0;
        std::memcpy(m_wqmgr.m_szSessionId, kszSession, sizeof(kszSession));
        m_wqmgr.m_sessionPhase = SESSPHASEK_Leaving;
        Frame();
        ASSERT_NE(m_wqmgr.m_preqLeave, nullptr);
        EXPECT_EQ(m_wqmgr.m_preqLeave->m_http.m_method, kHttpDelete);
        Answer(m_wqmgr.m_preqLeave, c.status, "");
        m_wqmgr.m_preqLeave->m_http.m_errLast = c.errSystem;
        const int32_t iWrite = errq.m_iWrite.load();
        Frame();
        EXPECT_EQ(m_wqmgr.m_sessionPhase, c.phase);
        EXPECT_EQ(errq.m_iWrite.load() != iWrite, c.fReported);
        if (c.phase == SESSPHASEK_Leaving) {
            // Sent again once its delay has passed.
            EXPECT_EQ(m_wqmgr.m_preqLeave, nullptr);
            Tick() += TICKS_PER_SECOND;
            Frame();
            EXPECT_NE(m_wqmgr.m_preqLeave, nullptr);
        }
        errq.Update();
    }
}

TEST_F(PlatformSessionCalls, LeaderCheckAsksFiveTimesThenLeaves)
{
    std::memcpy(m_wqmgr.m_szSessionId, kszSession, sizeof(kszSession));
    m_wqmgr.m_sessionPhase = SESSPHASEK_Member;
    m_wqmgr.m_sessioncheck.Start(Tick() - 1);
    int cAsked = 0;
    for (int i = 0; i < 40 * TICKS_PER_SECOND && m_wqmgr.m_sessionPhase == SESSPHASEK_Member; i += 60) {
        Tick() += 60;
        Frame();
        if (m_wqmgr.m_preqCheck) {
            ++cAsked;
            EXPECT_EQ(m_wqmgr.m_preqCheck->m_http.m_method, kHttpGet);
            Answer(m_wqmgr.m_preqCheck, 503, "");
        }
    }
    EXPECT_EQ(cAsked, 5);
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_Leaving);
}

TEST_F(PlatformSessionCalls, LeaderCheckFindingUsLeadingMakesUsTheOwner)
{
    std::memcpy(m_wqmgr.m_szSessionId, kszSession, sizeof(kszSession));
    m_wqmgr.m_sessionPhase = SESSPHASEK_HandingOver;
    m_wqmgr.m_sessioncheck.Start(Tick() - 1);
    Frame();
    ASSERT_NE(m_wqmgr.m_preqCheck, nullptr);
    Answer(
        m_wqmgr.m_preqCheck, 200,
        R"({"playerSessions":{"sessionId":"5e55a0a0-0000-4000-8000-000000000001","nonTnwLeader":{"playerId":"4242"}}})");
    Frame();
    EXPECT_EQ(m_wqmgr.m_sessionPhase, SESSPHASEK_Owner);
    EXPECT_FALSE(m_wqmgr.m_sessioncheck.fActive);
}

} // namespace
