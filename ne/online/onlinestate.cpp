#include "ne/online/onlinestate.h"

#include "ne/core/frameclock.h"
#include "ne/script/statelistener.h"

namespace {

constexpr uint64_t kidResetId0 = 0xff2d0427e5763632;
constexpr uint64_t kidResetId1 = 0xb6d2d6077f617457;

SWqOnlineState WqOnlineStateInitial()
{
    SWqOnlineState state;
    state.AddStamp(0, -1, TICK_NEVER);
    state.AddStamp(1, -1, TICK_NEVER);
    return state;
}

} // namespace

SWqOnlineState g_wqOnlineState = WqOnlineStateInitial();

bool SWqOnlineState::FIsActive() const
{
    if (m_fStop)
        return false;
    return m_state == 1 || m_state == 2 || m_state == 8;
}

bool SWqOnlineState::FIsValid() const
{
    return m_state != -1;
}

void SWqOnlineState::Reset()
{
    for (uint64_t &id : m_aid)
        id = ~uint64_t(0);
    m_id0 = kidResetId0;
    m_id1 = kidResetId1;
    m_idx0 = 0;
    m_idx1 = 0;
    m_idx2 = -1;
}

void SWqOnlineState::AddStamp(int32_t kind, int32_t id, int32_t tick)
{
    if (m_cStamp < s_cStampMax)
        m_astamp[m_cStamp++] = {kind, id, tick};
}

CStateListener g_listenerOnline;
