#include "ne/file/packticket.h"

#include "ne/file/pack.h"
#include "ne/file/packset.h"

namespace {

CPackTicket *PTicketListed(CPackSet *pset, CPack *ppack, int32_t stateRequested)
{
    if (!ppack)
        return nullptr;
    CPackTicket *pticket = new CPackTicket;
    if (!pticket)
        return nullptr;
    pticket->refcount = 1; // the caller's
    TakeObjectRef(reinterpret_cast<CBasic **>(&pticket->m_ppack), ppack);
    pticket->m_stateRequested = pticket->m_stateTarget = stateRequested;
    if (pset->m_cAbandon != 0 && stateRequested != 0)
        pticket->m_fAbandon = 1;
    pset->AddTicket(pticket);
    return pticket;
}

} // namespace

CPackTicket *PPackTicketNew(CPackSet *pset, CPack *ppack, int32_t stateRequested, int64_t usDeadline,
                            int32_t priority)
{
    CPackTicket *pticket = PTicketListed(pset, ppack, stateRequested);
    if (pticket) {
        pticket->m_usDeadline = usDeadline;
        pticket->m_priority = priority;
    }
    return pticket;
}

CPackTicket *PPackTicketNewFor(CPackSet *pset, CPack *ppack, int32_t stateRequested,
                               PfnPackTicketDeadline pfn, void *pvUser)
{
    CPackTicket *pticket = PTicketListed(pset, ppack, stateRequested);
    if (pticket) {
        pticket->m_pfnDeadline = pfn;
        pticket->m_pvDeadlineUser = pvUser;
    }
    return pticket;
}

void ReleasePackTicket(CPackTicket **ppticket)
{
    DropObjectRef(reinterpret_cast<CBasic **>(ppticket));
}

CPackTicket::~CPackTicket()
{
    DropObjectRef(reinterpret_cast<CBasic **>(&m_ppack));
}

void CPackTicket::SetCallback(PfnPackTicketDone pfn, void *pvUser)
{
    if (m_result == kResultPending) {
        m_pfnDone = pfn;
        m_pvDoneUser = pvUser;
        return;
    }
    if (!pfn)
        return;
    CBasic *pbasicHeld = nullptr;
    TakeObjectRef(&pbasicHeld, this);
    pfn(this, pvUser);
    DropObjectRef(&pbasicHeld);
}

bool CPackTicket::FRetarget(int32_t state)
{
    if (m_result != kResultPending || m_fAbandon)
        return false;
    if (m_ppack && m_ppack->m_pticketActive == this && m_ppack->m_err != 0 && state != 0)
        return false;
    m_stateRequested = m_stateTarget = state;
    return true;
}

void CPackTicket::QueryDeadline(int64_t usNow, int64_t *pusDeadline, int32_t *ppriority)
{
    if (m_pfnDeadline)
        m_pfnDeadline(this, usNow, m_pvDeadlineUser, &m_usDeadline, &m_priority);
    *pusDeadline = m_usDeadline;
    *ppriority = m_priority;
}

void CPackTicket::Complete(CPackSet *pset, int32_t result)
{
    CBasic *pbasicHeld = nullptr;
    TakeObjectRef(&pbasicHeld, this);
    if (m_result == kResultPending)
        m_result = result;
    if (m_ppack && m_ppack->m_pticketActive == this)
        m_ppack->m_pticketActive = nullptr;
    pset->RemoveTicket(this);
    if (PfnPackTicketDone pfn = m_pfnDone) {
        void *pvUser = m_pvDoneUser;
        m_pfnDone = nullptr;
        m_pvDoneUser = nullptr;
        pfn(this, pvUser);
    }
    DropObjectRef(&pbasicHeld);
}

void CPackTicket::Step(CPackSet *pset)
{
    CBasic *pbasicHeld = nullptr;
    TakeObjectRef(&pbasicHeld, this);
    CPack *ppack = m_ppack;
    bool fStep = true;
    if (ppack->m_pticketActive != this) {
        const int32_t statePublic = ppack->m_statePublic;
        if (m_fAbandon) {
            Complete(pset, kResultAbandoned);
            fStep = false;
        } else if (ppack->m_pticketActive || statePublic == 1 || statePublic == 2 || statePublic == 4 ||
                   statePublic == 5) {
            fStep = false; // another ticket or a transition holds the pack
        } else {
            ppack->m_pticketActive = this;
            if (statePublic == m_stateTarget) {
                Complete(pset, kResultReached);
                fStep = false;
            }
        }
    }
    if (fStep) {
        ppack->Step();
        const int32_t statePublic = ppack->m_statePublic;
        if (m_result != kResultPending) {
            // The pack completed the ticket itself (a failed load).
        } else if (statePublic == m_stateTarget) {
            Complete(pset, kResultReached);
        } else if (m_fAbandon) {
            // An abandoned active ticket first brings its pack to a stable state.
            if (statePublic == 1 || statePublic == 2)
                m_stateRequested = 0;
            else if (statePublic == 4 || statePublic == 5)
                m_stateRequested = kstatePackLoaded;
            else
                Complete(pset, kResultAbandoned);
        }
    }
    DropObjectRef(&pbasicHeld);
}
