#include "ne/script/splicepropblock.h"

#include "ne/anim/scripterror.h"
#include "ne/core/allocstack.h"
#include "ne/core/scratchary.h"
#include "ne/object/lo.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/listview.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/splicecallsite.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicelist.h"
#include "ne/script/spliceops.h"
#include "ne/script/splicesymbol.h"
#include "ne/script/splicethread.h"
#include "ne/script/valuereleaselist.h"
#include "ne/symbols/memberfn.h"
#include "ne/world/memberaccess.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"

#include <algorithm>

namespace {

constexpr int32_t kcidWorldFirst = 2;
constexpr int32_t kcidWorldLast = 450;
constexpr uint32_t kgrfScopeRefByName = 0x200008;
constexpr uint64_t kHashNone = ~0ull;
constexpr splicetype kSpliceTypeProc = 16;

bool FClassType(splicetype type)
{
    return (type & kSpliceTypeKindMask) == kSpliceTypeObjectBit;
}

int32_t CidOf(splicetype type)
{
    return type & kSpliceTypeClassMask;
}

bool FListType(splicetype type)
{
    return (type & kSpliceTypeListBit) != 0;
}

splicetype ElementType(splicetype type)
{
    return type & ~kSpliceTypeListBit;
}

uint8_t *PbAlign(const uint8_t *pb, int cbAlign)
{
    return PbAlignUp(pb, uintptr_t(std::max(cbAlign, 1)));
}

// A found object of another class than the reference's is no match.
CBasic *PObjectOfClass(CBasic *pobj, int32_t cid)
{
    return pobj && FClassIdIsA(pobj->ClassId(), cid) ? pobj : nullptr;
}

// A new owned list of kind 26 over the resolved objects of a reference list.
CSpliceList *PListOfRefs(const SSplicePropContext &ctx, const void *pvRefList, int32_t cid)
{
    std::vector<CBasic *> apobj;
    ResolveSpliceRefList(ctx, pvRefList, cid, &apobj);
    return PSpliceListNew(int(apobj.size()), apobj.data(), kVarkObject, CSpliceList::kModeOwned);
}

// A new list over a list constant {element data; count; kind}; empty for null.
CSpliceList *PListOfConst(const void *pvConst)
{
    const SSpliceConstList *pconst = static_cast<const SSpliceConstList *>(pvConst);
    if (!pconst)
        return PSpliceListNewOfKind(0);
    return PSpliceListNew(int(pconst->c), pconst->pvData, vark(pconst->kind), CSpliceList::kModeConstant);
}

// The Proc variable of that name in the target's environment; null when there is none.
const CLambda *PProcOfTarget(const SSplicePropContext &ctx, uint64_t hash)
{
    return reinterpret_cast<const CLambda *>(PSpliceSymbolFind(ctx.ptarget->spliceEnv, hash, kVarkProc));
}

// Where an instruction's inline value lies for its type, and where the next one starts.
const uint8_t *PbInlineValue(const uint8_t *pbArea, splicetype type, const uint8_t **ppbNext)
{
    const bool fPointer = FClassType(ElementType(type)) || FListType(type);
    const uint8_t *pbValue = PbAlign(pbArea, fPointer ? 8 : SpliceTypeAlign(type));
    *ppbNext = PbAlign(pbValue + (fPointer ? 8 : SpliceTypeSize(type)), 4);
    return pbValue;
}

// The argument block of 27, 28 and 34 and the instruction after it; null past pbEnd.
const uint8_t *PbCallBlock(const uint8_t *pw, const uint8_t *pbEnd, const uint8_t **ppbNext)
{
    const uint8_t *p0 = PbAlign(pw + 4, 8);
    const size_t ibSize = pw[0] == 34 ? 36 : 32;
    if (pbEnd && p0 + 40 > pbEnd)
        return nullptr;
    const int32_t cbBlock = ReadAt<int32_t>(p0 + ibSize);
    const uint8_t *pbBlock = PbAlign(p0 + 40, pw[1] ? pw[1] : 1);
    if (cbBlock < 0 || (pbEnd && pbBlock + cbBlock > pbEnd))
        return nullptr;
    *ppbNext = PbAlign(pbBlock + cbBlock, 4);
    return pbBlock;
}

// The structure a store applies to: the target, or the resolver delegate's answer when it has
// a function.
void *PvStoreTarget(const SSplicePropContext &ctx, const uint8_t *pbDelegate)
{
    const SMemberFn mfn = ReadAt<SMemberFn>(pbDelegate);
    return mfn.FIsSet() ? mfn.Call(ctx.ptarget, nullptr, 1) : static_cast<void *>(ctx.ptarget);
}

// An accessor store of 20 and 24: references are resolved first; lists reach the setter as
// their view {first element; count}.
void StoreAccessor(const SSplicePropContext &ctx, const uint8_t *pw, const uint8_t *pbValue)
{
    const uint8_t *p0 = PbAlign(pw + 4, 8);
    const uint8_t *pbAccessor = pw[0] == 20 ? p0 : ReadAt<const uint8_t *>(p0);
    const SMemberFn mfn = pbAccessor ? ReadAt<SMemberFn>(pbAccessor) : SMemberFn{};
    if (!mfn.FIsSet())
        return;
    void *pvTarget = PvStoreTarget(ctx, pbAccessor + kcbSpliceDelegate);
    if (!pvTarget)
        return;
    const splicetype type = splicetype(uint16_t(pw[2] | pw[3] << 8));
    if (FListType(type)) {
        std::vector<CBasic *> apobj;
        SListView<uint8_t> view;
        if (FClassType(ElementType(type))) {
            ResolveSpliceRefList(ctx, ReadAt<const void *>(pbValue), CidOf(ElementType(type)), &apobj);
            view.m_a = reinterpret_cast<const uint8_t *>(apobj.data());
            view.m_c = int32_t(apobj.size());
        } else if (const SSpliceConstList *pconst = ReadAt<const SSpliceConstList *>(pbValue)) {
            view.m_a = static_cast<const uint8_t *>(pconst->pvData);
            view.m_c = int32_t(std::min<uint64_t>(pconst->c, INT32_MAX));
        }
        mfn.Call(pvTarget, &view, 1);
    } else if (FClassType(type)) {
        CBasic *pobj = PResolveSpliceRef(ctx, ReadAt<const void *>(pbValue), CidOf(type));
        WriteMemberByVark(pvTarget, mfn, kVarkObject, &pobj);
    } else {
        WriteMemberByVark(pvTarget, mfn, VarkFromSpliceType(type), pbValue);
    }
}

// A member store of 14, 15, 25 and 26: the structure is the target or the resolver's answer.
void StoreMember(const SSplicePropContext &ctx, const uint8_t *pw, const uint8_t *pbDelegate,
                 const uint8_t *pbValue)
{
    const uint8_t op = pw[0];
    const splicetype type = splicetype(uint16_t(pw[2] | pw[3] << 8));
    uint8_t *pbBase = static_cast<uint8_t *>(PvStoreTarget(ctx, pbDelegate));
    if (!pbBase)
        return;
    uint8_t *pbMember = pbBase + ReadAt<uint32_t>(pw + 4);
    if (FClassType(type) || op == 26) {
        CBasic *pobj = PResolveSpliceRef(ctx, ReadAt<const void *>(pbValue), CidOf(type));
        if (op == 14 || op == 25)
            WriteAt<CBasic *>(pbMember, pobj);
        else
            ScriptValue::Assign(pbMember, &pobj, kVarkObject);
        return;
    }
    const vark vk = VarkFromSpliceType(type);
    if (op == 15 && FVarkIsRef(vk))
        ScriptValue::Assign(pbMember, pbValue, vk);
    else
        std::memcpy(pbMember, pbValue, size_t(SpliceTypeSize(type)));
}

// Opcode 33: false when the target has no environment or no such variable, which ends the block.
bool FStoreVariable(const SSplicePropContext &ctx, uint64_t hash, splicetype type, const uint8_t *pbValue)
{
    const vark vk = VarkFromSpliceType(type);
    int32_t ib = -1;
    CSpliceEnv *penv =
        ctx.ptarget->spliceEnv ? PSpliceSymbolFindByKind(ctx.ptarget->spliceEnv, hash, vk, &ib) : nullptr;
    if (!penv || !penv->m_pbLocals)
        return false;
    if (FListType(type)) {
        CSpliceList *plist = FClassType(ElementType(type))
                                 ? PListOfRefs(ctx, ReadAt<const void *>(pbValue), CidOf(ElementType(type)))
                                 : PListOfConst(ReadAt<const void *>(pbValue));
        if (plist)
            plist->Retain();
        penv->StoreValue(uint32_t(ib), &plist, kVarkList);
        if (plist)
            plist->Release();
    } else if (FClassType(type)) {
        CBasic *pobj = PResolveSpliceRef(ctx, ReadAt<const void *>(pbValue), CidOf(type));
        penv->StoreValue(uint32_t(ib), &pobj, kVarkObject);
    } else if (type == kSpliceTypeProc) {
        if (const CLambda *plam = PProcOfTarget(ctx, ReadAt<uint64_t>(pbValue)))
            penv->StoreValue(uint32_t(ib), plam, kVarkProc);
    } else if (FVarkIsRef(vk)) {
        penv->StoreValue(uint32_t(ib), pbValue, vk);
    } else {
        penv->WriteLocal(uint32_t(ib), pbValue, uint32_t(VarkSize(vk)));
    }
    return true;
}

// The argument block of 27 and 34: inline after the operands, or a resolved copy of it on the
// scratch stack (inside the caller's frame).
uint8_t *PbArgBlock(const SSplicePropContext &ctx, const uint8_t *pbInline, int32_t cb, bool fResolve,
                    const SSpliceParamTypes &params, uint32_t grf, vark vkResult,
                    CValueReleaseList *preleaseList)
{
    if (!fResolve)
        return const_cast<uint8_t *>(pbInline);
    uint8_t *pb = static_cast<uint8_t *>(PvScratchAlloc(uint64_t(std::max(cb, 8))));
    std::memcpy(pb, pbInline, size_t(std::max(cb, 0)));
    preleaseList->SetBase(pb);
    ResolveSpliceArgBlock(ctx, pb, params, grf, vkResult, preleaseList);
    return pb;
}

// Opcode 28: a native through its call-site record, when the record is bound: the block, fixed up
// when asked, mapped into a zeroed block of the native's layout.
void CallNativeSite(const SSplicePropContext &ctx, const uint8_t *pw, const uint8_t *p0, const uint8_t *pbInline)
{
    using PfnThunk = void (*)(void *, void *, uint32_t);
    const SCallSite *psite = ReadAt<const SCallSite *>(p0);
    const PfnThunk pfn = ReadAt<PfnThunk>(p0 + 8);
    if (!psite || !psite->m_fBound || !pfn)
        return;
    CAllocStackFrame frame;
    CValueReleaseList releaseList;
    int32_t atype[SCallSite::s_cEntryMax];
    const int32_t cArg = std::clamp(psite->m_cArg, 0, SCallSite::s_cEntryMax);
    for (int32_t i = 0; i < cArg; ++i)
        atype[i] = psite->m_aarg[i].m_type;
    const SSpliceParamTypes params = {atype, cArg};
    const uint8_t *pbArgs = PbArgBlock(ctx, pbInline, ReadAt<int32_t>(p0 + 32), pw[3] != 0, params,
                                       psite->m_grfSupplied, pw[2], &releaseList);
    const uint64_t cbBlock = uint64_t(std::max(psite->m_cbBlock, 16));
    uint8_t *pbBlock = static_cast<uint8_t *>(PvScratchAlloc(cbBlock));
    std::memset(pbBlock, 0, size_t(cbBlock));
    const uint32_t grf = MapCallSiteArgs(*psite, pbArgs, pbBlock);
    // A required argument left out is a script error, not a zero handed to the native.
    if (!FCallSiteRequiredSupplied(*psite, grf)) {
        FSpliceError(kScriptErrorRange);
        return;
    }
    pfn(ctx.ptarget, pbBlock, grf);
    // Nobody takes the result: a counted one is dropped.
    const vark vkResult = VarkFromSpliceType(psite->m_typeBound);
    if (FVarkIsRef(vkResult) && ReadAt<void *>(pbBlock))
        ScriptValue::Release(pbBlock, vkResult);
}

// Opcode 34: the script function of that name on a new thread, run now.
void CallFunction(const SSplicePropContext &ctx, const uint8_t *pw, const uint8_t *p0,
                  const uint8_t *pbInline)
{
    const uint8_t y = pw[2], z = pw[3];
    const uint64_t hash = ReadAt<uint64_t>(p0);
    const uint32_t grf = ReadAt<uint32_t>(p0 + 8);
    const SSpliceParamTypes params = {ReadAt<const int32_t *>(p0 + 16), ReadAt<int32_t>(p0 + 24)};
    const int32_t cRequired = ReadAt<int32_t>(p0 + 32);
    const int32_t cbBlock = ReadAt<int32_t>(p0 + 36);
    const CLambda *plam = PProcOfTarget(ctx, hash);
    if (!plam)
        return;
    CAllocStackFrame frame;
    CValueReleaseList releaseList;
    uint8_t *pbBlock = PbArgBlock(ctx, pbInline, cbBlock, z != 0, params, grf, y, &releaseList);
    const int32_t cParam = std::max(params.ctype, 0);
    SSpliceParam *aparam = static_cast<SSpliceParam *>(PvScratchAlloc(uint64_t(cParam) * sizeof(SSpliceParam) + 8));
    const void **apvArg = static_cast<const void **>(PvScratchAlloc(uint64_t(cParam) * 8 + 8));
    int32_t ib = VarkSize(y);
    for (int32_t i = 0; i < cParam; ++i) {
        const splicetype type = params.atype[i];
        aparam[i] = {0, 0, type};
        ib = int32_t(PbAlign(pbBlock + ib, SpliceTypeAlign(type)) - pbBlock);
        apvArg[i] = (i < 32 && (grf >> i) & 1) ? pbBlock + ib : nullptr;
        ib += SpliceTypeSize(type);
    }
    const SSpliceSignature sig = {cParam, cRequired, aparam};
    void *pvResult = PvScratchAlloc(16);
    std::memset(pvResult, 0, 16);
    CSpliceThread *pthread = PSpliceThreadNew();
    if (!pthread)
        return;
    pthread->AddRef();
    pthread->SetSelf(ctx.ptarget);
    const CLambda lam = *plam;
    pthread->BeginCall(lam, SpliceTypeFromVark(y), &sig, apvArg, pvResult, 2);
    // The result is dropped; a thread that waits keeps its own reference.
    if (FVarkIsRef(y) && pthread->m_runState == kSpliceRunDead)
        ScriptValue::Release(pvResult, y);
    pthread->Release();
}

} // namespace

bool FSplicePropLayout(const uint8_t *pw, const uint8_t *pbEnd, const uint8_t **ppbValue,
                       const uint8_t **ppbNext)
{
    const splicetype type = splicetype(uint16_t(pw[2] | pw[3] << 8));
    const uint8_t *p0 = PbAlign(pw + 4, 8);
    const uint8_t *q0 = PbAlign(pw + 8, 8);
    switch (pw[0]) {
    case 14:
    case 15:
    case 24:
    case 179:
        *ppbValue = PbInlineValue(q0 + 24, type, ppbNext);
        break;
    case 20:
    case 25:
    case 26:
    case 180:
        *ppbValue = PbInlineValue(p0 + 48, type, ppbNext);
        break;
    case 33:
        *ppbValue = PbInlineValue(p0 + 8, type, ppbNext);
        break;
    case 27:
    case 28:
    case 34:
        *ppbValue = PbCallBlock(pw, pbEnd, ppbNext);
        return *ppbValue != nullptr;
    default:
        return false;
    }
    return !pbEnd || *ppbNext <= pbEnd;
}

CBasic *PResolveSpliceRefByName(const SSplicePropContext &ctx, uint64_t hash, int32_t cid)
{
    if (hash == kHashNone)
        return nullptr;
    CLo *plo =
        g_worldmgr.PFindObjectByName(kgrfScopeRefByName, hash, static_cast<CLo *>(ctx.pobjRefBase), nullptr);
    return PObjectOfClass(plo, cid);
}

CBasic *PResolveSpliceRef(const SSplicePropContext &ctx, const void *pvRef, int32_t cid)
{
    if (!pvRef)
        return nullptr;
    if (ctx.refMode == kSpliceRefByLink) {
        const int32_t iLink = ReadAt<int32_t>(static_cast<const uint8_t *>(pvRef));
        return iLink < 0 ? nullptr : PObjectOfClass(PGroupLinkedObject(ctx.pspawnCtx, iLink), cid);
    }
    return PResolveSpliceRefByName(ctx, ReadAt<uint64_t>(static_cast<const uint8_t *>(pvRef)), cid);
}

void ResolveSpliceRefList(const SSplicePropContext &ctx, const void *pvRefList, int32_t cid,
                          std::vector<CBasic *> *papobj)
{
    papobj->clear();
    if (!pvRefList)
        return;
    const uint8_t *pb = static_cast<const uint8_t *>(pvRefList);
    const void *const *apvRef = ReadAt<const void *const *>(pb);
    const int32_t c = ReadAt<int32_t>(pb + 8);
    for (int32_t i = 0; i < c && apvRef; ++i)
        papobj->push_back(PResolveSpliceRef(ctx, apvRef[i], cid));
}

void ResolveSpliceArgBlock(const SSplicePropContext &ctx, uint8_t *pbBlock, const SSpliceParamTypes &params,
                           uint32_t grfSupplied, vark vkResult, CValueReleaseList *preleaseList)
{
    if (preleaseList && FVarkIsRef(vkResult))
        preleaseList->SetKind(pbBlock, vkResult);
    int32_t ib = VarkSize(vkResult);
    for (int32_t i = 0; i < params.ctype; ++i) {
        const splicetype type = params.atype[i];
        uint8_t *pb = PbAlign(pbBlock + ib, SpliceTypeAlign(type));
        ib = int32_t(pb - pbBlock) + SpliceTypeSize(type);
        if (i >= 32 || !((grfSupplied >> i) & 1))
            continue;
        CSpliceList *plistNew = nullptr;
        if (type == kSpliceTypeProc) {
            const CLambda *plam = PProcOfTarget(ctx, ReadAt<uint64_t>(pb));
            std::memset(pb, 0, kcbSpliceProc);
            if (plam) {
                std::memcpy(pb, plam, kcbSpliceProc);
                ScriptValue::Retain(pb, kVarkProc);
                if (preleaseList)
                    preleaseList->SetKind(pb, kVarkProc);
            }
        } else if (FListType(type)) {
            plistNew = FClassType(ElementType(type))
                           ? PListOfRefs(ctx, ReadAt<const void *>(pb), CidOf(ElementType(type)))
                           : PListOfConst(ReadAt<const void *>(pb));
        } else if (FClassType(type)) {
            WriteAt<CBasic *>(pb, PResolveSpliceRef(ctx, ReadAt<const void *>(pb), CidOf(type)));
        }
        if (FListType(type)) {
            WriteAt<CSpliceList *>(pb, plistNew);
            if (plistNew && preleaseList) {
                plistNew->Retain();
                preleaseList->SetKind(pb, kVarkList);
            }
        }
    }
}

void ApplySplicePropertyBlock(const SSplicePropBlock &block, CBasic *ptarget, CSpawnable *pspawnCtx,
                              CBasic *pobjRefBase)
{
    if (!block.pbCode || !ptarget)
        return;
    SSplicePropContext ctx = {ptarget, pobjRefBase, pspawnCtx, block.refMode};
    if (!ctx.pobjRefBase && ptarget->ClassId() >= kcidWorldFirst && ptarget->ClassId() <= kcidWorldLast)
        ctx.pobjRefBase = ptarget;
    const uint8_t *pw = PbAlign(block.pbCode, 4);
    const uint8_t *pbValue = nullptr;
    const uint8_t *pbNext = nullptr;
    while (FSplicePropLayout(pw, nullptr, &pbValue, &pbNext)) {
        const uint8_t op = pw[0], y = pw[2], z = pw[3];
        const uint8_t *p0 = PbAlign(pw + 4, 8);
        switch (op) {
        case 14:
        case 15:
        case 25:
        case 26:
            StoreMember(ctx, pw, op <= 15 ? PbAlign(pw + 8, 8) : p0 + 24, pbValue);
            break;
        case 33:
            if (!FStoreVariable(ctx, ReadAt<uint64_t>(p0), splicetype(uint16_t(y | z << 8)), pbValue))
                return;
            break;
        case 27: {
            using PfnThunk = void (*)(void *, void *, uint32_t);
            const PfnThunk pfn = ReadAt<PfnThunk>(p0 + 8);
            const uint32_t grf = ReadAt<uint32_t>(p0);
            const SSpliceParamTypes params = {ReadAt<const int32_t *>(p0 + 16), ReadAt<int32_t>(p0 + 24)};
            CAllocStackFrame frame;
            CValueReleaseList releaseList;
            uint8_t *pbBlock =
                PbArgBlock(ctx, pbValue, ReadAt<int32_t>(p0 + 32), z != 0, params, grf, y, &releaseList);
            if (pfn)
                pfn(ptarget, pbBlock, grf);
            break;
        }
        case 20:
        case 24:
            StoreAccessor(ctx, pw, pbValue);
            break;
        case 28:
            CallNativeSite(ctx, pw, p0, pbValue);
            break;
        case 34:
            CallFunction(ctx, pw, p0, pbValue);
            break;
        default:
            // 179 and 180 stand for absent members.
            break;
        }
        pw = pbNext;
    }
}
