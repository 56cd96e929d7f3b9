#include "ne/coop/clientnamecomp.h"
#include "ne/coop/coopmode.h"
#include "ne/coop/netsession.h"
#include "ne/core/base64.h"
#include "ne/core/hashname.h"
#include "ne/object/dict.h"
#include "ne/online/cpwebmgr.h"
#include "ne/online/cpwebrequest.h"
#include "ne/online/neterrorqueue.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/variant.h"
#include "ne/ui/textmessage.h"
#include "ne/world/gamemode.h"
#include "ne/world/worldmgr.h"

#include <cstring>

namespace {

int32_t TickNow()
{
    return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
}

bool FSameSessionId(const char *pszA, const char *pszB)
{
    return std::strncmp(pszA, pszB, kcchSessionId + 1) == 0;
}

CClientNameSnapshotComp *PLocalMember()
{
    const int8_t slot = PNetSession()->LocalSlot();
    return slot >= 0 ? PSessionMemberBySlot(slot) : nullptr;
}

void FireIntSignal(int32_t signal, int32_t n)
{
    CSignalArgs args;
    args.args[args.count++].AssignInt(n);
    FireSignal(&g_signalhub, signal, &args);
    args.Release();
}

} // namespace

namespace {

constexpr uint32_t kerrLeaveGone = 0x8222100D; // a leave the service no longer needs: never reported
constexpr int32_t kcPlayerMaxPlatformSession = 4;
constexpr int kcLeaderCheck = 5;

int32_t TickAfter(int32_t tickNow, int32_t seconds)
{
    const int64_t tick = int64_t(tickNow) + int64_t(seconds) * TICKS_PER_SECOND;
    return int32_t(tick > INT32_MAX ? INT32_MAX : tick < INT32_MIN ? INT32_MIN : tick);
}

// A call taken: its flag is set and the service is done with it.
bool FEnded(uint32_t grfRequest, uint32_t grf, const CCpWebRequest *preq)
{
    return (grfRequest & grf) && preq && !preq->FIsBusy();
}

// The error of a failed call; one without a system error counts as a malformed answer.
int32_t ErrOfFailure(const CCpWebRequest *preq)
{
    return preq->LastError() != 0 ? preq->LastError() : kerrCpBadAnswer;
}

} // namespace

bool SRetryState::Fail(int32_t err, int32_t status, std::initializer_list<uint32_t> lerrQuiet)
{
    static const int32_t s_adelay[] = {1, 5, 10, 15, 30, 60};
    const int32_t countBefore = count++;
    bool fQuiet = false;
    for (uint32_t errQuiet : lerrQuiet)
        fQuiet = fQuiet || errQuiet == uint32_t(err);
    if (countBefore == 0 && !fQuiet)
        PNetErrorQueue()->Report(uint32_t(err));
    const int32_t delay = s_adelay[(count < 6 ? count : 6) - 1];
    if ((status >= 500 && status <= 599) || fAlwaysRetry) {
        nextTime = TickAfter(TickNow(), delay);
        return true;
    }
    Reset();
    return false;
}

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
    if (CClientNameSnapshotComp *pmemberLocal = PLocalMember())
        pmemberLocal->SetPlatformSession(m_szSessionId, fOwner);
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
    case SESSPHASEK_HandingOver:
        if (CClientNameSnapshotComp *pmemberLocal = PLocalMember())
            pmemberLocal->SetHandoverSlot(kslotHandoverNone);
        break;
    default:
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
        if (CClientNameSnapshotComp *pmemberLocal = PLocalMember())
            pmemberLocal->ResetPlatformFields();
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
        case SESSPHASEK_Leaving:
            if (m_retryLeave.FAllows(TickNow()) && m_platformState == PLATSTATEK_Online &&
                !(m_grfRequest & kgrfWqLeave)) {
                m_preqLeave = PCpWebMgr()->PLeaveSession(m_szSessionId);
                PCpWebMgr()->Enqueue(m_preqLeave);
                m_grfRequest |= kgrfWqLeave;
                m_retryLeave.nextTime = TICK_NEVER;
            }
            break;
        case SESSPHASEK_Member:
            if (!fWarpQueued && !FIsSagewindMode() && !g_worldmgr.CurrentWorldName().FEmpty())
                Leave();
            break;
        case SESSPHASEK_Creating:
            if (!(m_grfRequest & kgrfWqCreate) && m_retryCreate.FAllows(TickNow()) &&
                m_platformState == PLATSTATEK_Online && PSagewindWorldRecord()) {
                m_leader = PTnwNet()->OwnMember();
                m_preqCreate = PCpWebMgr()->PCreateSession(
                    kcPlayerMaxPlatformSession, PSagewindWorldRecord()->apszSessionName, StrLeaderData());
                PCpWebMgr()->Enqueue(m_preqCreate);
                m_grfRequest |= kgrfWqCreate;
                m_retryCreate.nextTime = TICK_NEVER;
            }
            break;
        case SESSPHASEK_Owner:
            if (m_grfRequest & kgrfWqUpdate)
                break;
            if (m_joinState == JOINSTATEK_Idle && !fWarpQueued && !FIsSagewindMode()) {
                Leave();
            } else if (m_fUpdateNeeded && m_retryUpdate.FAllows(TickNow()) &&
                       m_platformState == PLATSTATEK_Online) {
                m_preqUpdate = PCpWebMgr()->PUpdateSession(m_szSessionId, StrLeaderData());
                PCpWebMgr()->Enqueue(m_preqUpdate);
                m_grfRequest |= kgrfWqUpdate;
                m_fUpdateNeeded = false;
            }
            break;
        default:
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

void CWqMgr::ClearSessionRecords()
{
    ForgetPlatformSessions();
}

CPlatformSession *CWqMgr::PKnownSession(const char *pszSessionId) const
{
    for (int i = 0; i < m_csessKnown; ++i) {
        if (FSameSessionId(m_apsessKnown[i]->szSessionId, pszSessionId))
            return m_apsessKnown[i];
    }
    return nullptr;
}

void CWqMgr::DropKnownSession(CPlatformSession *psess)
{
    for (int i = 0; i < m_csessKnown; ++i) {
        if (m_apsessKnown[i] != psess)
            continue;
        std::memmove(&m_apsessKnown[i], &m_apsessKnown[i + 1],
                     sizeof(m_apsessKnown[0]) * (m_csessKnown - i - 1));
        m_apsessKnown[--m_csessKnown] = nullptr;
        break;
    }
    // Slots refer to records weakly: none may keep a freed one.
    for (CPlatformSession *&psessSlot : m_apsessSlot) {
        if (psessSlot == psess)
            psessSlot = nullptr;
    }
    delete psess;
}

void CWqMgr::RemoveSessionMember(CPlatformSession *psess, const SSessionMember &member)
{
    const int32_t cBefore = psess->cMember;
    for (int i = 0; i < psess->cMember; ++i) {
        if (!FEqualSessionMember(psess->amember[i], member))
            continue;
        std::memmove(&psess->amember[i], &psess->amember[i + 1],
                     sizeof(psess->amember[0]) * (psess->cMember - i - 1));
        --psess->cMember;
        break;
    }
    if (FEqualSessionMember(member, psess->leader))
        psess->leader = SSessionMember::None();
    if (psess->cMember != cBefore && psess == PLocalPlayerSession())
        FireIntSignal(kSignalPartySizeLocalChanged, cBefore);
}

void CWqMgr::SetLeader(CPlatformSession *psess, const SSessionMember &member)
{
    if (FEqualSessionMember(psess->leader, member))
        return;
    psess->leader = member;
    if (psess == PLocalPlayerSession())
        FireIntSignal(kSignalPartyLeaderLocalChanged, int8_t(PNetSession()->SlotForAddress(member.id)));
}

void CWqMgr::UpdateSession(int8_t slot)
{
    if (slot < 0 || slot >= kcSessionSlot)
        return;
    const CClientNameSnapshotComp *pnode = PSessionMemberBySlot(slot);
    if (!pnode)
        return;
    const CNetSession *psession = PNetSession();
    const SSessionMember member = psession->SlotMemberRecord(slot);

    bool fMoved = true;
    if (CPlatformSession *psessOld = m_apsessSlot[slot]) {
        if (FSameSessionId(psessOld->szSessionId, pnode->m_szSessionId)) {
            fMoved = false;
        } else {
            RemoveSessionMember(psessOld, member);
            m_apsessSlot[slot] = nullptr;
            if (psessOld->cMember == 0)
                DropKnownSession(psessOld);
        }
    }
    if (pnode->m_szSessionId[0] == '\0')
        return;

    CPlatformSession *psess = PKnownSession(pnode->m_szSessionId);
    if (!psess) {
        // Ten slots are in at most ten sessions, and a record without members is dropped.
        if (m_csessKnown >= kcSessionSlot)
            return;
        psess = new CPlatformSession;
        std::memcpy(psess->szSessionId, pnode->m_szSessionId, sizeof(psess->szSessionId));
        m_apsessKnown[m_csessKnown++] = psess;
    }
    if (fMoved) {
        // The local slot's own move does not count: its old record was let go above.
        const bool fLocalRecord = psess == PLocalPlayerSession();
        const int32_t cBefore = psess->cMember;
        if (psess->cMember < kcSessionSlot)
            psess->amember[psess->cMember++] = member;
        if (fLocalRecord)
            FireIntSignal(kSignalPartySizeLocalChanged, cBefore);
        m_apsessSlot[slot] = psess;
    }

    const int8_t slotLocal = psession->LocalSlot();
    if (pnode->m_fInSession) {
        // Of two members claiming to lead, the later claim stands.
        const uint8_t slotLeader = psession->SlotForAddress(psess->leader.id);
        const CClientNameSnapshotComp *pnodeLeader =
            psess->leader.id.platk != kplatkUnset ? PSessionMemberBySlot(slotLeader) : nullptr;
        if (pnodeLeader && uint32_t(pnodeLeader->m_joinOrder) > uint32_t(pnode->m_joinOrder))
            return;
        if (!FSameSessionId(psess->szSessionId, m_szSessionId)) {
            SetLeader(psess, member);
            return;
        }
        const CClientNameSnapshotComp *pnodeLocal = PLocalMember();
        if (pnodeLocal && pnodeLocal != pnode && m_fOwnsSession &&
            pnodeLocal->m_joinOrder == pnode->m_joinOrder) {
            // Two owners with the same claim: the service says who leads.
            m_sessioncheck.Start(TickNow());
            return;
        }
        SetLeader(psess, member);
        m_sessioncheck.Reset();
        if (pnode != pnodeLocal)
            SetSessionPhase(SESSPHASEK_Member);
        return;
    }
    if (psess->leader.id.platk != kplatkUnset && FEqualPlatformId(psess->leader.id, member.id))
        SetLeader(psess, SSessionMember::None());
    // A leader that handed over to this player and stopped leading makes it the owner. Without
    // a local slot nobody is handed the session.
    if (slotLocal >= 0 && pnode->m_slotHandover == uint8_t(slotLocal) && m_sessionPhase == SESSPHASEK_Member)
        SetSessionPhase(SESSPHASEK_Owner);
}

void CWqMgr::RemoveSlot(int8_t slot)
{
    if (slot < 0 || slot >= kcSessionSlot)
        return;
    DropObjectRef(reinterpret_cast<CBasic **>(&m_apfriendPeer[slot]));
    if (CPlatformSession *psess = m_apsessSlot[slot]) {
        const SSessionMember member = PNetSession()->SlotMemberRecord(slot);
        const bool fLocalRecord = psess == PLocalPlayerSession();
        const bool fWasLeader = FEqualSessionMember(member, psess->leader);
        RemoveSessionMember(psess, member);
        if (fLocalRecord && fWasLeader) {
            // Our leader left: ask the service who leads now, also when a check was running.
            m_sessioncheck.id = member.id;
            m_sessioncheck.nextTime = TickNow();
            m_sessioncheck.attempts = 0;
            m_sessioncheck.fActive = true;
        } else if (psess->cMember == 0) {
            DropKnownSession(psess);
        }
    }
    if (m_sessionPhase == SESSPHASEK_HandingOver) {
        CClientNameSnapshotComp *pnodeLocal = PLocalMember();
        if (pnodeLocal && pnodeLocal->m_slotHandover == uint8_t(slot)) {
            pnodeLocal->SetHandoverSlot(kslotHandoverNone);
            m_sessioncheck.Start(TickNow());
        }
    }
    m_apsessSlot[slot] = nullptr;
}

void CWqMgr::SetSessionHost(const SSessionMember &host)
{
    if (m_platformState != PLATSTATEK_Online)
        return;
    const CNetSession *psession = PNetSession();
    if (psession->m_stateJoinHandshake <= 1 && psession->m_role == 1 &&
        FEqualSessionMember(host, PTnwNet()->OwnMember()))
        return;
    m_leader = host;
    m_fUpdateNeeded = true;
}

void CWqMgr::HandOverLeadership(int8_t slot)
{
    if (!m_fOwnsSession)
        return;
    CClientNameSnapshotComp *pnodeLocal = PLocalMember();
    if (!pnodeLocal || !FCanHandOver())
        return;
    pnodeLocal->SetHandoverSlot(uint8_t(slot));
    SetSessionPhase(SESSPHASEK_HandingOver);
    if (m_platformState == PLATSTATEK_Online && !(m_grfRequest & kgrfWqLeader)) {
        m_preqLeader = PCpWebMgr()->PSetLeader(m_szSessionId, PNetSession()->SlotMemberRecord(slot).id, slot);
        PCpWebMgr()->Enqueue(m_preqLeader);
        m_grfRequest |= kgrfWqLeader;
    }
}

bool CWqMgr::FCanHandOver() const
{
    if (!m_fOwnsSession)
        return false;
    const CPlatformSession *psessLocal = PLocalPlayerSession();
    if (!psessLocal)
        return true;
    for (int slot = 0; slot < kcSessionSlot; ++slot) {
        if (m_apsessSlot[slot] != psessLocal)
            continue;
        const CClientNameSnapshotComp *pnode = PSessionMemberBySlot(slot);
        if (pnode && pnode->m_slotHandover != kslotHandoverNone)
            return false;
    }
    return true;
}

int32_t CWqMgr::LocalSessionSize() const
{
    const CPlatformSession *psess = PLocalPlayerSession();
    return psess ? psess->cMember : 0;
}

CStr CWqMgr::StrLeaderData() const
{
    char sz[64] = {};
    Base64Encode(int(sizeof(m_leader)), reinterpret_cast<const uint8_t *>(&m_leader), int(sizeof(sz)) - 1, sz,
                 true);
    return CStr(sz);
}

void CWqMgr::TakeCreateResult()
{
    if (!FEnded(m_grfRequest, kgrfWqCreate, m_preqCreate) || PNetSession()->LocalSlot() < 0)
        return;
    char szSessionId[kcchSessionId + 1] = {};
    int32_t err = 0;
    if (m_preqCreate->FFailed() || !m_preqCreate->FParseSessionId(&err, szSessionId)) {
        m_retryCreate.Fail(m_preqCreate->FFailed() ? ErrOfFailure(m_preqCreate) : err,
                           m_preqCreate->Status());
    } else {
        m_retryCreate.Reset();
        SetCurrentSession(szSessionId, true);
        SetSessionPhase(SESSPHASEK_Owner);
    }
    m_grfRequest &= ~kgrfWqCreate;
    DeleteCpWebRequest(&m_preqCreate);
}

void CWqMgr::TakeCheckResult()
{
    if (!FEnded(m_grfRequest, kgrfWqCheck, m_preqCheck))
        return;
    char szSessionId[kcchSessionId + 1] = {};
    uint64_t accountLeader = 0;
    int32_t err = 0;
    if (m_preqCheck->FFailed())
        err = ErrOfFailure(m_preqCheck);
    else
        m_preqCheck->FParseSessionLeader(&err, szSessionId, &accountLeader);
    m_grfRequest &= ~kgrfWqCheck;
    DeleteCpWebRequest(&m_preqCheck);

    if (err != 0) {
        PNetErrorQueue()->Report(uint32_t(err));
        return;
    }
    if (!m_sessioncheck.fActive && m_sessionPhase != SESSPHASEK_None) {
        m_sessioncheck.Start(TickNow());
        return;
    }
    if (PNetSession()->LocalSlot() < 0 || !FSameSessionId(szSessionId, m_szSessionId))
        return;
    const uint64_t accountOwn = PTnwNet()->FOnline() ? PTnwNet()->m_accountId : 0;
    const CPlatformSession *psessLocal = PLocalPlayerSession();
    if (accountLeader == accountOwn) {
        SetSessionPhase(SESSPHASEK_Owner);
        m_sessioncheck.Reset();
    } else if (psessLocal && psessLocal->leader.accountId == accountLeader) {
        m_sessioncheck.Reset();
    }
}

void CWqMgr::TakeLeaveResult()
{
    if (!FEnded(m_grfRequest, kgrfWqLeave, m_preqLeave))
        return;
    const bool fFailed = m_preqLeave->FFailed();
    const int32_t err = ErrOfFailure(m_preqLeave);
    const int32_t status = m_preqLeave->Status();
    m_grfRequest &= ~kgrfWqLeave;
    DeleteCpWebRequest(&m_preqLeave);
    if (fFailed && m_retryLeave.Fail(err, status, {kerrLeaveGone}))
        return; // sent again when due
    if (!fFailed)
        m_retryLeave.Reset();
    SetSessionPhase(SESSPHASEK_None);
}

void CWqMgr::TakeUpdateResult()
{
    if (!FEnded(m_grfRequest, kgrfWqUpdate, m_preqUpdate))
        return;
    if (!m_preqUpdate->FFailed())
        m_retryUpdate.Reset();
    else if (m_fOwnsSession && m_retryUpdate.Fail(ErrOfFailure(m_preqUpdate), m_preqUpdate->Status()))
        m_fUpdateNeeded = true;
    m_grfRequest &= ~kgrfWqUpdate;
    DeleteCpWebRequest(&m_preqUpdate);
}

void CWqMgr::TakeInviteResult()
{
    if (!FEnded(m_grfRequest, kgrfWqInvite, m_preqInvite))
        return;
    if (m_preqInvite->FFailed()) {
        CDict *pdictArgs = nullptr;
        TakeObjectRef(reinterpret_cast<CBasic **>(&pdictArgs), PDictNew(MEMK_Network));
        CVariant varError;
        varError.AssignInt(ErrOfFailure(m_preqInvite));
        pdictArgs->SetValue(uint64_t(HashName("errorcode")), varError);
        ShowTransientTextMessage(kMsgnotifkInviteFailed, ktextInviteFailed, pdictArgs, -1);
        DropObjectRef(reinterpret_cast<CBasic **>(&pdictArgs));
    } else {
        if (CClientNameSnapshotComp *pmemberLocal = PLocalMember())
            pmemberLocal->AddInvitedAccount(m_preqInvite->m_tag);
        ShowTransientTextMessage(kMsgnotifkInviteSent, ktextInviteSent, nullptr, -1);
    }
    m_grfRequest &= ~kgrfWqInvite;
    DeleteCpWebRequest(&m_preqInvite);
}

void CWqMgr::TakeLeaderResult()
{
    if (!FEnded(m_grfRequest, kgrfWqLeader, m_preqLeader))
        return;
    if (m_preqLeader->FFailed()) {
        PNetErrorQueue()->Report(uint32_t(ErrOfFailure(m_preqLeader)));
        m_sessioncheck.Start(TickNow());
    }
    m_grfRequest &= ~kgrfWqLeader;
    DeleteCpWebRequest(&m_preqLeader);
}

void CWqMgr::PollLeaderCheck()
{
    if (!m_sessioncheck.fActive)
        return;
    if (m_sessioncheck.attempts >= kcLeaderCheck && !(m_grfRequest & kgrfWqCheck)) {
        // Nobody answered five times: the platform session is left.
        Leave();
        return;
    }
    const int32_t tickNow = TickNow();
    if (tickNow > m_sessioncheck.nextTime && m_szSessionId[0] != '\0' &&
        m_platformState == PLATSTATEK_Online && !(m_grfRequest & kgrfWqCheck)) {
        static const int32_t s_adelay[] = {1, 3, 5, 10};
        ++m_sessioncheck.attempts;
        m_sessioncheck.nextTime = m_sessioncheck.attempts < kcLeaderCheck
                                      ? TickAfter(tickNow, s_adelay[m_sessioncheck.attempts - 1])
                                      : TICK_NEVER;
        m_preqCheck = PCpWebMgr()->PGetSession(m_szSessionId);
        PCpWebMgr()->Enqueue(m_preqCheck);
        m_grfRequest |= kgrfWqCheck;
    }
}
