#include "ne/script/splicelist.h"

#include "ne/anim/scripterror.h"
#include "ne/core/slotheap.h"
#include "ne/script/materialise.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/slotheaps.h"

#include <bit>
#include <cstring>
#include <new>

namespace {

uint8_t *PbAt(void *pv, int i, vark vk)
{
    return static_cast<uint8_t *>(pv) + i * VarkSize(vk);
}

// A new block for cb bytes; null for 0 bytes or when none can be had.
void *PvNewBlock(uint64_t cb)
{
    return cb > 0 ? CBinnedSlotHeaps::PvAlloc(cb) : nullptr;
}

// A value read from the list's own storage is copied aside first, since making the storage
// owned or growing it moves the value. The list keeps the value's reference meanwhile.
const void *PvOutsideStorage(const CSpliceList *plist, const void *pvValue, uint8_t *abAside)
{
    const size_t cb = size_t(VarkSize(plist->kind));
    const auto *pb = static_cast<const uint8_t *>(pvValue);
    const auto *pbData = static_cast<const uint8_t *>(plist->data);
    if (!pbData || pb < pbData || pb >= pbData + plist->count * cb)
        return pvValue;
    memcpy(abAside, pvValue, cb);
    return abAside;
}

constexpr int kcbValueMax = 64; // the largest kind, a matrix

} // namespace

CSpliceList::CSpliceList(int c, const void *pvSource, vark vk, uint8_t modeNew)
    : data(nullptr), refcount(0), count(uint16_t(c)), capacity(0), kind(vk), mode(modeNew)
{
    if (c == 0)
        return;
    const uint64_t cb = uint64_t(c) * uint64_t(VarkSize(vk));
    if (modeNew == kModeBorrowed || (modeNew == kModeConstant && !FVarkNeedsFixup(vk))) {
        data = const_cast<void *>(pvSource);
        return;
    }
    data = PvNewBlock(cb);
    if (!data && cb > 0) {
        count = 0; // no storage: an empty owned list
        mode = kModeOwned;
        return;
    }
    capacity = uint32_t(cb);
    if (modeNew == kModeOwned) {
        CopyElements(c, data, pvSource, vk);
        return;
    }
    // A constant whose elements must be materialised: the copy holds them, owned.
    memcpy(data, pvSource, cb);
    mode = kModeOwned;
    for (int i = 0; i < c; ++i)
        MaterialiseValue(PbAt(data, i, vk), vk, nullptr);
}

CSpliceList *PSpliceListNew(int c, const void *pvSource, vark vk, uint8_t mode)
{
    if (c < 0 || c > CSpliceList::s_cElementMax)
        return nullptr;
    void *pv = g_slotheapSpliceList.PvAlloc();
    if (!pv)
        return nullptr;
    return new (pv) CSpliceList(c, pvSource, vk, mode);
}

CSpliceList *PSpliceListNewOfKind(vark vk)
{
    return PSpliceListNew(0, nullptr, vk, CSpliceList::kModeConstant);
}

CSpliceList *CSpliceList::CSpliceListCopy(const CSpliceList *plist)
{
    return PSpliceListNew(plist->count, plist->data, plist->kind, kModeOwned);
}

CSpliceList *CSpliceList::CSpliceListConcat(int cA, int cB, const void *pvA, const void *pvB, vark vk)
{
    if (cA < 0 || cB < 0 || cA + cB > s_cElementMax)
        return nullptr;
    CSpliceList *plist = PSpliceListNew(0, nullptr, vk, kModeOwned);
    if (!plist)
        return nullptr;
    if (!plist->Reserve(cA + cB)) {
        plist->Release();
        return nullptr;
    }
    CopyElements(cA, plist->data, pvA, vk);
    CopyElements(cB, PbAt(plist->data, cA, vk), pvB, vk);
    plist->count = uint16_t(cA + cB);
    return plist;
}

void CSpliceList::Release()
{
    if (refcount == s_cRefImmortal)
        return;
    if (refcount > 0 && --refcount > 0)
        return;
    ReleaseElements();
    this->~CSpliceList();
    g_slotheapSpliceList.Free(this);
}

void CSpliceList::ReleaseElements()
{
    if (mode != kModeOwned)
        return;
    if (FVarkIsRef(kind)) {
        for (int i = 0; i < count; ++i)
            ScriptValue::Release(PvAt(i), kind);
    }
    CBinnedSlotHeaps::Free(capacity, data);
    data = nullptr;
    capacity = 0;
}

void CSpliceList::CopyElements(int c, void *pvDst, const void *pvSrc, vark vk)
{
    if (c <= 0)
        return;
    memcpy(pvDst, pvSrc, size_t(c) * size_t(VarkSize(vk)));
    if (!FVarkIsRef(vk))
        return;
    for (int i = 0; i < c; ++i)
        ScriptValue::Retain(PbAt(pvDst, i, vk), vk);
}

bool CSpliceList::Reserve(int c)
{
    const uint64_t cbNeeded = uint64_t(c) * uint64_t(VarkSize(kind));
    if (cbNeeded <= capacity)
        return true;
    const uint64_t cbBlock = std::bit_ceil(cbNeeded);
    void *pvBlock = PvNewBlock(cbBlock);
    if (!pvBlock)
        return false;
    CopyElements(count, pvBlock, data, kind);
    ReleaseElements();
    data = pvBlock;
    capacity = uint32_t(cbBlock);
    mode = kModeOwned;
    return true;
}

bool CSpliceList::MakeOwned()
{
    if (mode == kModeOwned)
        return true;
    const uint64_t cb = uint64_t(count) * uint64_t(VarkSize(kind));
    void *pvBlock = PvNewBlock(cb);
    if (!pvBlock && cb > 0)
        return false;
    CopyElements(count, pvBlock, data, kind);
    data = pvBlock;
    capacity = uint32_t(cb);
    mode = kModeOwned;
    return true;
}

int CSpliceList::IndexOf(const void *pvValue) const
{
    const size_t cb = size_t(VarkSize(kind));
    for (int i = 0; i < count; ++i) {
        if (memcmp(PvAt(i), pvValue, cb) == 0)
            return i;
    }
    return -1;
}

void CSpliceList::SetAt(int i, const void *pvValue)
{
    if (i < 0 || i >= count) {
        RaiseScriptError(kScriptErrorRange);
        return;
    }
    alignas(16) uint8_t abAside[kcbValueMax];
    pvValue = PvOutsideStorage(this, pvValue, abAside);
    if (!MakeOwned())
        return;
    if (FVarkIsRef(kind))
        ScriptValue::Assign(PvAt(i), pvValue, kind);
    else
        memcpy(PvAt(i), pvValue, size_t(VarkSize(kind)));
}

void CSpliceList::InsertAt(int i, const void *pvValue)
{
    if (i < 0 || i > count || count >= s_cElementMax) {
        RaiseScriptError(kScriptErrorRange);
        return;
    }
    alignas(16) uint8_t abAside[kcbValueMax];
    pvValue = PvOutsideStorage(this, pvValue, abAside);
    if (!Reserve(count + 1) || !MakeOwned())
        return;
    const int cb = VarkSize(kind);
    memset(PvAt(count), 0, size_t(cb));
    if (FVarkIsRef(kind)) {
        // A zeroed slot holds nothing, so the top one takes its value by assignment too.
        for (int j = count; j > i; --j)
            ScriptValue::Assign(PvAt(j), PvAt(j - 1), kind);
    } else {
        memmove(PvAt(i + 1), PvAt(i), size_t(count - i) * size_t(cb));
    }
    ++count;
    SetAt(i, pvValue);
}

void CSpliceList::InsertList(int i, const CSpliceList *plistOther)
{
    if (i < 0 || i > count || count + plistOther->count > s_cElementMax) {
        RaiseScriptError(kScriptErrorRange);
        return;
    }
    // A list inserted into itself is read from a copy, since the inserts move its elements.
    CSpliceList *plistCopy = plistOther == this ? CSpliceListCopy(this) : nullptr;
    const CSpliceList *plistFrom = plistCopy ? plistCopy : plistOther;
    if (Reserve(count + plistFrom->count)) {
        for (int j = plistFrom->count - 1; j >= 0; --j)
            InsertAt(i, plistFrom->PvAt(j));
    }
    if (plistCopy)
        plistCopy->Release();
}

void CSpliceList::RemoveRange(int iStart, int c)
{
    if (iStart < 0 || c < 0 || iStart + c > count) {
        RaiseScriptError(kScriptErrorRange);
        return;
    }
    if (c == 0 || !MakeOwned())
        return;
    const int cb = VarkSize(kind);
    if (FVarkIsRef(kind)) {
        for (int j = iStart; j + c < count; ++j)
            ScriptValue::Assign(PvAt(j), PvAt(j + c), kind);
        for (int j = count - c; j < count; ++j)
            ScriptValue::Release(PvAt(j), kind);
    } else {
        memmove(PvAt(iStart), PvAt(iStart + c), size_t(count - iStart - c) * size_t(cb));
    }
    count = uint16_t(count - c);
}

void SwapSpliceBytes(void *pvA, void *pvB, vark vk)
{
    alignas(16) uint8_t abTemp[kcbValueMax];
    const size_t cb = size_t(VarkSize(vk));
    memcpy(abTemp, pvA, cb);
    memcpy(pvA, pvB, cb);
    memcpy(pvB, abTemp, cb);
}

void SwapSpliceValues(void *pvA, void *pvB, vark vk)
{
    if (pvA == pvB)
        return;
    if (!FVarkIsRef(vk)) {
        SwapSpliceBytes(pvA, pvB, vk);
        return;
    }
    alignas(16) uint8_t abTemp[kcbValueMax];
    // The temporary holds a reference of its own while the two slots trade values.
    CSpliceList::CopyElements(1, abTemp, pvA, vk);
    ScriptValue::Assign(pvA, pvB, vk);
    ScriptValue::Assign(pvB, abTemp, vk);
    ScriptValue::Release(abTemp, vk);
}

int ConstListIndexOf(const SSpliceConstList *pconst, const void *pvValue)
{
    const vark vk = vark(pconst->kind);
    if (vk == kVarkStruct || vk == kVarkList)
        return -1;
    const size_t cb = size_t(VarkSize(vk));
    for (uint64_t i = 0; i < pconst->c; ++i) {
        const uint8_t *pb = static_cast<const uint8_t *>(pconst->pvData) + i * cb;
        if (vk == kVarkSysTime) {
            int32_t code;
            int32_t tick;
            memcpy(&code, pb, sizeof(code));
            memcpy(&tick, pvValue, sizeof(tick));
            if (code >= kSysTimeCodeGameNow && code <= kSysTimeCodeFrameNow && SysTimeFromCode(code) == tick)
                return int(i);
        } else if (memcmp(pb, pvValue, cb) == 0) {
            return int(i);
        }
    }
    return -1;
}
