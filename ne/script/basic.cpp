#include "ne/script/basic.h"

#include "ne/object/spawnable.h"
#include "ne/reflect/classrec.h"
#include "ne/script/spliceenv.h"

extern const uint32_t g_cbCBasic = sizeof(CBasic);

CBasic::~CBasic()
{
    ReleaseSpliceEnvList(this);
    liveTag = 0;
    referrers.DetachReferrers(this);
}

const SClassRecord *CBasic::PDescriptor() const
{
    return &g_aclassrec[kcidBasic];
}

void DeleteVirtualObject(void *pv)
{
    auto *pbasic = static_cast<CBasic *>(pv);
    // Every destruction passes here (last counted release, the class record's destroy
    // function), so this is the one place that keeps arena blocks away from the heap.
    if (pbasic && FArenaMade(pbasic)) {
        pbasic->~CBasic();
        return;
    }
    delete pbasic;
}

void TakeObjectRef(CBasic **ppbasic, CBasic *pbasic)
{
    *ppbasic = pbasic;
    if (!pbasic)
        return;
    if (pbasic->FWeakRefs())
        pbasic->referrers.Add(ppbasic);
    else
        ++pbasic->refcount;
}

void DropObjectRef(CBasic **ppbasic)
{
    CBasic *pbasic = *ppbasic;
    *ppbasic = nullptr;
    if (!pbasic)
        return;
    if (pbasic->FWeakRefs())
        pbasic->referrers.Remove(ppbasic);
    else if (--pbasic->refcount == 0)
        DeleteVirtualObject(pbasic);
}

namespace {

// The tracked references sit below the object root, so the root tells them where an object
// keeps its back-pointer set before main; their record is constant-initialised.
const bool s_fLinkedToTrackedRefs = [] {
    g_trackedreflinks.pfnReferrers = [](CBasic *pbasic) { return &pbasic->referrers; };
    return true;
}();

} // namespace
