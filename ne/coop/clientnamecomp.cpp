#include "ne/coop/clientnamecomp.h"

#include "ne/coop/netsession.h"
#include "ne/online/wqmgr.h"

#include <cstring>

CClientNameSnapshotComp::CClientNameSnapshotComp(int8_t slot) : m_slot(slot)
{
    CNetSession *psession = PNetSession();
    m_pPrev = psession->m_pmemberLast;
    if (m_pPrev)
        m_pPrev->m_pNext = this;
    else
        psession->m_pmemberFirst = this;
    psession->m_pmemberLast = this;
}

CClientNameSnapshotComp::~CClientNameSnapshotComp()
{
    CNetSession *psession = PNetSession();
    (m_pPrev ? m_pPrev->m_pNext : psession->m_pmemberFirst) = m_pNext;
    (m_pNext ? m_pNext->m_pPrev : psession->m_pmemberLast) = m_pPrev;
}

void CClientNameSnapshotComp::SetPlatformSession(const char (&szSessionId)[kcchPlatformSessionId + 1],
                                                 bool fInSession)
{
    bool fChanged = false;
    if (std::memcmp(m_szSessionId, szSessionId, sizeof(m_szSessionId)) != 0) {
        std::memcpy(m_szSessionId, szSessionId, sizeof(m_szSessionId));
        m_szSessionId[kcchPlatformSessionId] = '\0';
        fChanged = true;
    }
    if (m_fInSession != fInSession) {
        m_fInSession = fInSession;
        if (fInSession) {
            int32_t joinOrderMax = 0;
            for (const CClientNameSnapshotComp *p = PNetSession()->m_pmemberFirst; p; p = p->m_pNext) {
                if (p->m_joinOrder > joinOrderMax)
                    joinOrderMax = p->m_joinOrder;
            }
            m_joinOrder = joinOrderMax + 1;
        }
        fChanged = true;
    }
    if (fChanged)
        PWqMgr()->UpdateSession(m_slot);
}

void CClientNameSnapshotComp::ResetPlatformFields()
{
    static const char s_szEmpty[kcchPlatformSessionId + 1] = {};
    m_slotHandover = kslotHandoverNone;
    SetPlatformSession(s_szEmpty, false);
}

CClientNameSnapshotComp *PSessionMemberBySlot(int slot)
{
    const int8_t slotWanted = int8_t(uint8_t(slot));
    for (CClientNameSnapshotComp *p = PNetSession()->m_pmemberFirst; p; p = p->m_pNext) {
        if (p->m_slot == slotWanted)
            return p;
    }
    return nullptr;
}

void CClientNameSnapshotComp::AddInvitedAccount(uint64_t accountId)
{
    m_aaccountInvited[m_iInvitedNext] = accountId;
    m_iInvitedNext = (m_iInvitedNext + 1) % kcInvitedAccount;
}
