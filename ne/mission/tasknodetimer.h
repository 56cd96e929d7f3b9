#pragma once

#include <cstdint>

// A node's deferred refresh (objective messages or map marker), started when the node's flags
// first ask for it; the refresh itself runs with the node timers of the task subscriptions.
struct STaskNodeTimer
{
    int32_t m_tickStart; // game time
    int16_t m_inode;
};

STaskNodeTimer *PNodeTimerNew(int16_t inode);
void NodeTimerFree(STaskNodeTimer *ptimer);
