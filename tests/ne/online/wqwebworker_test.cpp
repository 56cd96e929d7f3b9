#include "ne/core/frameclock.h"
#include "ne/online/localusers.h"
#include "ne/online/tbpcimport.h"
#include "ne/online/tbpctypes.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebrequest.h"
#include "ne/online/wqwebworker.h"
#include "tbpcfake.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kerrSendFailed = -100;

// The SDK's web API as the tests script it, called from the worker's thread.
struct SFakeWebApi
{
    std::mutex mutex;
    std::vector<std::string> acall;   // teardown and push-event calls, in order
    std::vector<std::string> afilter; // "service|label|type,type"
    int cCreate = 0;
    std::string strRequest;          // "group method path" of the last one made
    std::deque<int32_t> astatusSend; // HTTP statuses the sends answer, then success
    std::vector<uint64_t> acbSend;
    std::string strBody;
    std::vector<std::chrono::steady_clock::time_point> atimeSend;
    std::string strRetryAfter;
    std::string strResponse;
    size_t ibRead = 0;
};
SFakeWebApi *s_pfake = nullptr;

void Note(const char *psz)
{
    std::lock_guard lock(s_pfake->mutex);
    s_pfake->acall.emplace_back(psz);
}

int32_t Initialize(int32_t)
{
    return 1;
}
int32_t Terminate(int32_t)
{
    Note("Terminate");
    return 0;
}
int32_t CreateUserContext(int32_t, int32_t idUser)
{
    return idUser == 5 ? 2 : -1;
}
int32_t DeleteUserContext(int32_t, int32_t)
{
    Note("DeleteUserContext");
    return 0;
}
int32_t CreateHandle(int32_t)
{
    return 3;
}
int32_t DeleteHandle(int32_t, int32_t)
{
    Note("DeleteHandle");
    return 0;
}
int32_t CreateFilter(int32_t, int32_t, const char *pszService, int32_t label,
                     const SZqePushDataType *adatatype, uint64_t cDataType)
{
    std::lock_guard lock(s_pfake->mutex);
    std::string str = std::string(pszService ? pszService : "-") + "|" + std::to_string(label) + "|";
    for (uint64_t i = 0; i < cDataType; ++i)
        str += std::string(i ? "," : "") + adatatype[i].szName;
    s_pfake->afilter.push_back(str);
    return pszService ? 11 : 10;
}
int32_t DeleteFilter(int32_t, int32_t idFilter)
{
    Note(idFilter == 11 ? "DeleteFilter context" : "DeleteFilter list");
    return 0;
}
int32_t RegisterCallback(int32_t, int32_t idFilter, PfnZqePushEvent, void *)
{
    Note("RegisterCallback");
    return idFilter + 10;
}
int32_t UnregisterCallback(int32_t, int32_t idCallback)
{
    Note(idCallback == 21 ? "UnregisterCallback context" : "UnregisterCallback list");
    return 0;
}
int32_t CreateRequest(int32_t, const char *pszGroup, const char *pszPath, const char *pszMethod,
                      const SZqeWebApiContent *, int64_t *pidRequest)
{
    std::lock_guard lock(s_pfake->mutex);
    ++s_pfake->cCreate;
    s_pfake->strRequest = std::string(pszGroup) + " " + pszMethod + " " + pszPath;
    s_pfake->ibRead = 0;
    *pidRequest = 77;
    return 0;
}
int32_t DeleteRequest(int64_t)
{
    Note("DeleteRequest");
    return 0;
}
int32_t AbortRequest(int64_t)
{
    Note("AbortRequest");
    return 0;
}
int32_t SendRequest(int64_t, const void *pv, uint64_t cb, SZqeWebApiResponseInfo *pinfo)
{
    std::lock_guard lock(s_pfake->mutex);
    s_pfake->acbSend.push_back(cb);
    s_pfake->atimeSend.push_back(std::chrono::steady_clock::now());
    s_pfake->strBody.append(static_cast<const char *>(pv), cb);
    if (s_pfake->astatusSend.empty())
        return 0;
    pinfo->statusHttp = s_pfake->astatusSend.front();
    s_pfake->astatusSend.pop_front();
    return kerrSendFailed;
}
int32_t GetHeader(int64_t, const char *pszName, char *pszValue, uint64_t cb)
{
    std::lock_guard lock(s_pfake->mutex);
    if (std::strcmp(pszName, "Retry-After") != 0 || s_pfake->strRetryAfter.size() >= cb)
        return -1;
    std::strcpy(pszValue, s_pfake->strRetryAfter.c_str());
    return 0;
}
int32_t ReadData(int64_t, void *pv, uint64_t cb)
{
    std::lock_guard lock(s_pfake->mutex);
    const size_t cbRead = std::min<size_t>(cb, s_pfake->strResponse.size() - s_pfake->ibRead);
    std::memcpy(pv, s_pfake->strResponse.data() + s_pfake->ibRead, cbRead);
    s_pfake->ibRead += cbRead;
    return int32_t(cbRead);
}

// A loaded SDK, a signed-in local user whose account data is known, and a worker of the
// test's own, stopped until the test steps it.
class WqwebWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_pfake = &m_fake;
        PLocalUserIds()->Append(5);
        PTnwNet()->m_fAccountReady = true;
        m_worker.m_lifeState = WQWEBLIFEK_Stopped;
    }
    void TearDown() override
    {
        Stop();
        PLocalUserIds()->Free();
        *PTnwNet() = CTnwNet();
        Tick() = m_tickSaved;
    }
    static int32_t &Tick() { return g_frameclock.m_aclk[CLOCKK_Game].m_tick; }
    // The account data goes: the thread ends and everything is torn down.
    void Stop()
    {
        PTnwNet()->m_fAccountReady = false;
        m_worker.LifeStep();
        m_worker.LifeStep();
    }
    int32_t State(const CWqwebRequest *preq)
    {
        std::lock_guard lock(m_worker.m_mutex);
        return preq->m_state;
    }
    // Waits for the thread to be done with the request.
    int32_t WaitEnded(const CWqwebRequest *preq)
    {
        for (int i = 0;
             i < 10000 && !(State(preq) != WQWEBSTATEK_Queued && State(preq) != WQWEBSTATEK_Running &&
                            State(preq) != WQWEBSTATEK_Abandoned);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return State(preq);
    }
    std::string Response(CWqwebRequest *preq)
    {
        std::string str(preq->m_response.m_cb, '\0');
        EXPECT_EQ(preq->m_response.CbRead(str.data(), str.size()), str.size());
        return str;
    }

    SFakeWebApi m_fake;
    CTbPcFake m_sdk{{{TBPCENTRY_WebApi2Initialize, PvEntry(Initialize)},
                     {TBPCENTRY_WebApi2Terminate, PvEntry(Terminate)},
                     {TBPCENTRY_WebApi2CreateUserContext, PvEntry(CreateUserContext)},
                     {TBPCENTRY_WebApi2DeleteUserContext, PvEntry(DeleteUserContext)},
                     {TBPCENTRY_WebApi2PushEventCreateHandle, PvEntry(CreateHandle)},
                     {TBPCENTRY_WebApi2PushEventDeleteHandle, PvEntry(DeleteHandle)},
                     {TBPCENTRY_WebApi2PushEventCreateFilter, PvEntry(CreateFilter)},
                     {TBPCENTRY_WebApi2PushEventDeleteFilter, PvEntry(DeleteFilter)},
                     {TBPCENTRY_WebApi2PushEventRegisterCallback, PvEntry(RegisterCallback)},
                     {TBPCENTRY_WebApi2PushEventUnregisterCallback, PvEntry(UnregisterCallback)},
                     {TBPCENTRY_WebApi2CreateRequest, PvEntry(CreateRequest)},
                     {TBPCENTRY_WebApi2DeleteRequest, PvEntry(DeleteRequest)},
                     {TBPCENTRY_WebApi2AbortRequest, PvEntry(AbortRequest)},
                     {TBPCENTRY_WebApi2SendRequest, PvEntry(SendRequest)},
                     {TBPCENTRY_WebApi2GetHttpResponseHeaderValue, PvEntry(GetHeader)},
                     {TBPCENTRY_WebApi2ReadData, PvEntry(ReadData)}}};
    int32_t m_tickSaved = Tick();
    CWqwebWorker m_worker;
};

TEST_F(WqwebWorker, StartsWithTheAccountStopsWithoutItInOrderAndStartsAgainAfterTenSeconds)
{
    m_worker.LifeStep();
    ASSERT_EQ(m_worker.m_lifeState, WQWEBLIFEK_Running);
    EXPECT_EQ(m_worker.m_idUserContext, 2);
    // A request that went through shows the thread made its filters first.
    CWqwebRequest *preq = m_worker.PNewRequest(3, CStr("/v3/users/me/communication/restriction/status"));
    m_worker.Enqueue(preq);
    ASSERT_EQ(WaitEnded(preq), WQWEBSTATEK_Succeeded);
    EXPECT_EQ(m_fake.afilter,
              (std::vector<std::string>{"-|-1|wq:service:presence2:onlineStatus,wq:service:friendlist:friend,"
                                        "wq:service:blocklist",
                                        "presence2|0|wq:service:presence2:contextChanged"}));
    m_worker.Release(preq);

    m_fake.acall.clear();
    Tick() = 1000;
    Stop();
    EXPECT_EQ(m_worker.m_lifeState, WQWEBLIFEK_CoolingDown);
    EXPECT_EQ(m_worker.m_cLive, 0); // reaped before stopping
    EXPECT_EQ(m_fake.acall, (std::vector<std::string>{"UnregisterCallback context", "DeleteFilter context",
                                                      "UnregisterCallback list", "DeleteFilter list",
                                                      "DeleteHandle", "DeleteUserContext", "Terminate"}));
    EXPECT_EQ(m_worker.m_idWebApi, -1);

    PTnwNet()->m_fAccountReady = true;
    Tick() = 1000 + 10 * TICKS_PER_SECOND;
    m_worker.LifeStep();
    EXPECT_EQ(m_worker.m_lifeState, WQWEBLIFEK_CoolingDown);
    Tick() += 1;
    m_worker.LifeStep();
    EXPECT_EQ(m_worker.m_lifeState, WQWEBLIFEK_Running);
}

TEST_F(WqwebWorker, SendsTheBodyAndReadsTheResponseAcrossPages)
{
    m_worker.LifeStep();
    m_fake.strResponse = std::string(1300, 'r') + "end";
    CWqwebRequest *preq = m_worker.PNewRequest(11, CStr("/v1/matches"));
    preq->m_method = WQWEBMETHODK_Post;
    const std::string strBody = std::string(700, 'b');
    ASSERT_TRUE(preq->m_body.FWrite(strBody.data(), strBody.size()));
    m_worker.Enqueue(preq);
    ASSERT_EQ(WaitEnded(preq), WQWEBSTATEK_Succeeded);
    EXPECT_EQ(m_fake.strRequest, "matches POST /v1/matches");
    EXPECT_EQ(m_fake.acbSend, (std::vector<uint64_t>{512, 188}));
    EXPECT_EQ(m_fake.strBody, strBody);
    EXPECT_EQ(Response(preq), m_fake.strResponse);

    const int32_t cPage = CWqwebPagesUsed();
    m_worker.Release(preq);
    EXPECT_EQ(preq, nullptr);
    m_worker.Reap();
    EXPECT_EQ(m_worker.m_cLive, 0);
    EXPECT_EQ(CWqwebPagesUsed(), cPage - 2 - 3); // the body's and the response's pages
}

// Busy answers are sent again at most twice; other failures end at once.
TEST_F(WqwebWorker, BusyAnswersAreRetriedTwice)
{
    struct SCase
    {
        std::deque<int32_t> astatus;
        int32_t state;
        size_t cSend;
        int32_t httpStatus;
    };
    m_worker.LifeStep();
    for (const SCase &c :
         {SCase{{503, 503, 503}, WQWEBSTATEK_Failed, 3, 503}, SCase{{502}, WQWEBSTATEK_Succeeded, 2, 502},
          SCase{{400}, WQWEBSTATEK_Failed, 1, 400}, SCase{{0}, WQWEBSTATEK_Failed, 1, -1}}) {
        SCOPED_TRACE(c.astatus.front());
        m_fake.astatusSend = c.astatus; // 0: failed without an HTTP status
        m_fake.acbSend.clear();
        CWqwebRequest *preq = m_worker.PNewRequest(17, CStr("/v1/users/me/blocks?limit=2000"));
        m_worker.Enqueue(preq);
        EXPECT_EQ(WaitEnded(preq), c.state);
        EXPECT_EQ(m_fake.acbSend.size(), c.cSend);
        EXPECT_EQ(preq->m_httpStatus, c.httpStatus);
        EXPECT_EQ(preq->m_error, c.state == WQWEBSTATEK_Failed ? kerrSendFailed : -1);
        m_worker.Release(preq);
    }
}

TEST_F(WqwebWorker, RetryAfterHoldsBackTheNextSend)
{
    m_worker.LifeStep();
    m_fake.astatusSend = {429};
    m_fake.strRetryAfter = "1";
    CWqwebRequest *preq = m_worker.PNewRequest(17, CStr("/v1/users/profiles?accountIds=1"));
    m_worker.Enqueue(preq);
    ASSERT_EQ(WaitEnded(preq), WQWEBSTATEK_Succeeded);
    EXPECT_EQ(preq->m_retryAfter, 1);
    ASSERT_EQ(m_fake.atimeSend.size(), 2u);
    EXPECT_GE(m_fake.atimeSend[1] - m_fake.atimeSend[0], std::chrono::milliseconds(900));
    EXPECT_FALSE(m_worker.FHoldingBack());
    m_worker.Release(preq);

    // A value that is no whole number of seconds is no reason to wait.
    m_fake.astatusSend = {429};
    m_fake.strRetryAfter = "\"soon\"";
    preq = m_worker.PNewRequest(17, CStr("/v1/users/profiles?accountIds=1"));
    m_worker.Enqueue(preq);
    ASSERT_EQ(WaitEnded(preq), WQWEBSTATEK_Succeeded);
    EXPECT_EQ(preq->m_retryAfter, -1);
    m_worker.Release(preq);
}

TEST_F(WqwebWorker, RequestReleasedWhileQueuedIsFreedWithoutAnSdkCall)
{
    CWqwebRequest *preq = m_worker.PNewRequest(17, CStr("/v1/users/me/friends?limit=100&offset=0"));
    CWqwebRequest *preqSeen = preq;
    m_worker.Enqueue(preq);
    m_worker.Release(preq);
    EXPECT_EQ(State(preqSeen), WQWEBSTATEK_Abandoned);
    m_worker.LifeStep(); // the thread starts and takes it
    for (int i = 0; i < 10000 && State(preqSeen) != WQWEBSTATEK_Freeable; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(State(preqSeen), WQWEBSTATEK_Freeable);
    m_worker.Reap();
    EXPECT_EQ(m_worker.m_cLive, 0);
    EXPECT_EQ(m_fake.cCreate, 0);
}

TEST_F(WqwebWorker, ResponseBeyondTheFreePagesFailsAndGivesEveryPageBack)
{
    m_worker.LifeStep();
    const int32_t cPage = CWqwebPagesUsed();
    m_fake.strResponse = std::string(size_t(kcWqwebPage) * kcbWqwebPage + 1, 'x');
    CWqwebRequest *preq = m_worker.PNewRequest(1, CStr("/v1/users/activities?accountIds=7"));
    m_worker.Enqueue(preq);
    ASSERT_EQ(WaitEnded(preq), WQWEBSTATEK_Failed);
    EXPECT_EQ(preq->m_error, kerrWqwebNoPage);
    EXPECT_EQ(CWqwebPagesUsed(), cPage);
    m_worker.Release(preq);
}

TEST_F(WqwebWorker, ThirtyThreeRequestsCannotBeBuilt)
{
    CWqwebRequest *apreq[kcWqwebRequestMax];
    for (CWqwebRequest *&preq : apreq)
        ASSERT_NE(preq = m_worker.PNewRequest(17, CStr("/p")), nullptr);
    EXPECT_EQ(m_worker.PNewRequest(17, CStr("/p")), nullptr);
    for (CWqwebRequest *&preq : apreq)
        m_worker.Release(preq);
    m_worker.Reap();
    EXPECT_EQ(m_worker.m_cLive, 0);
}

TEST(WqMgrPushEvents, DataTypesMarkTheirListIgnoringCase)
{
    struct SCase
    {
        const char *pszDataType;
        bool fFriends;
        bool fBlocks;
    };
    for (const SCase &c :
         {SCase{"wq:service:presence2:onlineStatus", true, false},
          SCase{"WQ:SERVICE:FRIENDLIST:FRIEND", true, false},
          SCase{"wq:service:presence2:contextChanged", true, false},
          SCase{"WQ:SERVICE:BLOCKLIST", false, true}, SCase{"wq:service:other", false, false}}) {
        g_wqmgr.SetFriendsDirty(false);
        g_wqmgr.SetBlocksDirty(false);
        CWqMgr::OnPushEvent(2, 20, nullptr, c.pszDataType);
        EXPECT_EQ(g_wqmgr.m_fFriendsDirty, c.fFriends) << c.pszDataType;
        EXPECT_EQ(g_wqmgr.m_fBlocksDirty, c.fBlocks) << c.pszDataType;
    }
    g_wqmgr.SetFriendsDirty(false);
    g_wqmgr.SetBlocksDirty(false);
}

} // namespace
