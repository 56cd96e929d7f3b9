#include "ne/online/netstate.h"

CNetworkState *PNetworkState()
{
    static CNetworkState s_netstate;
    return &s_netstate;
}

void StartWinsock()
{
    PNetworkState()->StartWinsock();
}

void CNetworkState::StartWinsock()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_state != kNetStateNotStarted)
        return;
    // POSIX sockets need no library start: the start always succeeds.
    SetStateLocked(kNetStateUp);
}

void CNetworkState::SetState(int state)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SetStateLocked(state);
}

void CCallbackList16::SetStateLocked(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    for (int i = 0; i < m_cListener; ++i)
        m_alistener[i].pfn(state == kNetStateUp, m_alistener[i].pvContext);
}

void CNetworkState::SetSocketsEnabled(bool fEnabled)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_fSocketsEnabled = fEnabled;
}

bool CCallbackList16::Add(PfnNetworkStateChanged pfn, void *pvContext)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_cListener >= s_cListenerMax)
        return false;
    m_alistener[m_cListener++] = {pfn, pvContext};
    if (m_state != kNetStateNotStarted)
        pfn(m_state == kNetStateUp, pvContext);
    return true;
}

int CNetworkState::State() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_state;
}

bool CNetworkState::FSocketsEnabled() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_fSocketsEnabled;
}
