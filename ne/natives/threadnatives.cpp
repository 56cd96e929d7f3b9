// Script thread control: starting threads on a Proc, the current thread's id, completion
// tests and aborts by id.

#include "ne/natives/nativebodies.h"
#include "ne/object/lo.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicethread.h"

namespace {

// Starts proc on a new thread whose self object is the object of proc's environment;
// answers the new thread (retained) or null when the pool cannot grow.
CSpliceThread *PThreadStarted(const CLambda &proc)
{
    CSpliceThread *pthread = PSpliceThreadNew();
    if (!pthread)
        return nullptr;
    pthread->AddRef();
    pthread->SetSelf(proc.penv ? proc.penv->m_pobj : nullptr);
    pthread->BeginCall(proc, 0, nullptr, nullptr, nullptr, 2);
    return pthread;
}

} // namespace

int32_t NativeThreadCreate(const CGlobalNativeCtx *, const CLambda &proc)
{
    CSpliceThread *pthread = PThreadStarted(proc);
    if (!pthread)
        return -1;
    const int32_t id = pthread->m_runState == kSpliceRunDead ? -1 : pthread->m_id;
    pthread->Release();
    return id;
}

int32_t NativeThreadCreateIn(const CGlobalNativeCtx *, int32_t ctsparent, const CLambda &proc)
{
    if (ctsparent == -1 || !FSpliceThreadIdLive(ctsparent))
        return -1;
    CSpliceThread *pthread = PThreadStarted(proc);
    if (!pthread)
        return -1;
    int32_t id = -1;
    if (pthread->m_runState != kSpliceRunDead) {
        // The new thread ran first: its parent may have finished meanwhile.
        if (FSpliceThreadIdLive(ctsparent)) {
            PSpliceThreadFromId(ctsparent)->AddChildId(pthread->m_id);
            id = pthread->m_id;
        } else {
            pthread->Abort();
        }
    }
    pthread->Release();
    return id;
}

int32_t NativeCurrentThread(const CGlobalNativeCtx *)
{
    const CSpliceThread *pthread = PSpliceThreadCurrent();
    return pthread && pthread->m_runState != kSpliceRunDead ? pthread->m_id : -1;
}

bool NativeCurThreadObjFlag(const CGlobalNativeCtx *)
{
    // World objects are the classes 2 to 450.
    constexpr int32_t kcidLoFirst = 2, kcidLoLast = 450;
    const CSpliceThread *pthread = PSpliceThreadCurrent();
    const CBasic *pobj = pthread ? pthread->m_pobjSelf : nullptr;
    if (!pobj || pobj->ClassId() < kcidLoFirst || pobj->ClassId() > kcidLoLast)
        return false;
    return (static_cast<const CLo *>(pobj)->m_bFlags & kfLoMarked) != 0;
}

bool NativeIsThreadComplete(const CGlobalNativeCtx *, int32_t cts)
{
    return !FSpliceThreadIdLive(cts);
}

void NativeRetractThread(const CGlobalNativeCtx *, int32_t cts)
{
    if (cts == -1)
        return;
    if (CSpliceThread *pthread = PSpliceThreadFromId(cts))
        pthread->Abort();
}

void NativeRetractThreads(const CGlobalNativeCtx *pctx, const SListView<int32_t> *lcts)
{
    for (int32_t cts : *lcts)
        NativeRetractThread(pctx, cts);
}
