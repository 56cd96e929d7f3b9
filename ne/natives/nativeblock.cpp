#include "ne/natives/nativeblock.h"

#include "ne/anim/scripterror.h"
#include "ne/core/str.h"
#include "ne/script/basic.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"

#include <new>
#include <utility>

namespace NativeBlock {

const void *PvListData(const uint8_t *pb, int32_t *pc)
{
    const CSpliceList *plist = Val<const CSpliceList *>(pb);
    *pc = plist ? plist->count : 0;
    return plist && plist->count ? plist->data : nullptr;
}

void StoreObject(uint8_t *pb, CBasic *pbasic)
{
    CBasic **ppslot = reinterpret_cast<CBasic **>(pb);
    if (*ppslot == pbasic)
        return;
    // The new object is held before the old one goes, in case the old one owns it.
    if (pbasic && !pbasic->FWeakRefs())
        ++pbasic->refcount;
    DropObjectRef(ppslot);
    *ppslot = pbasic;
    if (pbasic && pbasic->FWeakRefs())
        pbasic->referrers.Add(ppslot);
}

void StoreObjectCounted(uint8_t *pb, CBasic *pbasic)
{
    StoreObject(pb, pbasic);
    if (pbasic && !pbasic->FWeakRefs() && --pbasic->refcount == 0)
        DeleteVirtualObject(pbasic);
}

void StoreList(uint8_t *pb, CSpliceList *plist, vark vkElement)
{
    if (!plist)
        plist = PSpliceListNewOfKind(vkElement);
    if (plist)
        plist->Retain();
    CSpliceList *plistOld = Val<CSpliceList *>(pb);
    Put<CSpliceList *>(pb, plist);
    if (plistOld)
        plistOld->Release();
}

void StoreStruct(uint8_t *pb, CSpliceStruct *pstruct)
{
    if (pstruct)
        pstruct->Retain();
    CSpliceStruct *pstructOld = Val<CSpliceStruct *>(pb);
    Put<CSpliceStruct *>(pb, pstruct);
    if (pstructOld)
        pstructOld->Release();
}

void StoreString(uint8_t *pb, CStr &&str)
{
    // The temporary's reference moves into the slot; the slot's old handle is not released.
    new (pb) CStr(std::move(str));
}

} // namespace NativeBlock

CSpliceList *PNativeListNew(vark vk, int64_t c, const void *pv)
{
    if (c < 0 || c > CSpliceList::s_cElementMax) {
        RaiseScriptError(kScriptErrorRange);
        return nullptr;
    }
    return PSpliceListNew(int(c), pv, vk, CSpliceList::kModeOwned);
}
