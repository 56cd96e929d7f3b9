#pragma once

#include "ne/core/ary.h"
#include "ne/core/ptrset.h"
#include "ne/object/objectswap.h"
#include "ne/script/signallistener.h"
#include "ne/script/splicetype.h"
#include "ne/script/variant.h"
#include "ne/world/worldtimer.h"

#include <cstdint>
#include <vector>

class CBasic;
struct CSignalArgs;
class CSound;
class CSpliceThread;
class CTask;

// Outcomes of a completion: what each waiting thread does next.
enum : int32_t
{
    kSpliceOutcomeRunNow = 0,
    kSpliceOutcomeGameClockRuns = 1,
    kSpliceOutcomeClock2Runs = 2,
    kSpliceOutcomeNextTick = 3,
};

// A native object script threads wait on until engine code or a poll completes it. It keeps the
// ids of its waiting threads (a suspended thread holds its own reference) and a result handed
// to each. Main thread; no locks. Every list walk tolerates removals.
class CSpliceWaitable
{
public:
    CSpliceWaitable() = default;
    CSpliceWaitable(const CSpliceWaitable &) = delete;
    CSpliceWaitable &operator=(const CSpliceWaitable &) = delete;
    // The base teardown: detaches every thread still waiting, releases the result.
    virtual ~CSpliceWaitable();

    // Makes the thread (null: none executes) wait on this waitable.
    virtual bool WaitOn(CSpliceThread *pthread);
    // True when the condition is met; never in the plain kind.
    virtual bool FPoll() { return false; }
    // The waiting list became empty through a removal.
    virtual void OnLastWaiterLeft() {}
    // The end of every completion; its answer is the completion's.
    virtual int32_t OnCompleted() { return 0; }

    // Kept by the thread's wait: the id list only.
    void AddWaiter(CSpliceThread *pthread);
    void RemoveWaiter(CSpliceThread *pthread);
    // Copies the value (VarkSize bytes) and retains it when counted; the old one is released.
    void SetResult(const void *pv, vark vk);
    void ClearResult();
    // Resumes every waiter with the outcome, handing it the result, then releases the result.
    // The waitable may be gone when this returns (OnCompleted may drop the last reference).
    int32_t Complete(int32_t outcome);

    CAry<int32_t> m_aryidWaiting{MEMK_Splice};
    alignas(8) uint8_t m_abResult[16] = {};
    vark m_vkResult = 0;
    uint8_t m_fCompleting = 0;
};

// Calls WaitOn with the innermost executing thread (null when none), holding a reference on it.
bool RunWithCurrentSpliceThread(CSpliceWaitable *pwaitable);
// FPoll first: true when already done; else RunWithCurrentSpliceThread.
bool RunWithCurrentSpliceThreadIf(CSpliceWaitable *pwaitable);

constexpr uint32_t kLiveTagWaitable = 0xBEDFAD96;

// Clock kinds of the polled waitables: the clock that must run for the poll to happen.
enum : int32_t
{
    kSpliceWaitClockGame = 0,
    kSpliceWaitClock1 = 1,
    kSpliceWaitClock2 = 2,
};

// The polled kinds: counted, and kept on the global polled list (which holds one reference)
// while they may complete. They leave it when they complete or their last waiter leaves.
class CSpliceWaitableListed : public CSpliceWaitable
{
public:
    // Linked at the tail of the polled list with the list's reference.
    explicit CSpliceWaitableListed(int32_t clk);
    ~CSpliceWaitableListed() override;

    bool WaitOn(CSpliceThread *pthread) override;
    void OnLastWaiterLeft() override { Unlist(); }
    int32_t OnCompleted() override
    {
        Unlist();
        return 0;
    }

    void AddRef() { ++m_cRef; }
    void Release();
    void Unlist();

    int32_t m_cRef = 0;
    uint32_t m_liveTag = kLiveTagWaitable;
    CPtrSet m_referrers;
    int32_t m_clk;
    bool m_fListed = false;
    CSpliceWaitableListed *m_pNext = nullptr;
    CSpliceWaitableListed *m_pPrev = nullptr;
};

// Done when the watched task is gone or has ended (state 4 or 5).
class CSpliceWaitableWeak : public CSpliceWaitableListed
{
public:
    explicit CSpliceWaitableWeak(CTask *ptask);
    ~CSpliceWaitableWeak() override;
    bool FPoll() override;

    CTask *m_ptask = nullptr; // weak: registered in the task's back-pointer set
};

// Done when the conversation system's watched field is -1.
class CSpliceWaitableFlag : public CSpliceWaitableListed
{
public:
    CSpliceWaitableFlag() : CSpliceWaitableListed(kSpliceWaitClock2) {}
    bool FPoll() override;
};

// Done when the sound ends or, for a position of 0 or more, reaches it (seconds).
class CSpliceWaitableObject : public CSpliceWaitableListed
{
public:
    CSpliceWaitableObject(CSound *psound, float secPosition);
    ~CSpliceWaitableObject() override;
    bool FPoll() override;

    CSound *m_psound = nullptr; // counted
    float m_secPosition;        // negative: until the end
};

// Done when none (mode 0) or not all (mode 1) of the threads is live; can abort the others.
class CSpliceWaitableMulti : public CSpliceWaitableListed
{
public:
    static constexpr uint8_t kmodeAllEnded = 0;
    static constexpr uint8_t kmodeAnyEnded = 1;

    CSpliceWaitableMulti(const int32_t *aid, int32_t cid, uint8_t mode, bool fAbortOthers);
    bool FPoll() override;
    int32_t OnCompleted() override;

    CAry<int32_t> m_aryid{MEMK_Splice};
    uint8_t m_mode;
    uint8_t m_fAbortOthers;
};

// A world timer that completes its waitable when it fires. Counted by the timer: its list's
// reference, and its creator's.
class CSpliceWaitableTimer final : public SWorldTimer, public CSpliceWaitable
{
public:
    // clk: 0 and 3 the game clock, 1 and 2 the frame clock's second and third tick clocks.
    CSpliceWaitableTimer(void *pvData, int32_t tickDue, int32_t clk);
    ~CSpliceWaitableTimer() override = default;

    void Fire() override { Complete(m_outcome); }
    void OnLastWaiterLeft() override { CancelWorldTimer(this); }

    void *m_pvData; // the waiting thread's self object
    int32_t m_outcome;
};

// Result types with a meaning of their own: the number of the signal that fired, and a wrapper
// of the whole argument list.
constexpr splicetype kSpliceResultSignalNumber = 4250;
constexpr splicetype kSpliceResultSignalArgs = 8811;
constexpr int32_t kcSignalAwaitedMax = 16;

// Completes, once per subscription, when one of its numbered engine signals fires with
// arguments that pass its filters, handing the waiters one argument (or the number, or the
// list's wrapper) as the result. Counted: its creator's reference and the subscription's.
class CSpliceWaitableSignal final : public CSpliceWaitable, public CSignalListener, public CObjectSwapListener
{
public:
    CSpliceWaitableSignal() = default;
    ~CSpliceWaitableSignal() override;

    // Subscribes to the awaited signals when valid, with a reference of its own.
    bool WaitOn(CSpliceThread *pthread) override;
    void OnLastWaiterLeft() override;
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override;
    // A filter object replaced by another instance is followed.
    void OnObjectSwap(CBasic *pobjOld, CBasic *pobjNew) override;

    void AddRef() { ++m_cRef; }
    void Release();

    // At most 16 numbers: a request past that clears valid and adds none.
    void AddSignal(int32_t signalNumber) { AddSignals(1, &signalNumber); }
    void AddSignals(int32_t c, const int32_t *asignal);
    // The argument (or, for the special types, the number or the wrapper) the waiters get;
    // an argument that no awaited signal carries with a fitting type clears valid.
    void MapSignalArg(splicetype type, int32_t iArg);
    // Only firings whose argument iArg is one of the objects (or an object a filter reference
    // points at) count; the argument must be of a class type in every awaited signal.
    void BindSignalArgs(const CBasic *const *apobj, int32_t cobj, int32_t iArg);
    // Only firings whose argument iArg equals one of the values count.
    void BindSignalValues(const CVariant *avar, int32_t cvar, int32_t iArg);
    // For "Message": the payload of argument 1 must equal it (-1: any).
    void SetUserData(int64_t n) { m_nUser = n; }
    // Stores the mapped argument of the firing as the result.
    void TakeSignalResult(int32_t signalNumber, CSignalArgs *pargs);

    int32_t m_cRef = 0;
    uint32_t m_liveTag = kLiveTagWaitable;
    CPtrSet m_referrers;
    int32_t m_asignal[kcSignalAwaitedMax] = {};
    int32_t m_csignal = 0;
    std::vector<CBasic *> m_apobjFilter; // weak: each entry registered in its object's set
    std::vector<CVariant> m_avarFilter;
    int64_t m_nUser = -1;
    splicetype m_typeResult = -1;
    uint8_t m_iArgFilter = 0;
    uint8_t m_iArgResult = 255;
    uint8_t m_fValid = 1;
    uint8_t m_fSubscribed = 0;
};

// Per frame, just before the script threads resume: completes every polled waitable whose
// clock runs and whose condition holds. Main thread.
void PollSpliceWaitablesTick();
// Waitables on the polled list (for checks).
int CSpliceWaitablesListed();
