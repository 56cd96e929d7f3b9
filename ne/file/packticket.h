#pragma once

#include "ne/script/basic.h"

#include <cstdint>

class CPack;
class CPackSet;
class CPackTicket;

// Updates a ticket's deadline (file-system clock, microseconds) and I/O priority.
using PfnPackTicketDeadline = void (*)(CPackTicket *pticket, int64_t usNow, void *pvUser,
                                       int64_t *pusDeadline, int32_t *ppriority);
// Called once when the ticket completes.
using PfnPackTicketDone = void (*)(CPackTicket *pticket, void *pvUser);

// A counted request that one pack reach one public state by a deadline; the only way a
// pack changes state. The pack set lists it (one reference) until it completes. Main
// thread.
class CPackTicket : public CBasic
{
public:
    enum : int32_t
    {
        kResultPending = -1,
        kResultReached = 0,
        kResultAbandoned = 1,
    };

    // Stores the completion callback; on a ticket that already has its result the
    // callback runs at once (ticket held) and is not kept.
    void SetCallback(PfnPackTicketDone pfn, void *pvUser);
    // Steers the ticket to another state: false once it has a result or is abandoned, and
    // false for any state but 0 while it is its pack's active ticket and the pack failed.
    bool FRetarget(int32_t state);
    // The deadline and priority, refreshed by the deadline callback when there is one.
    void QueryDeadline(int64_t usNow, int64_t *pusDeadline, int32_t *ppriority);
    // Makes the ticket its pack's active one when the pack is stable, steps the pack, and
    // completes the ticket once the pack reached the target (or steers an abandoned
    // ticket's pack back to a stable state and then fails it).
    void Step(CPackSet *pset);
    // Gives the ticket its result, unlists it and calls its completion callback once.
    void Complete(CPackSet *pset, int32_t result);
    ~CPackTicket() override;

    int32_t m_index = -1;     // the slot in the set's ticket array; -1 when not listed
    CPack *m_ppack = nullptr; // counted
    PfnPackTicketDeadline m_pfnDeadline = nullptr;
    void *m_pvDeadlineUser = nullptr;
    PfnPackTicketDone m_pfnDone = nullptr;
    void *m_pvDoneUser = nullptr;
    int64_t m_usDeadline = -1; // -1 while the deadline callback supplies it
    int32_t m_priority = 5;
    int32_t m_stateRequested = 0;      // the public state the pack steers towards
    int32_t m_stateTarget = 0;         // the public state at which the ticket completes
    int32_t m_result = kResultPending; // or the pack's error code 3 to 8
    uint8_t m_fAbandon = 0;
};

// A listed ticket with a fixed deadline and priority (a new reference); created abandoned
// while the set's abandon flag is on and the requested state is not 0.
CPackTicket *PPackTicketNew(CPackSet *pset, CPack *ppack, int32_t stateRequested, int64_t usDeadline,
                            int32_t priority);
// The same with a deadline callback (deadline -1, priority 5).
CPackTicket *PPackTicketNewFor(CPackSet *pset, CPack *ppack, int32_t stateRequested,
                               PfnPackTicketDeadline pfn, void *pvUser);
// Drops a ticket reference held in *ppticket and empties it.
void ReleasePackTicket(CPackTicket **ppticket);
