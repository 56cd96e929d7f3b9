#pragma once

#include "ne/script/signallistener.h"

#include <cstdint>

// A subsystem's global signal listener in its first form: built before main with its time
// stamp unset, its id -1 and its count 0, subscribed to nothing; it reacts to no signal until
// its owner gives it one. Main thread.
class CStateListener : public CSignalListener
{
public:
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override;

    int32_t m_tick; // TICK_NEVER until stamped
    int32_t m_id = -1;
    int32_t m_c = 0;

    CStateListener();
};
