#pragma once

#include "ne/core/ptrset.h"

#include <cstdint>

class CWorldManager;

struct SWorldTimer;

constexpr uint32_t kLiveTagWorldTimer = 0xBEDFAD96;

// The base teardown: clears the live tag and the weak references. It does not unlink; it runs
// from the final release.
void DestroyWorldTimer(SWorldTimer *ptimer);

// A one-shot timed callback on a tick clock of the frame clock: clock kind 0 and 3 the game
// clock, 1 and 2 the frame clock's second and third tick clocks. Counted: the list that holds
// a pending timer owns one reference, and a firing pass holds another around Fire. The lists
// belong to the world object; main thread only. Every walk over them registers a cursor, so a
// Fire may cancel or add any timer.
struct SWorldTimer
{
    struct SList
    {
        SWorldTimer *pHead;
        SWorldTimer *pTail;
    };

    SWorldTimer() = default;
    SWorldTimer(const SWorldTimer &) = delete;
    SWorldTimer &operator=(const SWorldTimer &) = delete;
    // Runs from the final release, after the timer has left its list.
    virtual ~SWorldTimer() { DestroyWorldTimer(this); }
    // The derived class's action; called after the timer was unlinked.
    virtual void Fire() = 0;

    void AddRef() { ++cRef; }
    // At 0 the live tag is cleared and the timer deleted.
    void Release();

    int32_t cRef = 0;
    uint32_t liveTag = 0;
    CPtrSet referrers;            // weak references to the timer; nulled at cancel and destruction
    int32_t tickDue = 0;          // ticks of its clock, 1440 per second
    int32_t seq = 0;              // creation order; -1 once cancelled
    bool fCreatingPass = false;   // a pass fires it only when it was made before the pass began
    SWorldTimer *pNext = nullptr;
    SWorldTimer *pPrev = nullptr;
    SList *plist = nullptr; // the list holding the timer, null in none
};

// Schedules the timer: on its clock's list when the due tick lies ahead, else on the open
// due-timer scope's list or the world's due-now list. The count ends at 1, the list's
// reference. A clock kind outside 0..3 is a caller's fault: the timer never fires but waits in
// the world's unscheduled list, so that its cancel or the unload frees it.
void InitWorldTimer(SWorldTimer *ptimer, int32_t tickDue, int32_t clk);
// Unlinks a pending timer, clears its weak references and drops the list's reference; nothing
// for a timer in no list.
void CancelWorldTimer(SWorldTimer *ptimer);
// Earlier due tick first (compared in seconds); equal ticks by creation order.
int CompareWorldTimers(const SWorldTimer *pa, const SWorldTimer *pb);
// Inserts before the first timer that compares after it, else at the tail.
void InsertWorldTimerSorted(SWorldTimer::SList *plist, SWorldTimer *ptimer,
                            int (*pfnCompare)(const SWorldTimer *, const SWorldTimer *));

// One firing pass over the due-now list and the three clock lists. Main thread; called at
// fixed points of the frame and of every world update.
void FireDueWorldTimers(CWorldManager *pworld);

// The sequence number the next timer gets.
int32_t SeqNextWorldTimer();

// Collects the timers created already due while a large change runs, so that the change's own
// code fires them. Only one scope is active at a time: a scope opened inside an active one
// stays inactive. A stack record; main thread.
struct SDueTimerScope
{
    SDueTimerScope() = default;
    SDueTimerScope(const SDueTimerScope &) = delete;
    SDueTimerScope &operator=(const SDueTimerScope &) = delete;
    ~SDueTimerScope() { Pop(); }

    void Push();
    // Fires the collected timers as the world fires its due-now list.
    void FireAll();
    // Hands what is left to the outer scope, or to the world's due-now list.
    void Pop();

    SWorldTimer::SList list = {nullptr, nullptr};
    SDueTimerScope *pNext = nullptr; // the outer scope
    int32_t cActive = 0;             // 0 or 1
};
