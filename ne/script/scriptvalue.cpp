#include "ne/script/scriptvalue.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/anim/scripterror.h"
#include "ne/core/str.h"
#include "ne/script/basic.h"
#include "ne/script/oft.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"
#include "ne/script/variant.h"

#include <cstring>
#include <new>

namespace {

template <class T> T *&PtrOfSlot(void *pslot)
{
    return *static_cast<T **>(pslot);
}

CStr *PstrOfSlot(void *pslot)
{
    return std::launder(static_cast<CStr *>(pslot));
}

// Whether the kind is one whose records are built here; refuses the others.
bool FCounted(vark vk)
{
    if (!FVarkIsRef(vk)) {
        RaiseScriptError(kScriptErrorNoRef);
        return false;
    }
    return true;
}

} // namespace

void ScriptValue::Retain(void *pslot, vark vk)
{
    if (!FCounted(vk))
        return;
    switch (vk) {
    case kVarkOft:
        COft::AddRef(PtrOfSlot<COft>(pslot));
        break;
    case kVarkVariant:
        static_cast<CVariant *>(pslot)->RetainSelf();
        break;
    case kVarkProc:
        static_cast<const CLambda *>(pslot)->Retain();
        break;
    case kVarkStruct:
        if (CSpliceStruct *pstruct = PtrOfSlot<CSpliceStruct>(pslot))
            pstruct->Retain();
        break;
    case kVarkList:
        if (CSpliceList *plist = PtrOfSlot<CSpliceList>(pslot))
            plist->Retain();
        break;
    case kVarkObject: {
        CBasic *pbasic = PtrOfSlot<CBasic>(pslot);
        PtrOfSlot<CBasic>(pslot) = nullptr;
        TakeObjectRef(&PtrOfSlot<CBasic>(pslot), pbasic);
        break;
    }
    case kVarkString:
        // A block taken out of its slot has one pending owner, which this claims instead of
        // counting it again; static blocks are never counted.
        if (SStrHdr *phdr = PtrOfSlot<SStrHdr>(pslot))
            SSharedCountRef::AddRef(phdr);
        break;
    default:
        break;
    }
}

void ScriptValue::Release(void *pslot, vark vk)
{
    if (!FCounted(vk))
        return;
    switch (vk) {
    case kVarkOft:
        COft::Release(PtrOfSlot<COft>(pslot));
        PtrOfSlot<COft>(pslot) = nullptr;
        break;
    case kVarkVariant:
        static_cast<CVariant *>(pslot)->Release();
        break;
    case kVarkProc:
        static_cast<const CLambda *>(pslot)->Release();
        break;
    case kVarkStruct:
        if (CSpliceStruct *pstruct = PtrOfSlot<CSpliceStruct>(pslot))
            pstruct->Release();
        break;
    case kVarkList:
        if (CSpliceList *plist = PtrOfSlot<CSpliceList>(pslot))
            plist->Release();
        break;
    case kVarkObject:
        DropObjectRef(&PtrOfSlot<CBasic>(pslot));
        break;
    case kVarkString:
        if (PtrOfSlot<void>(pslot)) {
            PstrOfSlot(pslot)->~CStr();
            new (pslot) CStr();
        }
        break;
    default:
        break;
    }
}

void ScriptValue::Assign(void *pslotDst, const void *pslotSrc, vark vk)
{
    if (!FCounted(vk))
        return;
    switch (vk) {
    case kVarkVariant:
        static_cast<CVariant *>(pslotDst)->Assign(*static_cast<const CVariant *>(pslotSrc));
        return;
    case kVarkObject: {
        // A counted object is held while the old value is dropped; a weak one registers the
        // destination only once it is stored there.
        CBasic *pbasicNew = *static_cast<CBasic *const *>(pslotSrc);
        const bool fHold = pbasicNew && !pbasicNew->FWeakRefs();
        if (fHold)
            ++pbasicNew->refcount;
        DropObjectRef(&PtrOfSlot<CBasic>(pslotDst));
        TakeObjectRef(&PtrOfSlot<CBasic>(pslotDst), pbasicNew);
        if (fHold)
            --pbasicNew->refcount;
        return;
    }
    default: {
        const int cb = VarkSize(vk);
        alignas(16) uint8_t abNew[kcbSpliceProc];
        memcpy(abNew, pslotSrc, size_t(cb));
        Retain(abNew, vk);
        Release(pslotDst, vk);
        memcpy(pslotDst, abNew, size_t(cb));
        return;
    }
    }
}
