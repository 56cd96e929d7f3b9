#include "ne/coop/snapauthority.h"

extern const uint32_t g_cbCSnapshotAuthorityThunk = sizeof(CSnapshotAuthorityThunk);

CSnapshotAuthorityListener::~CSnapshotAuthorityListener()
{
    if (!m_phandle)
        return;
    for (CSnapshotAuthorityListener **pplink = &m_phandle->m_plistenerFirst; *pplink;
         pplink = &(*pplink)->m_plistenerNext) {
        if (*pplink == this) {
            *pplink = m_plistenerNext;
            break;
        }
    }
    m_plistenerNext = nullptr;
    CSnapshotAuthorityThunk::Release(m_phandle);
    m_phandle = nullptr;
}

void CSnapshotAuthorityListener::Attach(CSnapshotAuthorityThunk *phandle, CSnapshotAuthorityListener *plistener)
{
    CSnapshotAuthorityThunk::AddRef(phandle);
    CSnapshotAuthorityThunk *phandleOld = plistener->m_phandle;
    plistener->m_phandle = phandle;
    CSnapshotAuthorityThunk::Release(phandleOld);
    if (phandle->m_state == kstateAuthorityRefused || phandle->m_state == kstateAuthorityGranted) {
        plistener->OnAuthorityResult(phandle->m_state);
        return;
    }
    plistener->m_plistenerNext = phandle->m_plistenerFirst;
    phandle->m_plistenerFirst = plistener;
}

int32_t CSnapshotAuthorityListener::HandleState() const
{
    return m_phandle ? m_phandle->m_state : kstateAuthorityRefused;
}

CSnapshotAuthorityThunk::~CSnapshotAuthorityThunk()
{
    if (m_state == kstateAuthorityPending) {
        m_state = kstateAuthorityRefused;
        NotifyAll(kstateAuthorityRefused);
    }
    while (CSnapshotAuthorityListener *plistener = m_plistenerFirst) {
        m_plistenerFirst = plistener->m_plistenerNext;
        plistener->m_plistenerNext = nullptr;
    }
}

void CSnapshotAuthorityThunk::Release(CSnapshotAuthorityThunk *phandle)
{
    if (phandle && --phandle->refcount == 0)
        delete phandle;
}

void CSnapshotAuthorityThunk::NotifyAll(int32_t state)
{
    // A listener may destroy others (they unlink themselves) or attach new ones meanwhile;
    // taking from the head each time stays on the live list.
    while (CSnapshotAuthorityListener *plistener = m_plistenerFirst) {
        m_plistenerFirst = plistener->m_plistenerNext;
        plistener->m_plistenerNext = nullptr;
        plistener->OnAuthorityResult(state);
    }
}

void CSnapshotAuthorityThunk::SetState(int32_t state)
{
    if (state == m_state)
        return;
    m_state = state;
    AddRef(this);
    NotifyAll(state);
    Release(this);
}

CSnapshotAuthorityWait::CSnapshotAuthorityWait(CSnapshotAuthorityThunk *phandle)
{
    m_listener.m_pwait = this;
    CSnapshotAuthorityListener::Attach(phandle, &m_listener);
}

bool CSnapshotAuthorityWait::FPoll()
{
    return m_listener.HandleState() != kstateAuthorityPending || !m_listener.m_phandle;
}

void CSnapshotAuthorityWait::SListener::OnAuthorityResult(int32_t)
{
    if (m_pwait->m_aryidWaiting.C() == 0)
        return;
    CBasic *pbasicHandle = m_phandle;
    m_pwait->SetResult(&pbasicHandle, kVarkObject);
    m_pwait->Complete(kSpliceOutcomeRunNow);
}
