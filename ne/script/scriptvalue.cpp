#include "ne/script/scriptvalue.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/str.h"
#include "ne/script/basic.h"
#include "ne/script/oft.h"
#include "ne/script/spliceenv.h"

namespace {

CBasic *PBasicOfSlot(const uint64_t *pslot)
{
    return reinterpret_cast<CBasic *>(uintptr_t(*pslot));
}

template <class T> T *PRecordOfSlot(const uint64_t *pslot)
{
    return reinterpret_cast<T *>(uintptr_t(*pslot));
}

void RefuseKind(const char *pszOp, int32_t vark)
{
    qv::LogChannel("Script", "ScriptValue::%s: kind %d holds no reference here\n", pszOp, vark);
}

} // namespace

void ScriptValue::Retain(uint64_t *pslot, int32_t vark)
{
    switch (vark) {
    case kvarkOft:
        COft::AddRef(PRecordOfSlot<COft>(pslot));
        break;
    case kvarkString:
        if (SStrHdr *phdr = PRecordOfSlot<SStrHdr>(pslot))
            SSharedCountRef::AddRef(phdr);
        break;
    case kvarkVariantRef:
        break; // variants hold no counted payload yet
    case kvarkProc:
        AddRefSpliceEnv(reinterpret_cast<CSpliceEnv *>(uintptr_t(*pslot)));
        break;
    case kvarkObject:
        if (CBasic *pbasic = PBasicOfSlot(pslot)) {
            if (pbasic->FWeakRefs())
                pbasic->referrers.Add(pslot);
            else
                ++pbasic->refcount;
        }
        break;
    default:
        RefuseKind("Retain", vark);
        break;
    }
}

void ScriptValue::Release(uint64_t *pslot, int32_t vark)
{
    switch (vark) {
    case kvarkOft:
        COft::Release(PRecordOfSlot<COft>(pslot));
        break;
    case kvarkString:
        if (SStrHdr *phdr = PRecordOfSlot<SStrHdr>(pslot))
            SSharedCountRef::Release(phdr);
        break;
    case kvarkVariantRef:
        break;
    case kvarkProc:
        ReleaseSpliceEnv(reinterpret_cast<CSpliceEnv *>(uintptr_t(*pslot)));
        break;
    case kvarkObject:
        if (CBasic *pbasic = PBasicOfSlot(pslot)) {
            if (pbasic->FWeakRefs())
                pbasic->referrers.Remove(pslot);
            else if (--pbasic->refcount == 0)
                DeleteVirtualObject(pbasic);
        }
        break;
    default:
        RefuseKind("Release", vark);
        break;
    }
}

void ScriptValue::Assign(uint64_t *pslotDst, const uint64_t *pslotSrc, int32_t vark)
{
    if (vark != kvarkObject && vark != kvarkProc && vark != kvarkVariantRef && vark != kvarkOft &&
        vark != kvarkString) {
        RefuseKind("Assign", vark);
        return;
    }
    if (vark == kvarkObject) {
        CBasic *pbasicNew = PBasicOfSlot(pslotSrc);
        if (pbasicNew && !pbasicNew->FWeakRefs())
            ++pbasicNew->refcount;
        Release(pslotDst, vark);
        *pslotDst = *pslotSrc;
        if (pbasicNew && pbasicNew->FWeakRefs())
            pbasicNew->referrers.Add(pslotDst);
        return;
    }
    uint64_t slotNew = *pslotSrc;
    Retain(&slotNew, vark);
    Release(pslotDst, vark);
    *pslotDst = slotNew;
}
