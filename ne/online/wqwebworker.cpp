#include "ne/online/wqwebworker.h"

#include "ne/core/json.h"
#include "ne/core/slotheap.h"
#include "ne/core/threadpresets.h"
#include "ne/online/localusers.h"
#include "ne/online/slotheaps.h"
#include "ne/online/tbpcimport.h"
#include "ne/online/tbpctypes.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebrequest.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace {

constexpr int kiPresetWqWebApi = 33;
constexpr int32_t kcbWebApiPool = 0x10000;
constexpr int32_t kdtickCoolDown = 10 * TICKS_PER_SECOND;
constexpr int kcchRetryAfter = 32;

const char *const s_apszGroup[kcWqwebGroup] = {
    "accountClosure", "activities",      "advancedPlayerProfile", "communicationRestrictionStatus",
    "crashReport",    "entitlement",     "gameToPlayer",          "gemsTool",
    "identityMapper", "inGameCatalog",   "leaderboards",          "matches",
    "matchmaking",    "profanityFilter", "sessionManager",        "titleCloudStorage",
    "quorl",          "userProfile",
};
const char *const s_apszMethod[] = {"GET", "POST", "PUT", "DELETE", "PATCH"};

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

bool FBusyStatus(int32_t status)
{
    return status == 408 || status == 429 || status == 502 || status == 503 || status == 504;
}

// Seconds of a "Retry-After" value read as JSON; -1 unless it is an integer.
int32_t RetryAfterSeconds(const char *psz)
{
    CJsonValue *pjson = nullptr;
    CJsonValue::ParseText(std::strlen(psz), psz, &pjson);
    int32_t seconds = -1;
    if (pjson && pjson->m_jsonk == JSONK_Int && pjson->m_n >= INT32_MIN && pjson->m_n <= INT32_MAX)
        seconds = int32_t(pjson->m_n);
    ReleaseJsonValue(&pjson);
    return seconds;
}

void CopyDataType(SZqePushDataType *pdatatype, const char *psz)
{
    *pdatatype = SZqePushDataType();
    std::strncpy(pdatatype->szName, psz, sizeof(pdatatype->szName) - 1);
}

} // namespace

CWqwebWorker g_wqwebworker;

CWqwebWorker *PWqwebWorker()
{
    return &g_wqwebworker;
}

const char *PszWqwebGroup(int32_t group)
{
    if (group == -1)
        return "nil";
    return group >= 0 && group < kcWqwebGroup ? s_apszGroup[group] : "invalid";
}

const char *PszWqwebMethod(int32_t method)
{
    return method >= 0 && method <= WQWEBMETHODK_Patch ? s_apszMethod[method] : "GET";
}

CWqwebWorker::CWqwebWorker()
{
    ConfigurePlatformThread(&m_thread, kiPresetWqWebApi);
}

CWqwebWorker::~CWqwebWorker()
{
    if (m_fThreadStarted) {
        {
            std::lock_guard lock(m_mutex);
            m_fRunning = false;
        }
        m_cvWake.notify_all();
        m_thread.Join();
        m_fThreadStarted = false;
    }
    for (int i = 0; i < m_cLive; ++i) {
        m_apreqLive[i]->~CWqwebRequest();
        g_slotheapWqwebRequest.Free(m_apreqLive[i]);
    }
    m_cLive = 0;
}

CWqwebRequest *CWqwebWorker::PNewRequest(int32_t group, const CStr &strPath)
{
    if (m_cLive >= kcWqwebRequestMax)
        return nullptr;
    void *pv = g_slotheapWqwebRequest.PvAlloc();
    if (!pv)
        return nullptr;
    CWqwebRequest *preq = new (pv) CWqwebRequest;
    preq->m_group = group;
    preq->m_strPath = strPath;
    m_apreqLive[m_cLive++] = preq;
    return preq;
}

void CWqwebWorker::Enqueue(CWqwebRequest *preq)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_cRing >= kcWqwebQueue) {
            // A full queue loses nothing silently: the request ends as failed.
            preq->m_error = kerrWqwebWrongState;
            preq->m_state =
                preq->m_state == WQWEBSTATEK_Abandoned ? WQWEBSTATEK_Freeable : WQWEBSTATEK_Failed;
            return;
        }
        preq->m_state = WQWEBSTATEK_Queued;
        m_apreqRing[(m_iRingHead + m_cRing) % kcWqwebQueue] = preq;
        ++m_cRing;
    }
    m_cvWake.notify_all();
}

void CWqwebWorker::Release(CWqwebRequest *&preq)
{
    if (!preq)
        return;
    {
        std::lock_guard lock(m_mutex);
        const int32_t state = preq->m_state;
        preq->m_state =
            state == WQWEBSTATEK_Queued || state == WQWEBSTATEK_Running || state == WQWEBSTATEK_Abandoned
                ? WQWEBSTATEK_Abandoned
                : WQWEBSTATEK_Freeable;
    }
    preq = nullptr;
}

void CWqwebWorker::Fail(CWqwebRequest *preq, int32_t code)
{
    std::lock_guard lock(m_mutex);
    preq->m_error = code;
    if (preq->m_state == WQWEBSTATEK_Queued || preq->m_state == WQWEBSTATEK_Running)
        preq->m_state = WQWEBSTATEK_Failed;
    else if (preq->m_state == WQWEBSTATEK_Abandoned)
        preq->m_state = WQWEBSTATEK_Freeable;
}

bool CWqwebWorker::FStillRunning(CWqwebRequest *preq)
{
    std::lock_guard lock(m_mutex);
    if (preq->m_state == WQWEBSTATEK_Running)
        return true;
    if (preq->m_state == WQWEBSTATEK_Abandoned)
        preq->m_state = WQWEBSTATEK_Freeable;
    return false;
}

void CWqwebWorker::Reap()
{
    for (int i = m_cLive - 1; i >= 0; --i) {
        CWqwebRequest *preq = m_apreqLive[i];
        {
            std::lock_guard lock(m_mutex);
            if (preq->m_state != WQWEBSTATEK_Freeable)
                continue;
        }
        m_apreqLive[i] = m_apreqLive[--m_cLive];
        m_apreqLive[m_cLive] = nullptr;
        preq->~CWqwebRequest();
        g_slotheapWqwebRequest.Free(preq);
    }
}

void CWqwebWorker::StartThread()
{
    m_fRunning = true;
    m_fThreadStarted = true;
    m_thread.Start(ThreadMain, this);
}

void CWqwebWorker::TearDown()
{
    if (m_idContextCallback >= 0) {
        zqeWqWebApi2PushEventUnregisterCallback(m_idUserContext, m_idContextCallback);
        m_idContextCallback = -1;
    }
    if (m_idContextFilter >= 0) {
        zqeWqWebApi2PushEventDeleteFilter(m_idWebApi, m_idContextFilter);
        m_idContextFilter = -1;
    }
    if (m_idListCallback >= 0) {
        zqeWqWebApi2PushEventUnregisterCallback(m_idUserContext, m_idListCallback);
        m_idListCallback = -1;
    }
    if (m_idListFilter >= 0) {
        zqeWqWebApi2PushEventDeleteFilter(m_idWebApi, m_idListFilter);
        m_idListFilter = -1;
    }
    if (m_idPushHandle > 0) {
        zqeWqWebApi2PushEventDeleteHandle(m_idWebApi, m_idPushHandle);
        m_idPushHandle = -1;
    }
    if (m_idUserContext > 0) {
        zqeWqWebApi2DeleteUserContext(m_idWebApi, m_idUserContext);
        m_idUserContext = -1;
    }
    if (m_idWebApi > 0) {
        zqeWqWebApi2Terminate(m_idWebApi);
        m_idWebApi = -1;
    }
}

void CWqwebWorker::SetLifeState(int32_t lifestate)
{
    if (m_lifeState == lifestate)
        return;
    m_lifeState = lifestate;
    m_lifeTime = TickNow();
    if (lifestate == WQWEBLIFEK_Running && !m_fThreadStarted)
        StartThread();
    else if (lifestate == WQWEBLIFEK_CoolingDown)
        TearDown();
}

void CWqwebWorker::LifeStep()
{
    for (;;) {
        const int32_t lifestate = m_lifeState;
        const bool fReady = PTnwNet()->m_fAccountReady;
        switch (lifestate) {
        case WQWEBLIFEK_Stopped:
            if (!PLocalUserIds()->FEmpty() && fReady) {
                m_idWebApi = zqeWqWebApi2Initialize(kcbWebApiPool);
                m_idUserContext = zqeWqWebApi2CreateUserContext(m_idWebApi, (*PLocalUserIds())[0]);
                m_idPushHandle = zqeWqWebApi2PushEventCreateHandle(m_idWebApi);
                if (m_idWebApi <= 0 || m_idUserContext <= 0 || m_idPushHandle <= 0)
                    SetLifeState(WQWEBLIFEK_CoolingDown);
                else
                    SetLifeState(WQWEBLIFEK_Running);
            }
            break;
        case WQWEBLIFEK_Running:
            Reap();
            if (!m_fRunning && m_fThreadStarted) {
                m_thread.Join();
                m_fThreadStarted = false;
                SetLifeState(WQWEBLIFEK_CoolingDown);
            } else if (m_fRunning && !fReady) {
                {
                    std::lock_guard lock(m_mutex);
                    m_fRunning = false;
                }
                m_cvWake.notify_all();
            }
            break;
        case WQWEBLIFEK_CoolingDown:
            if (TickNow() - m_lifeTime > kdtickCoolDown)
                SetLifeState(WQWEBLIFEK_Stopped);
            break;
        default:
            break;
        }
        if (m_lifeState == lifestate)
            return;
    }
}

int CWqwebWorker::ThreadMain(void *pv)
{
    static_cast<CWqwebWorker *>(pv)->Run();
    return 0;
}

void CWqwebWorker::CreateFilters()
{
    SZqePushDataType adatatypeList[3];
    CopyDataType(&adatatypeList[0], "wq:service:presence2:onlineStatus");
    CopyDataType(&adatatypeList[1], "wq:service:friendlist:friend");
    CopyDataType(&adatatypeList[2], "wq:service:blocklist");
    m_idListFilter =
        zqeWqWebApi2PushEventCreateFilter(m_idWebApi, m_idPushHandle, nullptr, -1, adatatypeList, 3);
    if (m_idListFilter >= 0) {
        const int32_t idCallback = zqeWqWebApi2PushEventRegisterCallback(m_idUserContext, m_idListFilter,
                                                                         CWqMgr::OnPushEvent, nullptr);
        if (idCallback >= 0)
            m_idListCallback = idCallback;
    }
    SZqePushDataType datatypeContext;
    CopyDataType(&datatypeContext, "wq:service:presence2:contextChanged");
    m_idContextFilter =
        zqeWqWebApi2PushEventCreateFilter(m_idWebApi, m_idPushHandle, "presence2", 0, &datatypeContext, 1);
    if (m_idContextFilter >= 0) {
        const int32_t idCallback = zqeWqWebApi2PushEventRegisterCallback(m_idUserContext, m_idContextFilter,
                                                                         CWqMgr::OnPushEvent, nullptr);
        if (idCallback >= 0)
            m_idContextCallback = idCallback;
    }
}

void CWqwebWorker::Run()
{
    CreateFilters();
    while (m_fRunning) {
        const int32_t tickSend = m_nextSendTime.load();
        if (tickSend != TICK_NEVER) {
            const int32_t dtick = tickSend - TickNow();
            if (dtick > 0)
                std::this_thread::sleep_for(
                    std::chrono::microseconds(int64_t(dtick) * 1000000 / TICKS_PER_SECOND));
            m_nextSendTime = TICK_NEVER;
        }
        CWqwebRequest *preq;
        {
            std::unique_lock lock(m_mutex);
            if (m_cRing <= 0 && m_fRunning)
                m_cvWake.wait(lock);
            if (m_cRing <= 0)
                continue;
            preq = m_apreqRing[m_iRingHead];
            m_apreqRing[m_iRingHead] = nullptr;
            m_iRingHead = (m_iRingHead + 1) % kcWqwebQueue;
            --m_cRing;
            m_preqCur = preq;
            if (preq->m_state == WQWEBSTATEK_Queued) {
                preq->m_state = WQWEBSTATEK_Running;
            } else if (preq->m_state == WQWEBSTATEK_Abandoned) {
                preq->m_state = WQWEBSTATEK_Freeable;
            } else {
                preq->m_error = kerrWqwebWrongState;
                preq->m_state = WQWEBSTATEK_Failed;
            }
        }
        Execute(preq);
        std::lock_guard lock(m_mutex);
        m_preqCur = nullptr;
    }
}

void CWqwebWorker::Execute(CWqwebRequest *preq)
{
    if (!FStillRunning(preq))
        return;
    SZqeWebApiContent content;
    content.cbBody = preq->m_body.m_cb;
    content.pszContentType = preq->m_strContentType.Psz();
    int64_t idRequest = 0;
    int32_t err = zqeWqWebApi2CreateRequest(m_idUserContext, PszWqwebGroup(preq->m_group),
                                            preq->m_strPath.Psz(), PszWqwebMethod(preq->m_method),
                                            content.cbBody ? &content : nullptr, &idRequest);
    if (err < 0) {
        Fail(preq, err);
        return;
    }
    auto endSdkRequest = [idRequest] {
        zqeWqWebApi2AbortRequest(idRequest);
        zqeWqWebApi2DeleteRequest(idRequest);
    };
    for (int i = 0; i < preq->m_cHeader; ++i) {
        err = zqeWqWebApi2AddHttpRequestHeader(idRequest, preq->m_astrHeaderName[i].Psz(),
                                               preq->m_astrHeaderValue[i].Psz());
        if (err < 0) {
            Fail(preq, err);
            endSdkRequest();
            return;
        }
    }

    // The body is sent 512 bytes at a time from its pages, which stay the request's.
    CWqwebPageReader readerBody;
    readerBody.Attach(preq->m_body.m_ppageFirst, preq->m_body.m_cb, false);
    uint8_t ab[kcbWqwebPage];
    do {
        const uint64_t cb = readerBody.CbRead(ab, sizeof(ab));
        SZqeWebApiResponseInfo info;
        err = zqeWqWebApi2SendRequest(idRequest, ab, cb, &info);
        info.szMessage[255] = '\0';
        if (err != 0) {
            const int32_t status = info.statusHttp != 0 ? info.statusHttp : -1;
            int32_t seconds = -1;
            if (status == 429) {
                char szRetryAfter[kcchRetryAfter + 1] = {};
                if (zqeWqWebApi2GetHttpResponseHeaderValue(idRequest, "Retry-After", szRetryAfter,
                                                           kcchRetryAfter) >= 0)
                    seconds = RetryAfterSeconds(szRetryAfter);
            }
            preq->m_httpStatus = status;
            preq->m_retryAfter = seconds;
            if (status == 429 && seconds > 0)
                m_nextSendTime = TickNow() + seconds * TICKS_PER_SECOND;
            endSdkRequest();
            if (FBusyStatus(status) && preq->m_retriesLeft > 0) {
                // A request its owner let go meanwhile is not sent again.
                if (FStillRunning(preq)) {
                    --preq->m_retriesLeft;
                    Enqueue(preq);
                }
                return;
            }
            Fail(preq, err);
            return;
        }
        if (!FStillRunning(preq)) {
            endSdkRequest();
            return;
        }
    } while (readerBody.m_ib < readerBody.m_cb);

    CWqwebPageWriter writer;
    for (;;) {
        const int32_t cbRead = zqeWqWebApi2ReadData(idRequest, ab, sizeof(ab));
        if (cbRead == 0)
            break;
        if (cbRead < 0 || cbRead > int32_t(sizeof(ab)) || !writer.FWrite(ab, uint64_t(cbRead))) {
            Fail(preq, cbRead < 0 ? cbRead : kerrWqwebNoPage);
            endSdkRequest();
            return; // the writer gives its pages back
        }
        if (!FStillRunning(preq)) {
            endSdkRequest();
            return;
        }
    }
    const uint64_t cbResponse = writer.m_cb;
    preq->m_response.Attach(writer.PDetach(), cbResponse, true);
    zqeWqWebApi2DeleteRequest(idRequest);
    std::lock_guard lock(m_mutex);
    if (preq->m_state == WQWEBSTATEK_Running)
        preq->m_state = WQWEBSTATEK_Succeeded;
    else if (preq->m_state == WQWEBSTATEK_Abandoned)
        preq->m_state = WQWEBSTATEK_Freeable;
}
