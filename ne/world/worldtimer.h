#pragma once

#include <cstdint>

class CWorldManager;

struct SWorldTimer;

constexpr uint32_t kLiveTagWorldTimer = 0xBEDFAD96;

// The base teardown: clears the live tag. It does not unlink; it runs from the final release.
void DestroyWorldTimer(SWorldTimer *ptimer);

// A one-shot timed callback on a tick clock of the frame clock: clock kind 0 and 3 the game
// clock, 1 and 2 the frame clock's second and third tick clocks. Counted: the list that holds
// a pending timer owns one reference, and a firing pass holds another around Fire. Main
// thread; the lists tolerate timers being cancelled or added by a Fire.
struct SWorldTimer
{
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

    struct SList
    {
        SWorldTimer *pHead;
        SWorldTimer *pTail;
    };

    int32_t cRef = 0;
    uint32_t liveTag = 0;
    int32_t tickDue = 0;
    int32_t seq = 0; // -1 once cancelled
    SWorldTimer *pNext = nullptr;
    SWorldTimer *pPrev = nullptr;
    SList *plist = nullptr; // the list holding the timer, null in none
};

// Schedules the timer: on its clock's list when the due tick lies ahead, else on the due-now
// list. The count ends at 1, the list's reference. A clock kind outside 0..3 schedules nothing.
void InitWorldTimer(SWorldTimer *ptimer, int32_t tickDue, int32_t clk);
// Unlinks a pending timer and drops the list's reference; nothing for a timer in no list.
void CancelWorldTimer(SWorldTimer *ptimer);

// One firing pass over the timer lists: fires every timer that is due. Main thread; called at
// fixed points of the frame and of every world update.
void FireDueWorldTimers(CWorldManager *pworld);
