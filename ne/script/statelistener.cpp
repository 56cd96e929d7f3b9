#include "ne/script/statelistener.h"

#include "ne/core/frameclock.h"

CStateListener::CStateListener() : m_tick(TICK_NEVER) {}

void CStateListener::OnSignal(int32_t signalNumber, CSignalArgs *pargs)
{
    (void)signalNumber;
    (void)pargs;
}
