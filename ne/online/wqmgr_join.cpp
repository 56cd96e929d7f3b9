#include "extern/qvapp/Src/qvlog.h"
#include "ne/coop/coopmode.h"
#include "ne/coop/netsession.h"
#include "ne/core/hashname.h"
#include "ne/object/dict.h"
#include "ne/online/cpwebmgr.h"
#include "ne/online/cpwebrequest.h"
#include "ne/online/matchmaker.h"
#include "ne/online/systemdialog.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/signalhub.h"
#include "ne/script/variant.h"
#include "ne/ui/gametext.h"
#include "ne/world/warpparams.h"
#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

#include <cstring>

namespace {

constexpr int32_t kSignalPlatformInviteReceived = 261;
// The game state value that a completed join by invitation clears.
constexpr uint64_t kkeyGameStateInvitePending = 0x7CC3E0863F43B051;
constexpr int32_t kdtickJoinWait = 10 * TICKS_PER_SECOND;  // sign-in and readiness waits
constexpr int32_t kerrCpSessionGone = int32_t(0x8220400D); // the looked-up session no longer exists

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

bool FSameId(const char *pszA, const char *pszB)
{
    return std::strncmp(pszA, pszB, kcchSessionId + 1) == 0;
}

void CopyId(char (&szTo)[kcchSessionId + 1], const char (&szFrom)[kcchSessionId + 1])
{
    std::memcpy(szTo, szFrom, sizeof(szTo));
    szTo[kcchSessionId] = '\0';
}

// A dictionary of one text argument, for a message's text.
void SetTextArg(CDict **ppdict, const char *pszKey, const CVariant &var)
{
    if (!*ppdict)
        TakeObjectRef(reinterpret_cast<CBasic **>(ppdict), PDictNew(MEMK_Network));
    (*ppdict)->SetValue(uint64_t(HashName(pszKey)), var);
}

constexpr uint32_t kgrfWarpAfterJoinStart = 0x1;      // the warp names its start
constexpr uint32_t kgrfWarpAfterJoinNoStart = 0x4201; // the sprig's own start

bool FWorldLoaded()
{
    return !g_worldmgr.CurrentWorldName().FEmpty();
}

// The world manager's active warp request is still in its first stage.
bool FWarpStarting()
{
    const CWarpRequest *pwarp = g_worldmgr.PLiveWarp();
    return pwarp && pwarp->m_state == WARPSTATE_Pending;
}

} // namespace

void CWqMgr::ShowJoinMessage(const CStr &strReason)
{
    CDict *pdictArgs = nullptr;
    CVariant varReason;
    varReason.AssignString(strReason);
    SetTextArg(&pdictArgs, "name", varReason);
    CStr strMessage;
    GetGameText(&strMessage, ktextJoinMessage, pdictArgs, 0);
    DropObjectRef(reinterpret_cast<CBasic **>(&pdictArgs));
    // Nobody answers the message: the pusher's reference goes at once.
    PSystemDialogQueue()->PDialogPush(strMessage, CStr(), CStr())->Release();
}

bool CWqMgr::CanStartJoin(const char (&szSessionId)[kcchSessionId + 1])
{
    const CNetSession *psession = PNetSession();
    const int32_t tickCooldown = g_matchmaker.m_tickJoinCooldown;
    if (m_joinState == JOINSTATEK_Idle && !FSameId(szSessionId, m_szSessionId) &&
        psession->m_stateJoinHandshake >= 2 && (tickCooldown == TICK_NEVER || TickNow() >= tickCooldown))
        return true;
    CStr strReason;
    GetGameText(&strReason, ktextJoinNotReady, nullptr, 0);
    ShowJoinMessage(strReason);
    return false;
}

void CWqMgr::HandleSagewindInvite(const char (&szSessionId)[kcchSessionId + 1])
{
    const int32_t accessState = PTnwNet()->m_accessState;
    if (accessState == TNWACCESSK_Accessible) {
        JoinInviteSession(szSessionId);
        return;
    }
    qv::LogChannel(
        "PlatformInvite",
        "Sagewind mode unavailable for the current user, boot to title in an attempt to recover (%d)",
        accessState);
    m_pendingInviteState = 1;
    CopyId(m_szPendingInvite, szSessionId);
    FireSignalNoArgs(&g_signalhub, kSignalPlatformInviteReceived);
}

void CWqMgr::JoinInviteSession(const char (&szSessionId)[kcchSessionId + 1])
{
    if (!CanStartJoin(szSessionId))
        return;
    m_fJoinByInvite = true;
    char szTarget[kcchSessionId + 1];
    CopyId(szTarget, szSessionId); // the id may be the pending invitation, cleared by callers
    CopyId(m_szJoinTarget, szTarget);
    if (m_sessionPhase == SESSPHASEK_JoiningInvite)
        return;
    LeaveSessionPhase(m_sessionPhase);
    m_sessionPhase = SESSPHASEK_JoiningInvite;
    if (m_platformState != PLATSTATEK_Online) {
        SetJoinState(JOINSTATEK_WaitSignIn);
        return;
    }
    if (m_joinState == JOINSTATEK_CheckModeState)
        return;
    if (m_joinState == JOINSTATEK_Idle)
        LeaveIdleJoinState();
    m_joinState = JOINSTATEK_CheckModeState;
    m_joinStateTime = TickNow();
}

void CWqMgr::JoinHostSession(const char (&szSessionId)[kcchSessionId + 1])
{
    if (m_joinState != JOINSTATEK_Idle || FSameId(szSessionId, m_szSessionId))
        return;
    m_fJoinByInvite = false;
    CopyId(m_szJoinTarget, szSessionId);
    if (m_sessionPhase == SESSPHASEK_JoiningHost)
        return;
    LeaveSessionPhase(m_sessionPhase);
    m_sessionPhase = SESSPHASEK_JoiningHost;
    if (m_platformState != PLATSTATEK_Online) {
        m_failReason = ktextJoinNotSignedIn;
        SetJoinState(JOINSTATEK_Failed);
        return;
    }
    if (m_joinState == JOINSTATEK_JoinSession)
        return;
    if (m_joinState == JOINSTATEK_Idle)
        LeaveIdleJoinState();
    m_joinState = JOINSTATEK_JoinSession;
    m_joinStateTime = TickNow();
}

void CWqMgr::LeaveIdleJoinState()
{
    if (m_fJoinByInvite) {
        PNetSession()->DisconnectAll("JoiningInvite");
        // An invitation sends the player back to where the world manager would return.
        if (!g_worldmgr.m_strStoredWorld.FEmpty())
            SetAfterJoin(AFTERJOINK_Warp, g_worldmgr.m_strStoredSprig, g_worldmgr.m_strStoredWorld);
        else
            SetAfterJoin(AFTERJOINK_SagewindReturning, CStr(), CStr());
    } else {
        SetAfterJoin(AFTERJOINK_Stay, CStr(), CStr());
    }
}

void CWqMgr::SetAfterJoin(int32_t afterjoink, const CStr &strA, const CStr &strB)
{
    m_afterjoink = afterjoink;
    m_strAfterJoinA = strA;
    m_strAfterJoinB = strB;
}

void CWqMgr::SetJoinState(int32_t joinstate)
{
    for (;;) {
        const int32_t joinstateOld = m_joinState;
        if (joinstateOld == joinstate)
            return;
        if (joinstateOld == JOINSTATEK_Idle)
            LeaveIdleJoinState();
        m_joinState = joinstate;
        m_joinStateTime = TickNow();
        switch (joinstate) {
        case JOINSTATEK_Idle:
            m_failReason = kFailReasonNone;
            m_failDetail = -1;
            return;
        case JOINSTATEK_WaitSignIn:
            if (!PTnwNet()->FOnline())
                PTnwNet()->m_recheckTime = TickNow();
            return;
        case JOINSTATEK_CheckReadiness:
            if (m_afterjoink == AFTERJOINK_TitleWorld)
                SetAfterJoin(AFTERJOINK_SagewindReturning, CStr(), CStr());
            return;
        case JOINSTATEK_LookUp:
            if (m_platformState == PLATSTATEK_Online && !(m_grfRequest & kgrfWqLookup)) {
                m_preqLookup = PCpWebMgr()->PGetSession(m_szJoinTarget);
                PCpWebMgr()->Enqueue(m_preqLookup);
                m_grfRequest |= kgrfWqLookup;
            }
            return;
        case JOINSTATEK_ConnectHost:
            PNetSession()->ConnectToHost(m_leader);
            return;
        case JOINSTATEK_JoinSession:
            if (m_platformState == PLATSTATEK_Online && !(m_grfRequest & kgrfWqJoin)) {
                m_preqJoin = PCpWebMgr()->PJoinSession(m_szJoinTarget);
                PCpWebMgr()->Enqueue(m_preqJoin);
                m_grfRequest |= kgrfWqJoin;
            }
            return;
        case JOINSTATEK_Joined:
            SetCurrentSession(m_szJoinTarget, false);
            SetSessionPhase(SESSPHASEK_Member);
            if (m_fJoinByInvite && PGameStateDict()) {
                CVariant varFalse;
                varFalse.AssignBool(0);
                PGameStateDict()->SetValue(kkeyGameStateInvitePending, varFalse);
            }
            joinstate = JOINSTATEK_Idle; // and on at once
            continue;
        case JOINSTATEK_Failed:
            EnterFailedJoinState(joinstateOld);
            return;
        default:
            return;
        }
    }
}

void CWqMgr::EnterFailedJoinState(int32_t joinstateOld)
{
    if (m_afterjoink == AFTERJOINK_Stay && !FWorldLoaded() && !FWarpStarting()) {
        const bool fEarly = joinstateOld == JOINSTATEK_Idle || joinstateOld == JOINSTATEK_WaitSignIn ||
                            joinstateOld == JOINSTATEK_CheckModeState;
        SetAfterJoin(fEarly ? AFTERJOINK_TitleWorld : AFTERJOINK_SagewindReturning, CStr(), CStr());
    }
    if (m_failReason != kFailReasonNone) {
        if (m_failReason == ktextJoinRefusedDetail) {
            CVariant varDetail;
            varDetail.AssignInt(m_failDetail);
            SetTextArg(&m_pdictFailArgs, "errorcode", varDetail);
        }
        CStr strReason;
        GetGameText(&strReason, m_failReason, m_pdictFailArgs, 0);
        ShowJoinMessage(strReason);
    }
    if (joinstateOld == JOINSTATEK_JoinSession) {
        PNetSession()->DisconnectAll("FailedToJoinSession");
        g_matchmaker.ResetAfterFailedJoin();
    }
    SetSessionPhase(m_szSessionId[0] ? SESSPHASEK_Leaving : SESSPHASEK_None);
}

void CWqMgr::FailJoin(int32_t detail)
{
    m_failDetail = detail;
    m_failReason = ktextJoinRefusedDetail;
    SetJoinState(JOINSTATEK_Failed);
}

void CWqMgr::JoinPendingInvite()
{
    JoinInviteSession(m_szPendingInvite);
    ClearPendingInvite();
}

void CWqMgr::ClearPendingInvite()
{
    m_szPendingInvite[0] = '\0';
    m_pendingInviteState = 0;
}

void CWqMgr::GiveUpPendingInvite()
{
    if (m_pendingInviteState == 1)
        m_pendingInviteState = 2;
}

void CWqMgr::Fail(uint64_t textReason)
{
    m_failReason = textReason;
    SetJoinState(JOINSTATEK_Failed);
}

void CWqMgr::JoinStep()
{
    for (;;) {
        const int32_t joinstate = m_joinState;
        const int32_t dtick = TickNow() - m_joinStateTime;
        switch (joinstate) {
        case JOINSTATEK_WaitSignIn:
            if (m_platformState == PLATSTATEK_Online)
                SetJoinState(JOINSTATEK_CheckModeState);
            else if (PTnwNet()->m_accessState == TNWACCESSK_AgeRestricted)
                Fail(ktextJoinAgeRestricted);
            else if (dtick > kdtickJoinWait)
                Fail(ktextJoinNotSignedIn);
            break;
        case JOINSTATEK_CheckModeState:
            if (g_gamestate.m_fLive)
                SetJoinState(JOINSTATEK_CheckReadiness);
            break;
        case JOINSTATEK_CheckReadiness:
            if (!g_gamestate.m_fLive) {
                if (dtick > kdtickJoinWait)
                    Fail(ktextJoinNotReady);
            } else if (!FIsReturningSagewindPlayer()) {
                SetAfterJoin(AFTERJOINK_SagewindFirst, CStr(), CStr());
                Fail(ktextJoinNoProgress);
            } else if (!FAnySagewindClassUnlockFlag()) {
                SetAfterJoin(AFTERJOINK_SagewindReturning, CStr(), CStr());
                Fail(ktextJoinNoClass);
            } else {
                SetJoinState(JOINSTATEK_LookUp);
            }
            break;
        case JOINSTATEK_LookUp:
            if (m_grfRequest & kgrfWqLookup)
                break; // its answer, taken by the tick, fills in the leader or fails the join
            if (m_leader.accountId != 0 && m_leader.id.platk != kplatkUnset && m_leader.id.IdValue() != 0) {
                SetJoinState(JOINSTATEK_ConnectHost);
            } else {
                m_failDetail = 3;
                Fail(ktextJoinRefusedDetail);
            }
            break;
        case JOINSTATEK_ConnectHost:
            if (PNetSession()->m_stateConnection == 5 && PNetSession()->m_pendingSwitch == -1)
                SetJoinState(JOINSTATEK_JoinSession);
            break;
        case JOINSTATEK_Failed:
            if (m_afterjoink == AFTERJOINK_Stay) {
                SetJoinState(JOINSTATEK_Idle);
            } else if (PNetSession()->m_stateConnection == 3) {
                AfterJoin();
                SetJoinState(JOINSTATEK_Idle);
            }
            break;
        default:
            break;
        }
        if (m_joinState == joinstate)
            return;
    }
}

void CWqMgr::AfterJoin()
{
    if (m_afterjoink == AFTERJOINK_SagewindFirst) {
        // A player already in the co-op training is not sent there again.
        if (uint64_t(HashName(g_worldmgr.CurrentWorldName().Psz())) != kHashSagewindTraining)
            RequestSagewindFirstWarp(kgrfWarpQueue, 0, 0);
        return;
    }
    if (FWorldLoaded() || FWarpStarting())
        return;
    if (m_afterjoink == AFTERJOINK_SagewindReturning) {
        RequestSagewindWarp(0, 0, 0);
    } else if (m_afterjoink == AFTERJOINK_TitleWorld) {
        g_worldmgr.WarpForTitleWorld(0);
    } else if (m_afterjoink == AFTERJOINK_Warp) {
        SWarpParams params;
        params.SetSprigName(m_strAfterJoinA);
        params.SetWorldName(m_strAfterJoinB);
        SWarpOptions options;
        options.grf = m_strAfterJoinB.FEmpty() ? kgrfWarpAfterJoinNoStart : kgrfWarpAfterJoinStart;
        g_worldmgr.RequestWarp(params, options);
    }
}

void CWqMgr::TakeLookupResult()
{
    if (!(m_grfRequest & kgrfWqLookup) || !m_preqLookup || m_preqLookup->FIsBusy())
        return;
    char szSessionId[kcchSessionId + 1] = {};
    uint8_t abLeader[sizeof(SSessionMember)];
    int32_t err = 0;
    if (m_preqLookup->FFailed())
        err = m_preqLookup->Status() == 404
                  ? kerrCpSessionGone
                  : (m_preqLookup->LastError() ? m_preqLookup->LastError() : kerrCpBadAnswer);
    else
        m_preqLookup->FParseSessionData(&err, szSessionId, abLeader);
    m_grfRequest &= ~kgrfWqLookup;
    DeleteCpWebRequest(&m_preqLookup);
    if (err != 0) {
        Fail(err == kerrCpSessionGone ? ktextJoinSessionGone : ktextJoinFailed);
    } else if (FSameId(szSessionId, m_szJoinTarget)) {
        std::memcpy(&m_leader, abLeader, sizeof(m_leader));
    }
}

void CWqMgr::TakeJoinResult()
{
    if (!(m_grfRequest & kgrfWqJoin) || !m_preqJoin || m_preqJoin->FIsBusy())
        return;
    int32_t err;
    if (m_preqJoin->FFailed())
        err = m_preqJoin->LastError() ? m_preqJoin->LastError() : kerrCpBadAnswer;
    else
        err = m_preqJoin->CheckNonTnwPlayer(PTnwNet()->m_accountId);
    m_grfRequest &= ~kgrfWqJoin;
    DeleteCpWebRequest(&m_preqJoin);
    if (err != 0)
        Fail(ktextJoinFailed);
    else
        SetJoinState(JOINSTATEK_Joined);
}
