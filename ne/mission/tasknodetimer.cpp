#include "ne/mission/tasknodetimer.h"

#include "ne/core/frameclock.h"

STaskNodeTimer *PNodeTimerNew(int16_t inode)
{
    return new STaskNodeTimer{g_frameclock.m_aclk[CLOCKK_Game].m_tick, inode};
}

void NodeTimerFree(STaskNodeTimer *ptimer)
{
    delete ptimer;
}
