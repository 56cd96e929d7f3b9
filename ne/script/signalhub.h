#pragma once

#include "ne/core/slotheap.h"
#include "ne/script/signallistener.h"

struct CSignalArgs;

// Engine signals are numbered 0 to 261.
constexpr int kcSignal = 262;

// A running walk over a subscription list: the cursor is the link field that holds the
// next record to visit (a forward link or the list's first word for forward walks, a
// backward link or the list's last word for backward ones). Unlinking a record moves
// every cursor that points into it.
struct SSignalGuard
{
    CSignalListener::SRef **ppCursor;
    SSignalGuard *pNext;
};

// Where signals meet their listeners: the heap of subscription records and, per signal
// number, the list of its subscriptions. Built empty before main, ahead of every listener
// that the static registration constructs. Main thread.
class CSignalHub
{
public:
    // The ends of one subscription list; both null while it is empty.
    struct SSignalList
    {
        CSignalListener::SRef *first;
        CSignalListener::SRef *last;
    };

    CSignalHub();
    CSignalHub(const CSignalHub &) = delete;
    CSignalHub &operator=(const CSignalHub &) = delete;

    // Takes pref out of its signal's list, moving every running walk past it.
    void UnlinkFromSignal(CSignalListener::SRef *pref);
    // Takes pref out of its listener's list; with fGuards, running walks over listener
    // lists move past it.
    void UnlinkFromListener(CSignalListener::SRef *pref, bool fGuards);

    // Guards are pushed at the head of their chain and popped in reverse order.
    static void PushGuard(SSignalGuard **ppchain, SSignalGuard *pguard)
    {
        pguard->pNext = *ppchain;
        *ppchain = pguard;
    }

    CSlotHeap m_slotheapRef; // "CSignalListener::SRef"
    SSignalList m_asiglist[kcSignal];
    // The four guard chains, innermost walk first.
    SSignalGuard *m_pguardSignalFwd = nullptr;
    SSignalGuard *m_pguardSignalBwd = nullptr;
    SSignalGuard *m_pguardListenerFwd = nullptr;
    SSignalGuard *m_pguardListenerBwd = nullptr;
};

static_assert(sizeof(CSignalHub::SSignalList) == 16, "each signal holds two 64-bit words");

extern CSignalHub g_signalhub;

// Hands the firing to telemetry, then calls OnSignal on every listener of the number,
// oldest subscription first. A listener subscribed during the dispatch is called from
// the next firing on; one removed before its turn is skipped; dispatches nest. A number
// outside the range is refused with a log line.
void FireSignal(CSignalHub *phub, int32_t signalNumber, CSignalArgs *pargs);
// FireSignal with an empty argument list, released afterwards.
void FireSignalNoArgs(CSignalHub *phub, int32_t signalNumber);
