// The instructions that reach outside the value stack: members of engine objects, variables of
// other objects' environments, type assertions, typed lists, struct fields and strings.

#include "ne/anim/scripterror.h"
#include "ne/core/random.h"
#include "ne/core/str.h"
#include "ne/object/lo.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/oft.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicelist.h"
#include "ne/script/spliceops.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicesymbol.h"
#include "ne/symbols/memberfn.h"
#include "ne/world/loary.h"
#include "ne/world/memberaccess.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"

#include <algorithm>

namespace {

constexpr int32_t kcidWorldFirst = 2;
constexpr int32_t kcidWorldLast = 450;
constexpr uint32_t kgrfClassIndex = 0xFFF;

// The operand positions: p0 the first 8-aligned address at or after w+4, q0 at or after w+8.
const uint8_t *P0(const uint8_t *pw)
{
    return PbAlignUp(pw + 4, 8);
}

const uint8_t *Q0(const uint8_t *pw)
{
    return PbAlignUp(pw + 8, 8);
}

// The structure a member lives in: the resolver delegate's answer when it has a function. A
// delegate in code has the accessor thunk's layout {function; this-adjustment}.
uint8_t *PbMemberBase(void *pvObj, const uint8_t *pbDelegate, bool fStore)
{
    const SMemberFn mfn = ReadAt<SMemberFn>(pbDelegate);
    if (!mfn.FIsSet())
        return static_cast<uint8_t *>(pvObj);
    return static_cast<uint8_t *>(mfn.Call(pvObj, nullptr, fStore ? 1 : 0));
}

CSpliceList *PList(const uint8_t *pb)
{
    return ReadAt<CSpliceList *>(pb);
}

int32_t CList(const CSpliceList *plist)
{
    return plist ? plist->count : 0;
}

// A new list into a slot: registered on the stack and holding one reference.
void StoreNewList(CSpliceThread *pthread, uint8_t *pbSlot, CSpliceList *plist)
{
    WriteAt<CSpliceList *>(pbSlot, plist);
    if (!plist)
        return;
    plist->Retain();
    pthread->m_stack.releaseList.SetKind(pbSlot, kVarkList);
}

// A copy of a value into a stack slot; counted values are registered and retained.
void CopyOwnedToSlot(CSpliceThread *pthread, uint8_t *pbSlot, const void *pvValue, vark vk)
{
    std::memcpy(pbSlot, pvValue, size_t(VarkSize(vk)));
    if (FVarkIsRef(vk)) {
        ScriptValue::Retain(pbSlot, vk);
        pthread->m_stack.releaseList.SetKind(pbSlot, vk);
    }
}

// A null list where a list is written is an error; the compiled code makes lists exist first.
bool FListWritable(const CSpliceList *plist)
{
    if (plist)
        return true;
    FSpliceError(kScriptErrorRange);
    return false;
}

bool FObjectIsA(const CBasic *pobj, splicetype type, uint8_t fWorld)
{
    if (!pobj)
        return true;
    const int32_t cid = pobj->ClassId();
    if (!FClassIdIsA(cid, int32_t(uint32_t(type) & kgrfClassIndex)))
        return false;
    return !fWorld || (cid >= kcidWorldFirst && cid <= kcidWorldLast &&
                       static_cast<const CLo *>(pobj)->FIsLocallyOwned());
}

// Every element of an object list passes; an element list of kind 25 is tested recursively.
template <class Fn> bool FEveryElement(const CSpliceList *plist, Fn fn)
{
    if (!plist)
        return true;
    for (int32_t i = 0; i < plist->count; ++i) {
        const void *pv = plist->PvAt(i);
        if (plist->kind == kVarkList
                ? !FEveryElement(ReadAt<CSpliceList *>(static_cast<const uint8_t *>(pv)), fn)
                : !fn(ReadAt<CBasic *>(static_cast<const uint8_t *>(pv))))
            return false;
    }
    return true;
}

bool FCarriesTag(const CBasic *pobj, uint64_t tag)
{
    return !pobj || pobj->FSpliceEnvHasTag(tag);
}

constexpr int32_t kScriptErrorLookupListType = 4;
constexpr uint32_t kgrfScopeByName = 0x401010;
constexpr uint32_t kgrfScopeByNameList = 0x400800;
constexpr uint64_t kTagNone = ~0ull;

// The spawn-context object of the innermost environment that has one.
CBasic *PSpawnContextOfThread(const CSpliceThread *pthread)
{
    for (const CSpliceEnv *penv = pthread->m_penv; penv; penv = penv->m_pParent) {
        if (penv->m_pobjSpawnContext)
            return penv->m_pobjSpawnContext;
    }
    return nullptr;
}

CSpawnable *PSpawnableOf(CBasic *pobj)
{
    return pobj && FClassIdIsA(pobj->ClassId(), kcidSpawnable) ? static_cast<CSpawnable *>(pobj) : nullptr;
}

CLo *PWorldObjectOf(CBasic *pobj)
{
    if (!pobj)
        return nullptr;
    const int32_t cid = pobj->ClassId();
    return cid >= kcidWorldFirst && cid <= kcidWorldLast ? static_cast<CLo *>(pobj) : nullptr;
}

// Opcodes 172 to 174: a world object by link, by name or by a list of names into T-8. A found
// object container stands for its element list. When X is set the result is tested against the
// tag, or the inline type when the tag is -1; a list type tests every element of a container.
const uint8_t *PbOpLookup(CSpliceThread *pthread, const uint8_t *pw)
{
    const uint8_t op = pw[0], x = pw[1];
    const uint8_t *p0 = PbAlignUp(pw + 4, 8);
    const uint8_t *pbTest = op == 172 ? p0 : op == 173 ? p0 + 8 : p0 + 16;
    const uint8_t *pbNext = op == 172 ? (x ? p0 + 12 : pw + 4) : x ? pbTest + 12 : pbTest;
    uint8_t *t = pthread->m_stack.pbTop;
    CSpawnable *pspawnCtx = PSpawnableOf(PSpawnContextOfThread(pthread));
    CBasic *pobj = nullptr;
    if (!pspawnCtx) {
        FSpliceError(kScriptErrorWarning);
    } else if (op == 172) {
        pobj = PGroupLinkedObject(pspawnCtx, int32_t(uint16_t(pw[2] | pw[3] << 8)));
    } else if (op == 173) {
        pobj = g_worldmgr.PFindObjectByName(kgrfScopeByName, ReadAt<uint64_t>(p0), nullptr, pspawnCtx);
    } else {
        // The names form a list {pointer to the 64-bit hashes; int32 count}.
        const uint64_t *anameid = ReadAt<const uint64_t *>(p0);
        const int32_t cnameid = ReadAt<int32_t>(p0 + 8);
        if (anameid && cnameid > 0)
            pobj = g_worldmgr.PFindObjectByNameList(kgrfScopeByNameList, anameid, cnameid,
                                                    PWorldObjectOf(pthread->m_pobjSelf), pspawnCtx);
    }
    const bool fContainer = pobj && FClassIdIsA(pobj->ClassId(), kcidLoAry);
    const CSpliceList *plistContainer = fContainer ? PLoAryList(static_cast<CLo *>(pobj)) : nullptr;
    if (fContainer)
        WriteAt<const CSpliceList *>(t - 8, plistContainer);
    else
        WriteAt<CBasic *>(t - 8, pobj);
    if (!x || !pobj)
        return pbNext;
    const uint64_t tag = ReadAt<uint64_t>(pbTest);
    const splicetype type = splicetype(ReadAt<int32_t>(pbTest + 8));
    const auto fHolds = [&](const CBasic *pobjTest) {
        return tag == kTagNone ? FObjectIsA(pobjTest, type, 0) : FCarriesTag(pobjTest, tag);
    };
    if (!(uint32_t(type) & kSpliceTypeListBit)) {
        if (!fHolds(pobj))
            FSpliceError(kScriptErrorRange);
    } else if (!fContainer || !FEveryElement(plistContainer, fHolds)) {
        FSpliceError(kScriptErrorLookupListType);
    }
    return pbNext;
}

// Opcodes 20, 21, 22 and 24: a member behind an accessor delegate. The object slot and the
// value lie as for the members found by offset; the resolver's answer, when it has a
// function, is the structure the accessor is called on.
const uint8_t *PbOpAccessor(CSpliceThread *pthread, const uint8_t *pw)
{
    const uint8_t op = pw[0], x = pw[1];
    const vark vk = VarkFromSpliceType(splicetype(uint16_t(pw[2] | pw[3] << 8)));
    const bool fStore = op == 20 || op == 24;
    // A member record {accessor delegate; resolver delegate} for 22 and 24.
    const uint8_t *pbAccessor = op <= 21 ? P0(pw) : ReadAt<const uint8_t *>(P0(pw));
    const uint8_t *pbNext = op <= 21 ? P0(pw) + 48 : Q0(pw) + 24;
    uint8_t *t = pthread->m_stack.pbTop;
    const int cb = VarkSize(vk);
    uint8_t *pbObj = fStore ? PbAlignUp(t - x, 8) : PbAlignUp(t - x + cb, 8);
    void *pvObj = ReadAt<void *>(pbObj);
    // An accessor without a function is code the linker left unbound.
    const SMemberFn mfn = pbAccessor ? ReadAt<SMemberFn>(pbAccessor) : SMemberFn{};
    if (!mfn.FIsSet() || !pvObj) {
        FSpliceError(kScriptErrorRange);
        return pbNext;
    }
    void *pvTarget = PbMemberBase(pvObj, pbAccessor + kcbSpliceDelegate, fStore);
    if (!pvTarget) {
        FSpliceError(kScriptErrorRange);
        return pbNext;
    }
    if (fStore) {
        WriteMemberByVark(pvTarget, mfn, vk,
                          PbAlignUp(pbObj + 8, uintptr_t(std::max(VarkAlign(vk), 1))));
        return pbNext;
    }
    if (!ReadMemberByVark(pvTarget, mfn, vk, t - x))
        return pbNext;
    // The stack holds its own reference on a list or string it was handed.
    if ((vk == kVarkList || vk == kVarkString) && ReadAt<void *>(t - x)) {
        ScriptValue::Retain(t - x, vk);
        pthread->m_stack.releaseList.SetKind(t - x, vk);
    }
    return pbNext;
}

// Opcodes 52 and 201: sorting by a comparator Proc at T-24.
void OpSort(CSpliceThread *pthread, bool fCopy)
{
    uint8_t *t = pthread->m_stack.pbTop;
    CSpliceList *plist = PList(t - 32);
    const CLambda lam = ReadAt<CLambda>(t - 24);
    if (!lam.pbCode || (!fCopy && !plist)) {
        FSpliceError(kScriptErrorRange);
        if (fCopy)
            WriteAt<CSpliceList *>(t - 40, nullptr);
        return;
    }
    const CSpliceProcComparator cmp(lam, plist ? plist->kind : 0);
    if (fCopy)
        StoreNewList(pthread, t - 40, plist ? plist->SortedCopy(cmp.Cmp()) : PSpliceListNewOfKind(0));
    else
        plist->Sort(cmp.Cmp());
}

// Lists.
const uint8_t *PbOpList(CSpliceThread *pthread, const uint8_t *pw)
{
    SSpliceValueStack &st = pthread->m_stack;
    uint8_t *t = st.pbTop;
    const uint8_t op = pw[0], x = pw[1], y = pw[2], z = pw[3];
    const uint8_t *pbNext = pw + 4;
    switch (op) {
    case 156: {
        const int cb = VarkSize(y);
        if (x == 0) {
            StoreNewList(pthread, t - 8, PSpliceListNewOfKind(y));
            break;
        }
        uint8_t *pbElems = t - ((uint32_t(x) * uint32_t(cb) + 7) & ~7u);
        uint8_t *pbSlot = pbElems - ((8 + VarkAlign(y) - 1) / VarkAlign(y) * VarkAlign(y));
        StoreNewList(pthread, pbSlot, PSpliceListNew(x, pbElems, y, CSpliceList::kModeOwned));
        break;
    }
    case 157: {
        const SSpliceConstList *pconst = ReadAt<const SSpliceConstList *>(P0(pw));
        pbNext = P0(pw) + 8;
        if (!FSpliceStackEnsure(pthread, 16)) {
            FSpliceError(kScriptErrorRange);
            break;
        }
        uint8_t *pbSlot = PbAlignUp(st.pbTop, 8);
        st.pbTop = pbSlot + 8;
        StoreNewList(pthread, pbSlot,
                     pconst ? PSpliceListNew(int(pconst->c), pconst->pvData, vark(pconst->kind),
                                             CSpliceList::kModeConstant)
                            : PSpliceListNewOfKind(0));
        break;
    }
    case 208:
        if (!PList(t - 8))
            StoreNewList(pthread, t - 8, PSpliceListNewOfKind(0));
        break;
    case 158:
        WriteAt<int32_t>(t - 16, CList(PList(t - 8)));
        break;
    case 164:
        *(t - 16) = CList(PList(t - 8)) == 0;
        break;
    case 215:
        *(t - x) = ReadAt<uint32_t>(t - y + 8) < uint32_t(CList(PList(t - y)));
        break;
    case 148: {
        const CSpliceList *plist = PList(t - y);
        const int32_t i = ReadAt<int32_t>(t - y + 8);
        if (!plist || i < 0 || i >= plist->count) {
            FSpliceError(kScriptErrorRange);
            break;
        }
        std::memcpy(t - x, plist->PvAt(i), size_t(VarkSize(plist->kind)));
        break;
    }
    case 216: {
        const CSpliceList *plist = PList(t - 16);
        const int32_t i = ReadAt<int32_t>(t - 8);
        const bool fInside = i >= 0 && i < CList(plist);
        if (y) {
            WriteAt<int32_t>(t - x, fInside ? i : -1);
        } else if (fInside) {
            CopyOwnedToSlot(pthread, t - x, plist->PvAt(i), plist->kind);
        } else if (!plist || !FVarkIsRef(plist->kind)) {
            FSpliceError(kScriptErrorRange);
        }
        break;
    }
    case 149: {
        CSpliceList *plist = PList(t - x);
        if (!FListWritable(plist))
            break;
        const int32_t i = ReadAt<int32_t>(t - x + 8);
        if (i < 0 || i >= plist->count) {
            FSpliceError(kScriptErrorRange);
            break;
        }
        plist->SetAt(i, PbAlignUp(t - x + 12, uintptr_t(VarkAlign(plist->kind))));
        break;
    }
    case 160:
    case 161: {
        const CSpliceList *plist = PList(t - y);
        const int32_t i = plist && plist->kind == z ? plist->IndexOf(t - VarkSize(z)) : -1;
        if (op == 160)
            *(t - x) = i >= 0;
        else
            WriteAt<int32_t>(t - x, i);
        break;
    }
    case 163: {
        const CSpliceList *plist = PList(t - y);
        if (CList(plist) == 0) {
            FSpliceError(kScriptErrorRange);
            break;
        }
        const int32_t i = int32_t(IsaacGlobal().NextU32() % uint32_t(plist->count));
        std::memcpy(t - x, plist->PvAt(i), size_t(VarkSize(plist->kind)));
        break;
    }
    case 192:
    case 194:
    case 196: {
        CSpliceList *plist = PList(t - y);
        if (!FListWritable(plist))
            break;
        if (plist->count == 0)
            plist->kind = z;
        const int32_t i = op == 192 ? plist->count : op == 194 ? 0 : ReadAt<int32_t>(t - y + 8);
        if (plist->kind != z || i < 0 || i > plist->count) {
            FSpliceError(kScriptErrorRange);
            break;
        }
        plist->InsertAt(i, t - VarkSize(z));
        break;
    }
    case 193:
    case 195:
    case 197: {
        CSpliceList *plist = PList(t - y);
        const CSpliceList *plistOther = PList(t - 8);
        if (!FListWritable(plist) || CList(plistOther) == 0)
            break;
        if (plist->count == 0)
            plist->kind = plistOther->kind;
        const int32_t i = op == 193 ? plist->count : op == 195 ? 0 : ReadAt<int32_t>(t - y + 8);
        if (plist->kind != plistOther->kind || i < 0 || i > plist->count) {
            FSpliceError(kScriptErrorRange);
            break;
        }
        plist->InsertList(i, plistOther);
        break;
    }
    case 198:
    case 199: {
        CSpliceList *plist = PList(t - y);
        if (CList(plist) == 0 || plist->kind != z) {
            FSpliceError(kScriptErrorRange);
            break;
        }
        const int32_t i = op == 198 ? plist->count - 1 : 0;
        CopyOwnedToSlot(pthread, t - x, plist->PvAt(i), z);
        plist->RemoveRange(i, 1);
        break;
    }
    case 202: {
        CSpliceList *plist = PList(t - y);
        const int32_t i = plist && plist->kind == z ? plist->IndexOf(t - VarkSize(z)) : -1;
        if (i < 0) {
            FSpliceError(kScriptErrorRange);
            break;
        }
        plist->RemoveRange(i, 1);
        break;
    }
    case 209: {
        CSpliceList *plist = PList(t - 16);
        const int32_t iStart = ReadAt<int32_t>(t - 8), c = x ? ReadAt<int32_t>(t - 4) : 1;
        if (!FListWritable(plist))
            break;
        if (iStart < 0 || c < 0 || int64_t(iStart) + c > plist->count) {
            FSpliceError(kScriptErrorRange);
            break;
        }
        plist->RemoveRange(iStart, c);
        break;
    }
    case 53: {
        const CSpliceList *plist = PList(t - y);
        const uint8_t *pbValue = t - VarkSize(z);
        StoreNewList(
            pthread, t - x,
            CSpliceList::CSpliceListConcat(CList(plist), 1, plist ? plist->data : nullptr, pbValue, z));
        break;
    }
    case 159: {
        const CSpliceList *plistA = PList(t - 16), *plistB = PList(t - 8);
        const vark vk = CList(plistA) ? plistA->kind : plistB ? plistB->kind : 0;
        if (CList(plistA) && CList(plistB) && plistB->kind != vk) {
            FSpliceError(kScriptErrorRange);
            break;
        }
        StoreNewList(pthread, t - 24,
                     CSpliceList::CSpliceListConcat(CList(plistA), CList(plistB),
                                                    plistA ? plistA->data : nullptr,
                                                    plistB ? plistB->data : nullptr, vk));
        break;
    }
    case 54: {
        const CSpliceList *plist = PList(t - 8);
        StoreNewList(pthread, t - 16,
                     CList(plist) < 2 ? PSpliceListNewOfKind(plist ? plist->kind : 0)
                                      : PSpliceListNew(plist->count - 1, plist->PvAt(1), plist->kind,
                                                       CSpliceList::kModeOwned));
        break;
    }
    case 210: {
        const CSpliceList *plist = PList(t - 24);
        const int32_t iStart = x ? ReadAt<int32_t>(t - 16) : 0;
        const int32_t iEnd = y ? ReadAt<int32_t>(t - 12) : CList(plist);
        const int32_t dStep = z ? ReadAt<int32_t>(t - 8) : 1;
        CSpliceList *plistSlice = plist ? plist->Slice(iStart, iEnd, dStep) : nullptr;
        if (!plistSlice)
            FSpliceError(kScriptErrorRange);
        StoreNewList(pthread, t - 32, plistSlice);
        break;
    }
    case 162: {
        CSpliceList *plist = PList(t - 8);
        StoreNewList(pthread, t - 16, plist ? plist->ShuffledCopy() : PSpliceListNewOfKind(0));
        break;
    }
    case 52:
    case 201:
        OpSort(pthread, op == 52);
        break;
    case 200:
        if (CSpliceList *plist = PList(t - 8))
            plist->ShuffleInPlace();
        break;
    case 214: {
        const CSpliceList *plist = PList(t - 8);
        StoreNewList(pthread, t - 16, plist ? CSpliceList::CSpliceListCopy(plist) : PSpliceListNewOfKind(0));
        break;
    }
    case 50:
    case 206: {
        uint8_t *pbTarget = t - x;
        CSpliceList *plist = PList(pbTarget);
        const int32_t cCapacity = op == 50 ? CList(PList(pbTarget + 8)) : ReadAt<int32_t>(pbTarget + 8);
        if (!plist) {
            plist = PSpliceListNewOfKind(y);
            if (plist && cCapacity > 0)
                plist->Reserve(std::min(cCapacity, int32_t(CSpliceList::s_cElementMax)));
            StoreNewList(pthread, pbTarget, plist);
        }
        if (plist && plist->count == 0)
            plist->kind = y;
        if (plist && plist->kind == y)
            plist->InsertAt(plist->count, t - VarkSize(y));
        SpliceStackPopTo(pthread, pbTarget + (op == 50 ? 24 : 16));
        break;
    }
    case 51: {
        if (t[-1]) {
            CSpliceList *plist = PList(t - 25);
            const CSpliceList *plistSource = PList(t - 17);
            const int32_t i = ReadAt<int32_t>(t - 9);
            if (i >= 0 && i < CList(plistSource)) {
                if (!plist) {
                    plist = PSpliceListNewOfKind(plistSource->kind);
                    StoreNewList(pthread, t - 25, plist);
                }
                if (plist && plist->kind == plistSource->kind)
                    plist->InsertAt(plist->count, plistSource->PvAt(i));
            } else {
                FSpliceError(kScriptErrorRange);
            }
        }
        SpliceStackPopTo(pthread, t - 1);
        break;
    }
    default:
        break;
    }
    return pbNext;
}

} // namespace

const uint8_t *PbOpObject(CSpliceThread *pthread, const uint8_t *pw)
{
    SSpliceValueStack &st = pthread->m_stack;
    uint8_t *t = st.pbTop;
    const uint8_t op = pw[0], x = pw[1], y = pw[2], z = pw[3];
    const splicetype typeYz = splicetype(uint16_t(y | z << 8));
    const vark vkYz = VarkFromSpliceType(typeYz);
    switch (op) {
    // Members of engine objects, by byte offset.
    case 14:
    case 15:
    case 25:
    case 26: {
        const uint8_t *pbDelegate = op <= 15 ? Q0(pw) : P0(pw) + 24;
        uint8_t *pbObj = PbAlignUp(t - x, 8);
        void *pvObj = ReadAt<void *>(pbObj);
        const uint8_t *pbNext = op <= 15 ? Q0(pw) + 24 : P0(pw) + 48;
        if (!pvObj) {
            FSpliceError(kScriptErrorRange);
            return pbNext;
        }
        uint8_t *pbBase = PbMemberBase(pvObj, pbDelegate, true);
        if (!pbBase) {
            FSpliceError(kScriptErrorRange);
            return pbNext;
        }
        uint8_t *pbMember = pbBase + ReadAt<uint32_t>(pw + 4);
        const uint8_t *pbValue = PbAlignUp(pbObj + 8, uintptr_t(std::max(VarkAlign(vkYz), 1)));
        if ((op == 15 || op == 26) && FVarkIsRef(vkYz))
            ScriptValue::Assign(pbMember, pbValue, vkYz);
        else
            std::memcpy(pbMember, pbValue, size_t(op == 14 ? VarkPackedSize(vkYz) : VarkSize(vkYz)));
        return pbNext;
    }
    case 16:
    case 23: {
        const uint8_t *pbDelegate = op == 16 ? Q0(pw) : P0(pw) + 24;
        const uint8_t *pbNext = op == 16 ? Q0(pw) + 24 : P0(pw) + 48;
        const int cb = VarkSize(vkYz);
        void *pvObj = ReadAt<void *>(PbAlignUp(t - x + cb, 8));
        if (!pvObj) {
            FSpliceError(kScriptErrorRange);
            return pbNext;
        }
        const uint8_t *pbBase = PbMemberBase(pvObj, pbDelegate, false);
        if (!pbBase) {
            FSpliceError(kScriptErrorRange);
            return pbNext;
        }
        std::memcpy(t - x, pbBase + ReadAt<uint32_t>(pw + 4), size_t(cb));
        return pbNext;
    }
    // Members behind accessor delegates: inline (20, 21) or through a member record (24, 22).
    case 20:
    case 24:
    case 21:
    case 22:
        return PbOpAccessor(pthread, pw);
    // Absent members: a load gives zeros, a store does nothing.
    case 177:
    case 178:
        std::memset(t - x, 0, size_t(VarkSize(vkYz)));
        return op == 177 ? Q0(pw) + 24 : P0(pw) + 48;
    case 179:
        return Q0(pw) + 24;
    case 180:
        return P0(pw) + 48;
    // Variables of another object's script environment.
    case 17:
    case 33:
    case 18:
    case 32: {
        const uint64_t hash = ReadAt<uint64_t>(P0(pw));
        const uint8_t *pbNext = P0(pw) + 8;
        const bool fStore = op == 17 || op == 33;
        const int cb = VarkSize(vkYz);
        uint8_t *pbObj = fStore ? t - x : PbAlignUp(t - x + cb, 8);
        CBasic *pobj = ReadAt<CBasic *>(pbObj);
        if (!pobj) {
            FSpliceError(kScriptErrorRange);
            return pbNext;
        }
        int32_t ib = -1;
        CSpliceEnv *penv = (op == 17 || op == 18) ? PSpliceSymbolFindOwner(pobj->spliceEnv, hash, typeYz, &ib)
                                                  : PSpliceSymbolFindByKind(pobj->spliceEnv, hash, vkYz, &ib);
        if (!fStore) {
            if (penv && penv->m_pbLocals)
                std::memcpy(t - x, penv->m_pbLocals + ib, size_t(VarkPackedSize(vkYz)));
            else if (penv)
                std::memset(t - x, 0, size_t(VarkPackedSize(vkYz)));
            else
                FSpliceError(kScriptErrorRange);
            return pbNext;
        }
        if (!penv || !penv->m_pbLocals) {
            FSpliceError(kScriptErrorRange);
            return pbNext;
        }
        const uint8_t *pbValue = PbAlignUp(pbObj + 8, uintptr_t(std::max(VarkAlign(vkYz), 1)));
        if (FVarkIsRef(vkYz))
            penv->StoreValue(uint32_t(ib), pbValue, vkYz);
        else
            penv->WriteLocal(uint32_t(ib), pbValue, uint32_t(cb));
        return pbNext;
    }
    // Type assertions.
    case 134:
        if (!FObjectIsA(ReadAt<CBasic *>(t - 8), typeYz, x))
            FSpliceError(kScriptErrorRange);
        return pw + 4;
    case 135:
        if (!FEveryElement(PList(t - 8), [&](const CBasic *pobj) { return FObjectIsA(pobj, typeYz, x); }))
            FSpliceError(kScriptErrorRange);
        return pw + 4;
    case 136:
    case 137: {
        const uint64_t tag = ReadAt<uint64_t>(P0(pw));
        const bool fHolds =
            op == 136
                ? FCarriesTag(ReadAt<CBasic *>(t - 8), tag)
                : FEveryElement(PList(t - 8), [tag](const CBasic *pobj) { return FCarriesTag(pobj, tag); });
        if (!fHolds)
            FSpliceError(kScriptErrorRange);
        return P0(pw) + 8;
    }
    // Struct fields.
    case 167: {
        const CSpliceStruct *pstruct = ReadAt<CSpliceStruct *>(PbAlignUp(t - x + z, 8));
        if (!pstruct || uint32_t(y) + z > pstruct->size) {
            FSpliceError(kScriptErrorRange);
            return pw + 4;
        }
        std::memcpy(t - x, static_cast<const uint8_t *>(pstruct->data) + y, z);
        return pw + 4;
    }
    case 168: {
        const int cbAlign = std::max(VarkAlign(y), 1);
        const int p = (8 + cbAlign - 1) / cbAlign * cbAlign;
        const int cbStep = std::max(cbAlign, 8);
        const int xDist = p + (VarkSize(y) + cbStep - 1) / cbStep * cbStep;
        CSpliceStruct *pstruct = ReadAt<CSpliceStruct *>(t - xDist);
        if (!pstruct || x >= pstruct->fieldCount || pstruct->fieldKinds[x] != y) {
            FSpliceError(kScriptErrorRange);
            return pw + 4;
        }
        int aib[kcSpliceStructFieldMax];
        pstruct->GetFieldOffsets(aib);
        pstruct->SetField(aib[x], t - p, y);
        return pw + 4;
    }
    case 166: {
        const SSpliceStructKinds kinds = ReadAt<SSpliceStructKinds>(P0(pw));
        CSpliceStruct *pstruct = CSpliceStruct::CSpliceStructFrom(&kinds, t - x, CSpliceStruct::kModeOwned);
        WriteAt<CSpliceStruct *>(t - y, pstruct);
        if (pstruct) {
            pstruct->Retain();
            st.releaseList.SetKind(t - y, kVarkStruct);
        }
        return P0(pw) + 16;
    }
    case 213: {
        const CSpliceStruct *pstruct = ReadAt<CSpliceStruct *>(t - 8);
        CSpliceStruct *pcopy = pstruct ? CSpliceStruct::CSpliceStructCopy(pstruct) : nullptr;
        WriteAt<CSpliceStruct *>(t - 16, pcopy);
        if (pcopy) {
            pcopy->Retain();
            st.releaseList.SetKind(t - 16, kVarkStruct);
        }
        return pw + 4;
    }
    // Strings: the same string, or texts equal without regard to ASCII case.
    case 170:
    case 171: {
        const void *pvLeft = ReadAt<const void *>(t - 16), *pvRight = ReadAt<const void *>(t - 8);
        // A slot never written holds no block: it reads as the empty string.
        const char *pszLeft = pvLeft ? reinterpret_cast<const CStr *>(t - 16)->Psz() : "";
        const char *pszRight = pvRight ? reinterpret_cast<const CStr *>(t - 8)->Psz() : "";
        const bool fEqual = pvLeft == pvRight || CompareSzNoCase(pszLeft, pszRight) == 0;
        *(t - 24) = op == 170 ? fEqual : !fEqual;
        return pw + 4;
    }
    case 172:
    case 173:
    case 174:
        return PbOpLookup(pthread, pw);
    case 165: {
        // X 16-byte pairs, and the value's slot below them.
        uint8_t *pbPairs = t - 16 * int(x);
        COft *poft = COft::PNewFromPairs(pbPairs, x);
        WriteAt<COft *>(pbPairs - 8, poft);
        ScriptValue::Retain(pbPairs - 8, kVarkOft);
        st.releaseList.SetKind(pbPairs - 8, kVarkOft);
        return pw + 4;
    }
    case 217: {
        const SKeyedRow *prow = nullptr;
        for (const CSpliceEnv *penv = pthread->m_penv; penv; penv = penv->m_pParent) {
            if (penv->m_pclass) {
                prow = FindKeyedList(penv->m_pclass->m_akeyedRow, penv->m_pclass->m_ckeyedRow,
                                     ReadAt<uint64_t>(t - 16));
                break;
            }
        }
        const void *pvEntry = nullptr;
        if (prow && FindKeyedEntry(*prow, ReadAt<uint32_t>(t - 8), &pvEntry)) {
            WriteAt<const void *>(t - 24, pvEntry);
        } else {
            WriteAt<int64_t>(t - 24, -1);
            FSpliceError(kScriptErrorRange);
        }
        return pw + 4;
    }
    default:
        return PbOpList(pthread, pw);
    }
}
