#include "ne/script/variant.h"

#include "ne/core/frameclock.h"
#include "ne/core/slotheap.h"
#include "ne/core/str.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/slotheaps.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// The boxes of the kinds too large for the payload; a box goes back to its heap when its
// count falls to 0.
struct SCountedVector
{
    float ar[4];
    int32_t cRef;
};
struct SCountedMatrix
{
    float ar[16];
    int32_t cRef;
};
static_assert(sizeof(SCountedVector) <= 32 && sizeof(SCountedMatrix) <= 80);

// The kinds whose 32-bit payload is their number.
bool FIsIntKind(int32_t type)
{
    return FIsEnumType(type) || type == kSpliceTypeBool || type == kSpliceTypeInt || type == kSpliceTypeCid ||
           type == kSpliceTypeUserEnum;
}

// Truncates toward zero; out-of-range values saturate and NaN gives 0 rather than leaving
// the conversion undefined.
int32_t TruncToInt(float r)
{
    if (!(r == r))
        return 0;
    if (r >= 2147483648.0f)
        return INT32_MAX;
    if (r <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(r);
}

float SecondsOfTicks(uint64_t payload)
{
    return float(double(int32_t(uint32_t(payload))) * (1.0 / TICKS_PER_SECOND));
}

// The components a boxed kind uses: its packed floats.
int CrBoxUsed(vark vk)
{
    return VarkPackedSize(vk) / int(sizeof(float));
}

// A new box from the heap with count 1 holding cr floats (the rest zero); 0 when the heap
// is exhausted.
template <typename TBox> uint64_t PayloadNewBoxOf(CSlotHeap *pheap, const float *pr, int cr)
{
    auto *pbox = static_cast<TBox *>(pheap->PvAlloc());
    if (!pbox)
        return 0;
    *pbox = {};
    if (pr)
        memcpy(pbox->ar, pr, sizeof(float) * size_t(cr));
    pbox->cRef = 1;
    return reinterpret_cast<uintptr_t>(pbox);
}

uint64_t PayloadNewBoxUsing(vark vk, const float *pr, int cr)
{
    if (vk == kVarkMatrix)
        return PayloadNewBoxOf<SCountedMatrix>(&g_slotheapCountedMatrix, pr, cr);
    return PayloadNewBoxOf<SCountedVector>(&g_slotheapCountedVector, pr, cr);
}

int32_t *PcRefOfBox(vark vk, uint64_t payload)
{
    if (!payload)
        return nullptr;
    if (vk == kVarkMatrix)
        return &reinterpret_cast<SCountedMatrix *>(uintptr_t(payload))->cRef;
    return &reinterpret_cast<SCountedVector *>(uintptr_t(payload))->cRef;
}

const float *PrOfBox(uint64_t payload)
{
    // Both box kinds begin with their floats.
    return reinterpret_cast<const float *>(uintptr_t(payload));
}

// The payload word of a string value is a string handle.
CStr *PstrOfPayload(uint64_t *ppayload)
{
    return std::launder(reinterpret_cast<CStr *>(ppayload));
}

// A kind that converts to a number.
bool FNumberKind(vark vk)
{
    return vk == kVarkBool || vk == kVarkInt || vk == kVarkFloat || vk == kVarkCid || vk == kVarkSysTime ||
           vk == kVarkEnum;
}

// The kinds whose value is the payload's low 32-bit word.
bool FWordKind(vark vk)
{
    return vk == kVarkInt || vk == kVarkFloat || vk == kVarkCid || vk == kVarkRgba || vk == kVarkSysTime ||
           vk == kVarkEnum;
}

// The kinds whose value is the whole 64-bit payload, references held elsewhere.
bool FWideKind(vark vk)
{
    return vk == kVarkOid || vk == kVarkTbid || vk == kVarkAnid || vk == kVarkStruct || vk == kVarkList ||
           vk == kVarkObject;
}

bool FIdKind(vark vk)
{
    return vk == kVarkOid || vk == kVarkTbid || vk == kVarkAnid;
}

bool FClassType(int32_t type)
{
    return type != kSpliceTypeNil &&
           (type & (kSpliceTypeListBit | kSpliceTypeKindMask)) == kSpliceTypeObjectBit;
}

} // namespace

uint64_t CVariant::PayloadNewBox(vark vk, const float *pr)
{
    return PayloadNewBoxUsing(vk, pr, vk == kVarkMatrix ? 16 : 4);
}

void CVariant::RetainPayload(int32_t typeHeld, uint64_t *ppayload)
{
    const vark vk = VarkFromSpliceType(typeHeld);
    if (FVarkIsBoxed(vk)) {
        if (int32_t *pcRef = PcRefOfBox(vk, *ppayload))
            ++*pcRef;
        return;
    }
    // The counted kinds hold the same words a script slot does.
    if (vk == kVarkObject || vk == kVarkString || vk == kVarkStruct || vk == kVarkList)
        ScriptValue::Retain(ppayload, vk);
}

void CVariant::ReleasePayload(int32_t typeHeld, uint64_t *ppayload)
{
    const vark vk = VarkFromSpliceType(typeHeld);
    if (FVarkIsBoxed(vk)) {
        int32_t *pcRef = PcRefOfBox(vk, *ppayload);
        if (pcRef && --*pcRef == 0) {
            void *pvBox = reinterpret_cast<void *>(uintptr_t(*ppayload));
            (vk == kVarkMatrix ? g_slotheapCountedMatrix : g_slotheapCountedVector).Free(pvBox);
        }
        return;
    }
    if (vk == kVarkObject || vk == kVarkString || vk == kVarkStruct || vk == kVarkList)
        ScriptValue::Release(ppayload, vk);
}

void CVariant::MoveWeakRef(CVariant *pvarNew, CVariant *pvarOld)
{
    if (!pvarNew->FIsObject())
        return;
    CBasic *pbasic = pvarNew->PObject();
    if (pbasic && pbasic->FWeakRefs())
        pbasic->referrers.Replace(&pvarOld->payload, &pvarNew->payload);
}

void CVariant::CopyFrom(const CVariant &var)
{
    type = var.type;
    payload = var.payload;
    RetainPayload(type, &payload);
}

void CVariant::Release()
{
    ReleasePayload(type, &payload);
    type = kSpliceTypeVoid;
    payload = 0;
}

void CVariant::Assign(const CVariant &var)
{
    // Taken before the old value goes, so that assigning a value to itself keeps it alive.
    uint64_t payloadNew = var.payload;
    const int32_t typeNew = var.type;
    if (VarkFromSpliceType(typeNew) == kVarkObject) {
        // A weak reference registers the word that keeps it, so it is taken in place.
        // A counted object is held while the old value is dropped; dropping a weak
        // reference never destroys its object.
        CBasic *pbasic = reinterpret_cast<CBasic *>(uintptr_t(payloadNew));
        const bool fHold = pbasic && !pbasic->FWeakRefs();
        if (fHold)
            ++pbasic->refcount;
        Release();
        type = typeNew;
        payload = 0;
        TakeObjectRef(reinterpret_cast<CBasic **>(&payload), pbasic);
        if (fHold)
            --pbasic->refcount;
        return;
    }
    RetainPayload(typeNew, &payloadNew);
    Release();
    type = typeNew;
    payload = payloadNew;
}

void CVariant::AssignBool(uint32_t f)
{
    Release();
    type = kSpliceTypeBool;
    payload = uint8_t(f);
}

void CVariant::AssignInt(int32_t n)
{
    Release();
    type = kSpliceTypeInt;
    payload = uint32_t(n);
}

void CVariant::AssignFloat(float r)
{
    Release();
    type = kSpliceTypeFloat;
    payload = std::bit_cast<uint32_t>(r);
}

void CVariant::AssignSysTime(int32_t tick)
{
    Release();
    type = kSpliceTypeSysTime;
    payload = uint32_t(tick);
}

void CVariant::AssignOid(uint64_t oid)
{
    Release();
    type = kSpliceTypeOid;
    payload = oid;
}

void CVariant::AssignEnum(int32_t iEnum, int32_t value)
{
    Release();
    type = kSpliceTypeEnumBit | iEnum;
    payload = uint32_t(value);
}

void CVariant::AssignObject(CBasic *pbasic, int32_t cid)
{
    CVariant var;
    var.type = kSpliceTypeObjectBit | (cid & kSpliceTypeClassMask);
    var.payload = reinterpret_cast<uintptr_t>(pbasic);
    // var holds no reference of its own: Assign takes this value's, then var is emptied
    // without dropping one.
    Assign(var);
    var.type = kSpliceTypeVoid;
    var.payload = 0;
}

void CVariant::AssignString(const CStr &str)
{
    Release();
    type = kSpliceTypeString;
    new (&payload) CStr(str);
}

void CVariant::AssignList(CSpliceList *plist, int32_t typeElement)
{
    const uint64_t payloadNew = reinterpret_cast<uintptr_t>(plist);
    AssignFromRaw(&payloadNew, kSpliceTypeListBit | typeElement);
}

void CVariant::AssignVector(const float *pr)
{
    Release();
    type = kSpliceTypeVector;
    payload = PayloadNewBox(kVarkVector, pr);
}

void CVariant::InitDefault(int32_t typeNew)
{
    Release();
    type = typeNew;
    const vark vk = VarkFromSpliceType(typeNew);
    if (FVarkIsBoxed(vk))
        payload = PayloadNewBox(vk, nullptr);
    else if (vk == kVarkEnum || FIdKind(vk) || vk == kVarkCid)
        payload = ~uint64_t(0);
    else if (vk == kVarkSysTime)
        payload = uint32_t(TICK_NEVER);
    else if (vk == kVarkString)
        new (&payload) CStr();
}

void CVariant::AssignFromRaw(const void *pv, int32_t typeNew)
{
    // Built aside, so that the new value's references are taken before this value drops
    // its own: the raw value may be the one this value holds.
    CVariant var;
    var.type = typeNew;
    const vark vk = VarkFromSpliceType(typeNew);
    if (FVarkIsBoxed(vk)) {
        var.payload =
            PayloadNewBoxUsing(vk, static_cast<const float *>(pv), vk == kVarkMatrix ? 16 : CrBoxUsed(vk));
    } else {
        if (vk == kVarkBool) {
            var.payload = *static_cast<const uint8_t *>(pv);
        } else if (FWordKind(vk)) {
            uint32_t w;
            memcpy(&w, pv, sizeof(w));
            var.payload = w;
        } else if (FWideKind(vk) || vk == kVarkString) {
            memcpy(&var.payload, pv, sizeof(var.payload));
            var.RetainSelf();
        }
    }
    Assign(var);
}

const char *CVariant::PszString() const
{
    if (VarkFromSpliceType(type) != kVarkString)
        return nullptr;
    return PstrOfPayload(const_cast<uint64_t *>(&payload))->Psz();
}

const float *CVariant::PrBox() const
{
    return FVarkIsBoxed(VarkFromSpliceType(type)) ? PrOfBox(payload) : nullptr;
}

bool CVariant::FEqual(const CVariant &var) const
{
    if (type != var.type)
        return false;
    const vark vk = VarkFromSpliceType(type);
    if (FVarkIsBoxed(vk)) {
        if (payload == var.payload)
            return true;
        if (!payload || !var.payload)
            return false;
        const int cr = vk == kVarkMatrix ? 16 : CrBoxUsed(vk);
        const float *pr = PrOfBox(payload);
        const float *prOther = PrOfBox(var.payload);
        for (int ir = 0; ir < cr; ++ir) {
            if (!(pr[ir] == prOther[ir]))
                return false;
        }
        return true;
    }
    switch (vk) {
    case kVarkVoid:
        return true;
    case kVarkBool:
        return (payload != 0) == (var.payload != 0);
    case kVarkInt:
    case kVarkCid:
    case kVarkSysTime:
    case kVarkEnum:
    case kVarkRgba:
        return uint32_t(payload) == uint32_t(var.payload);
    case kVarkFloat:
        return std::bit_cast<float>(uint32_t(payload)) == std::bit_cast<float>(uint32_t(var.payload));
    case kVarkOid:
    case kVarkTbid:
    case kVarkAnid:
    case kVarkStruct:
    case kVarkList:
    case kVarkObject:
        return payload == var.payload;
    case kVarkString:
        return payload == var.payload || strcasecmp(PszString(), var.PszString()) == 0;
    default:
        return false;
    }
}

int32_t CVariant::GetInt() const
{
    if (FIsIntKind(type))
        return int32_t(uint32_t(payload));
    if (type == kSpliceTypeFloat)
        return TruncToInt(std::bit_cast<float>(uint32_t(payload)));
    if (type == kSpliceTypeSysTime)
        return TruncToInt(SecondsOfTicks(payload));
    return 0;
}

float CVariant::GetFloat() const
{
    if (type == kSpliceTypeFloat)
        return std::bit_cast<float>(uint32_t(payload));
    if (type == kSpliceTypeSysTime)
        return SecondsOfTicks(payload);
    if (FIsIntKind(type))
        return float(int32_t(uint32_t(payload)));
    return 0.0f;
}

bool CVariant::FConvertibleTo(int32_t typeTarget) const
{
    const vark vkSource = VarkFromSpliceType(type);
    if (vkSource == kVarkObject) {
        if (!FClassType(typeTarget))
            return false;
        const CBasic *pbasic = reinterpret_cast<const CBasic *>(uintptr_t(payload));
        if (pbasic && !FClassIdIsA(pbasic->ClassId(), typeTarget & kSpliceTypeClassMask))
            return false;
    }
    const vark vkTarget = VarkFromSpliceType(typeTarget);
    if (vkTarget == kVarkInt || vkTarget == kVarkFloat)
        return FNumberKind(vkSource);
    if (FIdKind(vkTarget))
        return FIdKind(vkSource);
    return vkSource == vkTarget;
}

void CVariant::StoreAs(void *pv, int32_t typeTarget) const
{
    if (!FConvertibleTo(typeTarget)) {
        memset(pv, 0, size_t(SpliceTypeSize(typeTarget)));
        return;
    }
    const vark vk = VarkFromSpliceType(typeTarget);
    if (FVarkIsBoxed(vk)) {
        const size_t cb = size_t(VarkPackedSize(vk));
        if (payload)
            memcpy(pv, PrOfBox(payload), cb);
        else
            memset(pv, 0, cb);
        return;
    }
    switch (vk) {
    case kVarkBool:
        *static_cast<uint8_t *>(pv) = payload != 0;
        break;
    case kVarkInt: {
        const int32_t n = GetInt();
        memcpy(pv, &n, sizeof(n));
        break;
    }
    case kVarkFloat: {
        const float r = GetFloat();
        memcpy(pv, &r, sizeof(r));
        break;
    }
    case kVarkVoid:
        break;
    default:
        if (FWordKind(vk)) {
            const uint32_t w = uint32_t(payload);
            memcpy(pv, &w, sizeof(w));
        } else if (FWideKind(vk)) {
            memcpy(pv, &payload, sizeof(payload)); // no reference taken
        } else {
            memset(pv, 0, size_t(VarkSize(vk)));
        }
        break;
    }
}
