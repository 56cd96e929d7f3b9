#include "ne/online/wqmgr.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/staticlock.h"
#include "ne/input/usermgr.h"
#include "ne/online/cpwebrequest.h"
#include "ne/online/friend.h"
#include "ne/online/netconfig.h"
#include "ne/online/onlinestate.h"
#include "ne/online/tbpcimport.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqwebworker.h"
#include "ne/script/basic.h"
#include "ne/script/signalhub.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

constexpr float kdtReadyDelayDefault = 420.0f; // seconds

CStaticLock s_lockWqPushEvent;

} // namespace

int32_t TickAfterSeconds(int32_t tickNow, float dt)
{
    const double tick = double(tickNow) + std::nearbyint(double(dt) * TICKS_PER_SECOND);
    if (!(tick == tick))
        return tickNow;
    return int32_t(std::fmin(std::fmax(tick, double(INT32_MIN)), double(INT32_MAX)));
}

CWqMgr g_wqmgr;

CWqMgr::CWqMgr() = default;

CWqMgr::~CWqMgr()
{
    // A call still with the service belongs to it until it ends; an ended one is ours.
    for (CCpWebRequest **ppreq : {&m_preqCreate, &m_preqUpdate, &m_preqLeave, &m_preqCheck, &m_preqLeader,
                                  &m_preqLookup, &m_preqJoin, &m_preqInvite}) {
        if (*ppreq && !(*ppreq)->FIsBusy())
            DeleteCpWebRequest(ppreq);
    }
    ForgetPlatformSessions();
    ReleaseWebRequests();
    for (CFriend *&pfriend : m_apfriendPeer)
        DropObjectRef(reinterpret_cast<CBasic **>(&pfriend));
    for (int32_t ifriend = 0; ifriend < m_cfriend; ++ifriend)
        DropObjectRef(reinterpret_cast<CBasic **>(&m_apfriend[ifriend]));
    ResetFriendsFetch();
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pdictFailArgs));
}

CWqMgr *PWqMgr()
{
    return &g_wqmgr;
}

CStaticLock *PWqPushEventLock()
{
    return &s_lockWqPushEvent;
}

void CWqMgr::SetPlatformState(int32_t state)
{
    if (m_platformState == state)
        return;
    if (m_platformState == PLATSTATEK_Online) {
        // Without the account the platform session is forgotten and the back-off starts over.
        ReleaseFriends();
        SetSessionPhase(SESSPHASEK_None);
        for (SRetryState *pretry : {&m_retryCreate, &m_retryLeave, &m_retryUpdate, &m_retryFriends, &m_retryBlocks})
            pretry->Reset();
    }
    // Entering the online state needs the SDK's account data, which never arrives without
    // the SDK.
    m_platformState = state;
    if (state == PLATSTATEK_Online) {
        StartFriendsFetch();
        StartBlocksFetch();
    }
}

void CWqMgr::InitSdk()
{
    SetPlatformState(PLATSTATEK_Starting);
    if (!m_fSdkReady && !FTbPcLoaded())
        qv::LogChannel("ZQE", "SDK is not detected");
    m_szPendingInvite[0] = '\0';
    CWqwebWorker *pworker = PWqwebWorker();
    if (pworker->m_lifeState != WQWEBLIFEK_Stopped) {
        pworker->m_lifeState = WQWEBLIFEK_Stopped;
        pworker->m_lifeTime = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    }
    // The platform's online-state record starts every run from its reset identifiers; its
    // state word stays as it is (nothing on this platform sets it).
    g_wqOnlineState.Reset();

    CVariant varDefault;
    varDefault.AssignFloat(kdtReadyDelayDefault);
    CVariant varDelay;
    PNetConfigManager()->GetValue(CFGDK_Latest, kkeyWqMgrReadyDelay, varDefault, &varDelay);
    m_readyTime = TickAfterSeconds(g_frameclock.m_aclk[CLOCKK_Game].m_tick, varDelay.GetFloat());

    SetPlatformState(PLATSTATEK_WaitingForAccount);
}

void CWqMgr::Update()
{
    // Without the SDK the platform state stays "waiting for an account" and no request is in
    // flight; the join flow still runs, to give up a join that waits for the sign-in.
    PWqwebWorker()->LifeStep();
    Tick();
    JoinStep();
}

void CWqMgr::Tick()
{
    for (;;) {
        const int32_t state = m_platformState;
        const bool fAccountReady = PTnwNet()->m_fAccountReady;
        switch (state) {
        case 0:
        case PLATSTATEK_Starting:
            SetPlatformState(PLATSTATEK_WaitingForAccount);
            break;
        case PLATSTATEK_WaitingForAccount:
            if (fAccountReady)
                SetPlatformState(PLATSTATEK_Online);
            break;
        case PLATSTATEK_Online:
            if (!fAccountReady)
                SetPlatformState(PLATSTATEK_WaitingForAccount);
            else {
                bool fFriendsDue;
                bool fBlocksDue;
                {
                    std::lock_guard lock(m_mutexDirty);
                    fFriendsDue = m_fFriendsDirty;
                    fBlocksDue = m_fBlocksDirty;
                }
                const int32_t tickNow = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
                if (fFriendsDue && m_retryFriends.FAllows(tickNow) && tickNow > m_friendsNextTime)
                    StartFriendsFetch();
                if (fBlocksDue && m_retryBlocks.FAllows(tickNow) && tickNow > m_blocksNextTime)
                    StartBlocksFetch();
                TakeCreateResult();
                FriendsFetchStep();
                MergeFriends();
                BlocksResult();
                if (!g_usermgr.m_bOverlay)
                    m_grfRequest &= ~kgrfWqProfileDialog;
                TakeInviteResult();
                TakeJoinResult();
                TakeCheckResult();
                TakeLookupResult();
                TakeLeaveResult();
                TakeUpdateResult();
                ProcessProfileLookups();
                TakeLeaderResult();
                SessionPhaseStep();
                PollLeaderCheck();
            }
            break;
        default:
            break;
        }
        if (m_platformState == state)
            return;
    }
}

void CWqMgr::Shutdown()
{
    // The SDK never started (m_fSdkReady stays false), so there is nothing to stop. A web
    // request still held goes back to the worker while it exists.
    ReleaseWebRequests();
}

void CWqMgr::ReleaseWebRequests()
{
    if (m_preqBlocks) {
        PWqwebWorker()->Release(m_preqBlocks);
        m_grfRequest &= ~kgrfWqBlocks;
    }
    if (m_fetch.preq) {
        PWqwebWorker()->Release(m_fetch.preq);
        ResetFriendsFetch();
        m_fetch.state = -1;
        m_grfRequest &= ~kgrfWqFriendsFetch;
    }
    for (SProfileLookup &lookup : m_aprofilelookup)
        PWqwebWorker()->Release(lookup.preq);
    m_aprofilelookup.clear();
}

void CWqMgr::OnPushEvent(int32_t, int32_t, void *, const char *pszDataType)
{
    if (!pszDataType)
        return;
    CWqMgr *pwqmgr = PWqMgr();
    if (strcasecmp(pszDataType, "wq:service:presence2:onlineStatus") == 0 ||
        strcasecmp(pszDataType, "wq:service:friendlist:friend") == 0 ||
        strcasecmp(pszDataType, "wq:service:presence2:contextChanged") == 0)
        pwqmgr->SetFriendsDirty(true);
    else if (strcasecmp(pszDataType, "wq:service:blocklist") == 0)
        pwqmgr->SetBlocksDirty(true);
}

void CWqMgr::SetFriendsDirty(bool f)
{
    std::lock_guard lock(m_mutexDirty);
    m_fFriendsDirty = f;
}

void CWqMgr::SetBlocksDirty(bool f)
{
    std::lock_guard lock(m_mutexDirty);
    m_fBlocksDirty = f;
}
