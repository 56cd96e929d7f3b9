#pragma once

#include "ne/core/slotheap.h"
#include "ne/script/signallistener.h"

// Engine signals are numbered 0 to 261.
constexpr int kcSignal = 262;

// Where signals meet their listeners: the heap of subscription records and, per signal
// number, the list of its subscriptions. Built empty before main, ahead of every listener
// that the static registration constructs. Main thread.
class CSignalHub
{
public:
    // The ends of one signal's subscription list; both null while nobody listens.
    struct SSignalList
    {
        CSignalListener::SRef *first;
        CSignalListener::SRef *last;
    };

    CSignalHub();
    CSignalHub(const CSignalHub &) = delete;
    CSignalHub &operator=(const CSignalHub &) = delete;

    CSlotHeap m_slotheapRef; // "CSignalListener::SRef"
    SSignalList m_asiglist[kcSignal];
};

static_assert(sizeof(CSignalHub::SSignalList) == 16, "each signal holds two 64-bit words");

extern CSignalHub g_signalhub;
