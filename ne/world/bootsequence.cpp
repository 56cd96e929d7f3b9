#include "ne/world/bootsequence.h"

#include "ne/core/frameclock.h"

namespace {

constexpr int32_t kPriorityBootSequence = 1;

const char *const kapszBootState[] = {
    "Pending",      "Start",           "BeginSound", "SplashMovie", "WaitAllSound",
    "WaitTrophies", "WaitKickStarter", "Finalize",   "Done",
};

} // namespace

CBootSequence::CBootSequence() : m_tickState(TICK_NEVER)
{
    m_priority = kPriorityBootSequence;
    m_bCallback = 1;
}

bool CBootSequence::Update()
{
    // The splash movie, the sound packages, the platform services it waits for and the warp
    // it ends with are not built yet: with nothing to show or load the sequence is done.
    EnterState(BOOTSTATE_Done);
    return m_state != BOOTSTATE_Done;
}

const char *CBootSequence::GetStateName() const
{
    if (m_state < 0)
        return "<unknown>";
    if (m_state >= BOOTSTATE_Max)
        return "<toobig>";
    if (m_state >= int32_t(sizeof(kapszBootState) / sizeof(kapszBootState[0])))
        return "<unknown>";
    return kapszBootState[m_state];
}

void CBootSequence::EnterState(int32_t state)
{
    if (state == m_state)
        return;
    m_state = state;
    m_tickState = g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
}
