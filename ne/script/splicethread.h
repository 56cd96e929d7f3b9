#pragma once

#include "ne/core/ptrset.h"
#include "ne/script/splicesignature.h"
#include "ne/script/splicetype.h"
#include "ne/script/valuereleaselist.h"

#include <cstdint>
#include <vector>

class CBasic;
class CSpliceEnv;
class CSpliceThread;
struct CLambda;

// What a call saves of its caller: restored on return. Pooled; main thread.
struct SSpliceCallRecord
{
    int64_t tagSaved;
    CSpliceEnv *penv;      // counted
    CSpliceEnv *penvLimit; // counted
    int32_t ibTop;         // offsets from the value stack's base
    int32_t ibFrameBase;
    int32_t ibFrameEnd;
    int32_t nUnused;
    const uint8_t *pbReturn; // null for a call begun from engine code
    SSpliceCallRecord *pOlder;
    SSpliceCallRecord *pNewer;
};

// Watches an object whose code a thread runs: the object's death aborts the thread.
class CSpliceObjectCtx final : public IPtrSetWatcher
{
public:
    void OnTargetGone(void *pvTarget) override;

    CSpliceThread *m_pthread = nullptr;
    CBasic *m_pobj = nullptr;
    CSpliceObjectCtx *m_pNext = nullptr; // toward the newest
    CSpliceObjectCtx *m_pPrev = nullptr;
};

// A thread's growable value stack: counted values in it are registered by offset.
struct SSpliceValueStack
{
    uint8_t *pbBase = nullptr;
    uint32_t cbCapacity = 0;
    uint8_t *pbFrameBase = nullptr;
    uint8_t *pbTop = nullptr;
    uint8_t *pbFrameEnd = nullptr;
    CValueReleaseList releaseList;
};

enum : uint8_t
{
    kSpliceRunNew = 0,
    kSpliceRunRunning = 1,
    kSpliceRunSuspended = 2,
    kSpliceRunEnding = 3,
    kSpliceRunDead = 4,
};

enum : uint8_t
{
    kSpliceWaitWaitable = 0,
    kSpliceWaitGameClockRuns = 1,
    kSpliceWaitClock2Runs = 2,
    kSpliceWaitNextTick = 3,
    kSpliceWaitGameTick = 4,
    kSpliceWaitClock2Tick = 5,
    kSpliceWaitClock3Tick = 6,
    kSpliceWaitCancelled = 7,
    kSpliceWaitWaitableGone = 8,
    kSpliceWaitHeld = 9,
    kSpliceWaitNone = 255,
};

enum : uint8_t
{
    kSpliceEndReturned = 0,
    kSpliceEndAborted = 1,
    kSpliceEndAbortFinished = 2,
    kSpliceEndNone = 255,
};

class CSpliceWaitable;

// One running or suspended call of compiled script code. Pooled and counted; engine code
// refers to a thread across frames only by its id. Main thread; no locks.
class CSpliceThread
{
public:
    static constexpr int64_t kTagNormal = -1;
    static constexpr int64_t kTagDeferred = 11048406524574650; // while a deferred block runs

    CSpliceThread();

    void AddRef() { ++m_cRef; }
    // At 0 the thread is torn down and returns to its pool.
    void Release();
    void Teardown();
    void SetSelf(CBasic *pobj);
    void Abort();
    void FinishAbort();
    void SetEndMode(uint8_t mode);
    void SetRunState(uint8_t state);
    void AddChildId(int32_t id) { m_aryidChild.push_back(id); }
    void AddObjectCtx(CBasic *pobj);
    bool FHasDeliverySlot() const { return m_vkDelivery != 0; }
    void DeliverResult(const void *pv, vark vk);

    // Waits: the kind's value answers the run state, or 0 when it changed it.
    uint8_t SetWaitKind(uint8_t kind, CSpliceWaitable *pwaitable = nullptr);
    void Resume() { SetWaitKind(kSpliceWaitNone); }
    void WaitOn(CSpliceWaitable *pwaitable) { SetWaitKind(kSpliceWaitWaitable, pwaitable); }
    void WaitGameClockRuns() { SetWaitKind(kSpliceWaitGameClockRuns); }
    void WaitClock2Runs() { SetWaitKind(kSpliceWaitClock2Runs); }
    void WaitNextTick() { SetWaitKind(kSpliceWaitNextTick); }
    void Cancel();
    void DetachFromWaitable() { SetWaitKind(kSpliceWaitWaitableGone); }
    void WaitNextFrame();
    void WaitClock2Tick();
    void WaitClock3Tick();

    // Calls: see the call opcodes. Start mode 0 holds the call until resumed, 1 starts it
    // when the game clock next runs, 2 and 3 run it now; any other returns the code address.
    const uint8_t *BeginCall(const CLambda &lam, splicetype typeResult, const SSpliceSignature *psig,
                             const void *const *apvArg, void *pvResult, int startMode);
    // The Proc variable named hash in penv's chain; a missing one aborts the thread.
    void CallByHash(uint64_t hash, CSpliceEnv *penv, splicetype typeResult, const SSpliceSignature *psig,
                    const void *const *apvArg, void *pvResult, int startMode);

    // Call records and object contexts.
    SSpliceCallRecord *PCallRecordPush();
    void CallRecordUnlink(SSpliceCallRecord *prec);
    void ObjectCtxPushNewest(CBasic *pobj);
    void ObjectCtxRemoveNewest();
    void ClearCallRecordsAndContexts();

    int32_t m_cRef = 0;
    CBasic *m_pobjSelf = nullptr; // holds one reference
    const uint8_t *m_pbInsn = nullptr;
    SSpliceValueStack m_stack;
    int64_t m_tag = kTagNormal;
    CSpliceEnv *m_penv = nullptr;      // counted
    CSpliceEnv *m_penvLimit = nullptr; // counted
    SSpliceCallRecord *m_precNewest = nullptr;
    SSpliceCallRecord *m_precOldest = nullptr;
    CSpliceObjectCtx *m_pctxNewest = nullptr;
    CSpliceObjectCtx *m_pctxOldest = nullptr;
    std::vector<int32_t> m_aryidChild;
    uint8_t m_runState = kSpliceRunNew;
    uint8_t m_waitKind = kSpliceWaitNone;
    uint8_t m_endMode = kSpliceEndNone;
    uint8_t m_fKeepRunning = 1;
    uint8_t m_fNested = 0;
    CSpliceWaitable *m_pwaitable = nullptr;
    int32_t m_tickWake = -14400;
    int32_t m_id = -1;
    void *m_pvResult = nullptr;
    vark m_vkResult = 0;
    void *m_pvDelivery = nullptr;
    vark m_vkDelivery = 0;
    CSpliceThread *m_pNextSuspended = nullptr;
    CSpliceThread *m_pPrevSuspended = nullptr;
    uint32_t m_cResumeTick = 0; // resumptions in the current resume tick
    uint32_t m_nResumeTick = 0; // which tick m_cResumeTick counts
};

// A new thread (count 0) with the next id, or null when the pool cannot grow.
CSpliceThread *PSpliceThreadNew();
CSpliceThread *PSpliceThreadFromId(int32_t id);
bool FSpliceThreadIdLive(int32_t id);
// The innermost executing thread, or null.
CSpliceThread *PSpliceThreadCurrent();
// Live thread records (for checks).
int CSpliceThreadLive();

// Marks the environments of every thread and of its call records.
void MarkSpliceThreadRoots();
// MarkSpliceThreadRoots and the interpreter's environment stack.
void MarkSpliceRoots();

// Runs the thread's code until it waits or ends.
void SpliceInterpret(CSpliceThread *pthread);
// Runs one deferred block nested inside the thread.
void RunSpliceDeferred(CSpliceThread *pthread, const CLambda &lam);
// Runs the environment's deferred blocks, then aborts its child threads.
void UnwindSpliceEnv(CSpliceThread *pthread, CSpliceEnv *penv);

// The executing stack: SpliceInterpret pushes its thread (false, refusing the run, when the
// stack is full) and pops it when it returns.
constexpr int kcSpliceExecMax = 16;
bool FSpliceExecPush(CSpliceThread *pthread);
void SpliceExecPop();

// Per frame, after the world's timers fire: resumes the suspended script threads whose wait
// is over. Main thread.
void ResumeSpliceThreadsTick();
