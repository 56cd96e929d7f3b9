#include "ne/coop/netsession.h"
#include "ne/online/wqmgr.h"
#include "ne/world/gamemode.h"
#include "ne/world/worldmgr.h"

#include <cstring>

void SSessionCheck::Start(int32_t tickNow)
{
    if (fActive)
        return;
    id = SPlatformId::None();
    nextTime = tickNow;
    attempts = 0;
    fActive = true;
}

void CWqMgr::SetCurrentSession(const char (&szSessionId)[kcchSessionId + 1], bool fOwner)
{
    const bool fOwnedBefore = m_fOwnsSession;
    const bool fSameId = std::strncmp(m_szSessionId, szSessionId, kcchSessionId + 1) == 0;
    m_fOwnsSession = fOwner;
    if (&szSessionId != &m_szSessionId) {
        std::memcpy(m_szSessionId, szSessionId, sizeof(m_szSessionId));
        m_szSessionId[kcchSessionId] = '\0';
    }
    // The local session member learns the id once member records exist.
    if (fOwner && !fOwnedBefore) {
        m_fUpdateNeeded = true;
        m_sessioncheck.Reset();
    } else if (!fSameId) {
        m_sessioncheck.Reset();
    }
}

void CWqMgr::LeaveSessionPhase(int32_t phase)
{
    switch (phase) {
    case SESSPHASEK_Leaving:
        m_retryLeave.Reset();
        break;
    case SESSPHASEK_Creating:
        m_retryCreate.Reset();
        break;
    case SESSPHASEK_Owner:
        m_fUpdateNeeded = false;
        m_retryUpdate.Reset();
        break;
    default:
        // Leaving a hand-over clears the local member's hand-over slot once member records exist.
        break;
    }
}

void CWqMgr::ForgetPlatformSessions()
{
    for (int i = 0; i < m_csessKnown; ++i) {
        delete m_apsessKnown[i];
        m_apsessKnown[i] = nullptr;
    }
    m_csessKnown = 0;
    for (CPlatformSession *&psess : m_apsessSlot)
        psess = nullptr;
}

void CWqMgr::SetSessionPhase(int32_t phase)
{
    if (m_sessionPhase == phase)
        return;
    LeaveSessionPhase(m_sessionPhase);
    m_sessionPhase = phase;
    switch (phase) {
    case SESSPHASEK_None: {
        m_szSessionId[0] = '\0';
        m_szJoinTarget[0] = '\0';
        m_fJoinByInvite = false;
        std::memset(&m_leader, 0, sizeof(m_leader));
        m_fUpdateNeeded = false;
        static const char s_szEmpty[kcchSessionId + 1] = {};
        SetCurrentSession(s_szEmpty, false);
        m_sessioncheck.Reset();
        ForgetPlatformSessions();
        break;
    }
    case SESSPHASEK_Leaving:
        m_sessioncheck.Reset();
        break;
    case SESSPHASEK_JoiningHost:
        if (m_platformState == PLATSTATEK_Online) {
            SetJoinState(JOINSTATEK_JoinSession);
        } else {
            m_failReason = ktextJoinNotSignedIn;
            SetJoinState(JOINSTATEK_Failed);
        }
        break;
    case SESSPHASEK_JoiningInvite:
        SetJoinState(m_platformState == PLATSTATEK_Online ? JOINSTATEK_CheckModeState
                                                          : JOINSTATEK_WaitSignIn);
        break;
    case SESSPHASEK_Member:
    case SESSPHASEK_HandingOver:
        SetCurrentSession(m_szSessionId, false);
        break;
    case SESSPHASEK_Owner:
        SetCurrentSession(m_szSessionId, true);
        break;
    default:
        break;
    }
}

void CWqMgr::Leave()
{
    if (m_sessionPhase == SESSPHASEK_Leaving)
        return;
    LeaveSessionPhase(m_sessionPhase);
    m_sessionPhase = SESSPHASEK_Leaving;
    m_sessioncheck.Reset();
}

void CWqMgr::SessionPhaseStep()
{
    for (;;) {
        const int32_t phase = m_sessionPhase;
        const bool fWarpQueued = !g_worldmgr.m_apwproc.FEmpty();
        switch (phase) {
        case SESSPHASEK_None:
            // Hosting the co-op mode without a platform session: join the invitation that waited
            // for it, else create one.
            if (m_platformState == PLATSTATEK_Online && !(m_grfRequest & (kgrfWqLookup | kgrfWqJoin)) &&
                PNetSession()->m_stateConnection == 3 && FIsSagewindMode() && !fWarpQueued) {
                if (m_pendingInviteState != 0) {
                    JoinPendingInvite();
                } else {
                    LeaveSessionPhase(phase);
                    m_sessionPhase = SESSPHASEK_Creating;
                }
            }
            break;
        case SESSPHASEK_Member:
            if (!fWarpQueued && !FIsSagewindMode() && !g_worldmgr.CurrentWorldName().FEmpty())
                Leave();
            break;
        case SESSPHASEK_Owner:
            if (!(m_grfRequest & kgrfWqUpdate) && m_joinState == JOINSTATEK_Idle && !fWarpQueued &&
                !FIsSagewindMode())
                Leave();
            break;
        default:
            // Leaving, creating and writing the session's data go to the cross-play service.
            break;
        }
        if (m_sessionPhase == phase)
            return;
    }
}

void CWqMgr::LeaveOnDisconnect()
{
    if (PNetSession()->m_pendingSwitch == -1 &&
        (m_sessionPhase == SESSPHASEK_Member || m_sessionPhase == SESSPHASEK_Owner))
        SetSessionPhase(SESSPHASEK_Leaving);
}

void CWqMgr::LeaveSessionNow()
{
    if (m_sessionPhase == SESSPHASEK_Member || m_sessionPhase == SESSPHASEK_Owner)
        Leave();
}

CPlatformSession *CWqMgr::PPlayerSession(int8_t slot) const
{
    return slot >= 0 && slot < kcSessionSlot ? m_apsessSlot[slot] : nullptr;
}

CPlatformSession *CWqMgr::PLocalPlayerSession() const
{
    return PPlayerSession(PNetSession()->LocalSlot());
}
