#include "ne/script/splicethread.h"

#include "ne/core/hashmap.h"
#include "ne/core/heap.h"
#include "ne/core/slotheap.h"
#include "ne/script/basic.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/slotheaps.h"
#include "ne/script/spliceenv.h"

#include <cstring>
#include <new>

static_assert(sizeof(CSpliceThread) <= 288, "the script thread heap's slot size");
static_assert(sizeof(SSpliceCallRecord) <= 64, "the \"SSpliceCallRecord\" heap's slot size");
static_assert(sizeof(CSpliceObjectCtx) <= 48, "the \"CSpliceObjectCtx\" heap's slot size");

namespace {

// Main thread: the id counter, the id table and the executing stack.
int32_t s_idNext = 0;
CHashMap s_mapThreadById;
CSpliceThread *s_apthreadExec[kcSpliceExecMax];
int32_t s_cExec = 0;

uint32_t HashOfId(int32_t id)
{
    return uint32_t(id);
}

void RetainObject(CBasic *pobj)
{
    if (pobj)
        ++pobj->refcount;
}

void ReleaseObject(CBasic *pobj)
{
    if (pobj && --pobj->refcount == 0)
        DeleteVirtualObject(pobj);
}

uintptr_t WatcherEntry(CSpliceObjectCtx *pctx)
{
    return reinterpret_cast<uintptr_t>(static_cast<IPtrSetWatcher *>(pctx)) | CPtrSet::kgrfWatcher;
}

void FreeObjectCtx(CSpliceObjectCtx *pctx)
{
    if (pctx->m_pobj)
        pctx->m_pobj->referrers.Remove(reinterpret_cast<void *>(WatcherEntry(pctx)));
    pctx->~CSpliceObjectCtx();
    g_slotheapSpliceObjectCtx.Free(pctx);
}

CSpliceObjectCtx *PObjectCtxNew(CSpliceThread *pthread, CBasic *pobj)
{
    void *pv = g_slotheapSpliceObjectCtx.PvAlloc();
    if (!pv)
        FatalOutOfMemory(sizeof(CSpliceObjectCtx), "CSpliceObjectCtx");
    CSpliceObjectCtx *pctx = new (pv) CSpliceObjectCtx;
    pctx->m_pthread = pthread;
    pctx->m_pobj = pobj;
    if (pobj)
        pobj->referrers.Add(reinterpret_cast<void *>(WatcherEntry(pctx)));
    return pctx;
}

void ReleaseValueStack(SSpliceValueStack *pstack)
{
    pstack->releaseList.Destroy();
    CBinnedSlotHeaps::Free(pstack->cbCapacity, pstack->pbBase);
    pstack->pbBase = pstack->pbFrameBase = pstack->pbTop = pstack->pbFrameEnd = nullptr;
    pstack->releaseList.SetBase(nullptr);
    pstack->cbCapacity = 0;
}

} // namespace

void CSpliceObjectCtx::OnTargetGone(void *)
{
    CSpliceThread *pthread = m_pthread;
    pthread->AddRef();
    // A thread that dies frees its contexts, this one among them (each leaves its object's
    // set as it goes), so nothing of this context may be touched past the abort.
    pthread->Abort();
    if (pthread->m_runState != kSpliceRunDead) {
        while (pthread->m_pctxNewest)
            pthread->ObjectCtxRemoveNewest();
    }
    pthread->Release();
}

CSpliceThread::CSpliceThread()
{
    m_id = s_idNext++;
    s_mapThreadById.Insert(HashOfId(m_id), uint64_t(uint32_t(m_id)), uint64_t(uintptr_t(this)));
}

CSpliceThread *PSpliceThreadNew()
{
    void *pv = g_slotheapSpliceThread.PvAlloc();
    return pv ? new (pv) CSpliceThread : nullptr;
}

CSpliceThread *PSpliceThreadFromId(int32_t id)
{
    const uint64_t *pn = s_mapThreadById.PFind(HashOfId(id), uint64_t(uint32_t(id)));
    return pn ? reinterpret_cast<CSpliceThread *>(uintptr_t(*pn)) : nullptr;
}

bool FSpliceThreadIdLive(int32_t id)
{
    if (id == -1)
        return false;
    const CSpliceThread *pthread = PSpliceThreadFromId(id);
    return pthread && pthread->m_runState != kSpliceRunDead;
}

int CSpliceThreadLive()
{
    return g_slotheapSpliceThread.m_cSlotUsed;
}

CSpliceThread *PSpliceThreadCurrent()
{
    return s_cExec > 0 ? s_apthreadExec[s_cExec - 1] : nullptr;
}

bool FSpliceExecPush(CSpliceThread *pthread)
{
    if (s_cExec == kcSpliceExecMax)
        return false;
    s_apthreadExec[s_cExec++] = pthread;
    return true;
}

void SpliceExecPop()
{
    --s_cExec;
}

void MarkSpliceThreadRoots()
{
    for (int iBucket = 0; iBucket < s_mapThreadById.m_cBucket; ++iBucket) {
        for (CHashMap::SNode *pnode = s_mapThreadById.m_apBucket[iBucket]; pnode; pnode = pnode->pNext) {
            const CSpliceThread *pthread = reinterpret_cast<const CSpliceThread *>(uintptr_t(pnode->value));
            MarkSpliceEnv(pthread->m_penv);
            MarkSpliceEnv(pthread->m_penvLimit);
            // What the value stack holds is as live as the thread.
            MarkSpliceValues(pthread->m_stack.releaseList);
            for (const SSpliceCallRecord *prec = pthread->m_precNewest; prec; prec = prec->pOlder) {
                MarkSpliceEnv(prec->penv);
                MarkSpliceEnv(prec->penvLimit);
            }
        }
    }
}

void CSpliceThread::Release()
{
    if (--m_cRef > 0)
        return;
    Teardown();
    this->~CSpliceThread();
    g_slotheapSpliceThread.Free(this);
}

void CSpliceThread::Teardown()
{
    ReleaseValueStack(&m_stack);
    s_mapThreadById.FRemove(HashOfId(m_id), uint64_t(uint32_t(m_id)));
    m_aryidChild.clear();
    m_aryidChild.shrink_to_fit();
    ClearCallRecordsAndContexts();
    ReleaseSpliceEnv(m_penvLimit);
    m_penvLimit = nullptr;
    ReleaseSpliceEnv(m_penv);
    m_penv = nullptr;
    SetSelf(nullptr);
}

void CSpliceThread::SetSelf(CBasic *pobj)
{
    RetainObject(pobj);
    ReleaseObject(m_pobjSelf);
    m_pobjSelf = pobj;
}

SSpliceCallRecord *CSpliceThread::PCallRecordPush()
{
    void *pv = g_slotheapSpliceCallRecord.PvAlloc();
    if (!pv)
        FatalOutOfMemory(sizeof(SSpliceCallRecord), "SSpliceCallRecord");
    SSpliceCallRecord *prec = static_cast<SSpliceCallRecord *>(pv);
    *prec = SSpliceCallRecord{};
    prec->ibTop = prec->ibFrameBase = prec->ibFrameEnd = -1;
    prec->pOlder = m_precNewest;
    if (m_precNewest)
        m_precNewest->pNewer = prec;
    else
        m_precOldest = prec;
    m_precNewest = prec;
    return prec;
}

void CSpliceThread::CallRecordUnlink(SSpliceCallRecord *prec)
{
    if (prec->pOlder)
        prec->pOlder->pNewer = prec->pNewer;
    else
        m_precOldest = prec->pNewer;
    if (prec->pNewer)
        prec->pNewer->pOlder = prec->pOlder;
    else
        m_precNewest = prec->pOlder;
}

void CSpliceThread::AddObjectCtx(CBasic *pobj)
{
    CSpliceObjectCtx *pctx = PObjectCtxNew(this, pobj);
    pctx->m_pNext = m_pctxOldest;
    if (m_pctxOldest)
        m_pctxOldest->m_pPrev = pctx;
    else
        m_pctxNewest = pctx;
    m_pctxOldest = pctx;
}

void CSpliceThread::ObjectCtxPushNewest(CBasic *pobj)
{
    CSpliceObjectCtx *pctx = PObjectCtxNew(this, pobj);
    pctx->m_pPrev = m_pctxNewest;
    if (m_pctxNewest)
        m_pctxNewest->m_pNext = pctx;
    else
        m_pctxOldest = pctx;
    m_pctxNewest = pctx;
}

void CSpliceThread::ObjectCtxRemoveNewest()
{
    CSpliceObjectCtx *pctx = m_pctxNewest;
    if (!pctx)
        return;
    m_pctxNewest = pctx->m_pPrev;
    if (m_pctxNewest)
        m_pctxNewest->m_pNext = nullptr;
    else
        m_pctxOldest = nullptr;
    FreeObjectCtx(pctx);
}

void CSpliceThread::ClearCallRecordsAndContexts()
{
    while (m_pctxNewest)
        ObjectCtxRemoveNewest();
    while (SSpliceCallRecord *prec = m_precNewest) {
        CallRecordUnlink(prec);
        ReleaseSpliceEnv(prec->penv);
        ReleaseSpliceEnv(prec->penvLimit);
        g_slotheapSpliceCallRecord.Free(prec);
    }
}

void CSpliceThread::DeliverResult(const void *pv, vark vk)
{
    if (!m_vkDelivery || !m_pvDelivery || !vk || vk != m_vkDelivery)
        return;
    if (FVarkIsRef(vk)) {
        ScriptValue::Retain(const_cast<void *>(pv), vk);
        ScriptValue::Release(m_pvDelivery, vk);
        std::memcpy(m_pvDelivery, pv, size_t(VarkSize(vk)));
        CValueReleaseList::MoveWeak(m_pvDelivery, const_cast<void *>(pv), vk);
    } else {
        std::memcpy(m_pvDelivery, pv, size_t(VarkSize(vk)));
    }
}

namespace {

// What abort, finish-abort and a new end mode do to each run state.
void EndFromRunState(CSpliceThread *pthread)
{
    switch (pthread->m_runState) {
    case kSpliceRunSuspended:
        pthread->SetWaitKind(kSpliceWaitNone);
        pthread->SetRunState(kSpliceRunEnding);
        pthread->SetRunState(kSpliceRunDead);
        break;
    case kSpliceRunNew:
        pthread->SetRunState(kSpliceRunEnding);
        pthread->SetRunState(kSpliceRunDead);
        break;
    case kSpliceRunRunning:
        pthread->SetRunState(kSpliceRunEnding);
        break;
    default:
        break;
    }
}

} // namespace

void CSpliceThread::Abort()
{
    if (m_runState >= kSpliceRunEnding || m_endMode == kSpliceEndAborted)
        return;
    AddRef();
    m_endMode = kSpliceEndAborted;
    m_fKeepRunning = m_waitKind == kSpliceWaitNone && m_fNested;
    EndFromRunState(this);
    Release();
}

void CSpliceThread::FinishAbort()
{
    if (m_endMode == kSpliceEndAbortFinished || m_runState == kSpliceRunDead)
        return;
    AddRef();
    m_endMode = kSpliceEndAbortFinished;
    m_fKeepRunning = 0;
    EndFromRunState(this);
    Release();
}

void CSpliceThread::SetEndMode(uint8_t mode)
{
    if (mode == m_endMode)
        return;
    AddRef();
    m_endMode = mode;
    m_fKeepRunning = m_waitKind == kSpliceWaitNone &&
                     (mode == kSpliceEndNone || (m_fNested && mode != kSpliceEndAbortFinished));
    if (m_runState != kSpliceRunEnding)
        EndFromRunState(this);
    Release();
}

void CSpliceThread::SetRunState(uint8_t state)
{
    if (state == m_runState || m_runState == kSpliceRunDead)
        return;
    AddRef();
    const uint8_t stateOld = m_runState;
    m_runState = state;
    if (stateOld == kSpliceRunSuspended)
        Release(); // the suspension's reference
    switch (state) {
    case kSpliceRunRunning:
        SpliceInterpret(this);
        if (m_runState == kSpliceRunEnding)
            SetRunState(kSpliceRunDead);
        else if (m_waitKind != kSpliceWaitNone)
            SetRunState(kSpliceRunSuspended);
        break;
    case kSpliceRunSuspended:
        AddRef();
        break;
    case kSpliceRunEnding: {
        if (m_endMode == kSpliceEndReturned && m_pvResult && m_vkResult && m_stack.pbFrameBase)
            std::memcpy(m_pvResult, m_stack.pbFrameBase, size_t(VarkSize(m_vkResult)));
        for (CSpliceEnv *penv = m_penv; penv && penv != m_penvLimit; penv = penv->m_pParent)
            UnwindSpliceEnv(this, penv);
        for (SSpliceCallRecord *prec = m_precNewest; prec; prec = prec->pOlder) {
            for (CSpliceEnv *penv = prec->penv; penv && penv != prec->penvLimit; penv = penv->m_pParent)
                UnwindSpliceEnv(this, penv);
        }
        std::vector<int32_t> aryid;
        aryid.swap(m_aryidChild);
        for (int32_t id : aryid) {
            if (CSpliceThread *pthreadChild = PSpliceThreadFromId(id))
                pthreadChild->Abort();
        }
        break;
    }
    case kSpliceRunDead:
        ClearCallRecordsAndContexts();
        m_tag = kTagNormal;
        m_pbInsn = nullptr;
        SetSelf(nullptr);
        ReleaseSpliceEnv(m_penv);
        m_penv = nullptr;
        ReleaseSpliceEnv(m_penvLimit);
        m_penvLimit = nullptr;
        ReleaseValueStack(&m_stack);
        break;
    default:
        break;
    }
    Release();
}
