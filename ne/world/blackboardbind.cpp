#include "ne/world/blackboardbind.h"

#include "ne/damage/blackboard.h"
#include "ne/damage/blackboardpredicate.h"
#include "ne/script/splicetype.h"

#include <vector>

namespace {

// One row of a test's binding table: a slot of this type code takes the value op (value
// slot) or the pointer op (pointer slot).
struct SBindRow
{
    int32_t type;
    int16_t opValue;
    int16_t opPointer;
};

constexpr int32_t kTypeTbid = kSpliceTypeOid + 1;
constexpr int32_t kTypeAnid = kSpliceTypeOid + 2;

bool FIsEnumType(int32_t type)
{
    return (type & (kSpliceTypeListBit | 0xF000)) == kSpliceTypeEnumBit;
}

bool FIsClassType(int32_t type)
{
    return (type & (kSpliceTypeListBit | 0xF000)) == kSpliceTypeObjectBit;
}

// A slot the binder may use: a value or pointer slot that is not excluded.
const SBlackboardSlot *PslotUsable(const SBlackboardTypeInfo &typeinfo, uint64_t key, uint32_t grfNeed)
{
    const SBlackboardSlot *pslot = typeinfo.PslotFind(key);
    if (!pslot || (pslot->m_grf & kgrfSlotExcluded) || !(pslot->m_grf & grfNeed))
        return nullptr;
    return pslot;
}

uint64_t QwSlotAddress(const SBlackboardSlot *pslot)
{
    return uint64_t(reinterpret_cast<uintptr_t>(pslot));
}

uint64_t QwOffset(const SBlackboardSlot *pslot)
{
    return uint64_t(uint32_t(pslot->m_ib));
}

void MarkBound(SBlackboardPredicate &node, int16_t op)
{
    node.m_op = op;
    node.m_grf |= kgrfPredKeyPath;
}

// Two value slots of one type compared for equality.
void BindEqual(SBlackboardPredicate &node, const SBlackboardTypeInfo &typeinfo)
{
    const SBlackboardSlot *pslotA = PslotUsable(typeinfo, node.m_qwA, kgrfSlotValue);
    const SBlackboardSlot *pslotB = PslotUsable(typeinfo, node.m_qwB, kgrfSlotValue);
    if (!pslotA || !pslotB || !(pslotA->m_grf & kgrfSlotValue) || !(pslotB->m_grf & kgrfSlotValue))
        return;
    if ((pslotA->m_grf & kgrfSlotAnyType) != (pslotB->m_grf & kgrfSlotAnyType) || pslotA->m_type != pslotB->m_type)
        return;
    const int32_t type = pslotA->m_type;
    int16_t op;
    if (type == kSpliceTypeBool)
        op = PREDOPK_EqualBools;
    else if (type == kSpliceTypeInt)
        op = PREDOPK_EqualInts;
    else if (type == kSpliceTypeOid)
        op = PREDOPK_EqualOids;
    else if (type == kTypeTbid)
        op = PREDOPK_EqualTbids;
    else if (type == kTypeAnid)
        op = PREDOPK_EqualAnids;
    else if (type == kSpliceTypeSysTime)
        op = PREDOPK_EqualTimes;
    else if (FIsEnumType(type))
        op = PREDOPK_EqualEnums;
    else if (FIsClassType(type))
        op = PREDOPK_EqualObjects;
    else
        return;
    node.m_qwA = QwOffset(pslotA);
    node.m_qwB = QwOffset(pslotB);
    MarkBound(node, op);
}

// A value slot looked up in a list read through a pointer slot of the list of its type.
void BindInList(SBlackboardPredicate &node, const SBlackboardTypeInfo &typeinfo)
{
    const SBlackboardSlot *pslotValue = PslotUsable(typeinfo, node.m_qwA, kgrfSlotValue);
    const SBlackboardSlot *pslotList = PslotUsable(typeinfo, node.m_qwB, kgrfSlotPointer);
    if (!pslotValue || !pslotList || !(pslotValue->m_grf & kgrfSlotValue) || !(pslotList->m_grf & kgrfSlotPointer))
        return;
    const int32_t type = pslotValue->m_type;
    if (pslotList->m_type != (type | kSpliceTypeListBit))
        return;
    int16_t op;
    if (type == kSpliceTypeOid)
        op = PREDOPK_OidInList;
    else if (type == kTypeTbid)
        op = PREDOPK_TbidInList;
    else if (type == kTypeAnid)
        op = PREDOPK_AnidInList;
    else if (FIsEnumType(type))
        op = PREDOPK_EnumInList;
    else if (FIsClassType(type))
        op = PREDOPK_ObjectInList;
    else
        return;
    node.m_qwA = QwOffset(pslotValue);
    node.m_qwB = QwSlotAddress(pslotList);
    MarkBound(node, op);
}

// A list read through a pointer slot of the given list type.
void BindListAccessor(SBlackboardPredicate &node, const SBlackboardTypeInfo &typeinfo, int32_t typeList,
                      int16_t op)
{
    const SBlackboardSlot *pslot = PslotUsable(typeinfo, node.m_qwA, kgrfSlotPointer);
    if (!pslot || !(pslot->m_grf & kgrfSlotPointer) || pslot->m_type != typeList)
        return;
    node.m_qwA = QwSlotAddress(pslot);
    MarkBound(node, op);
}

// The single-name tests: the first row whose type code is the slot's decides.
void BindByTable(SBlackboardPredicate &node, const SBlackboardTypeInfo &typeinfo)
{
    SBindRow arow[3] = {};
    int crow = 0;
    auto *pset = node.m_op == PREDOPK_InSet ? reinterpret_cast<SPredicateSet *>(uintptr_t(node.m_qwA)) : nullptr;
    switch (node.m_op) {
    case PREDOPK_Bool: arow[crow++] = {kSpliceTypeBool, PREDOPK_BoolMember, PREDOPK_BoolAccessor}; break;
    case PREDOPK_Int: arow[crow++] = {kSpliceTypeInt, PREDOPK_IntMember, PREDOPK_IntAccessor}; break;
    case PREDOPK_Enum: arow[crow++] = {node.NFirstHalf(), PREDOPK_EnumMember, PREDOPK_EnumAccessor}; break;
    case PREDOPK_Oid: arow[crow++] = {kSpliceTypeOid, PREDOPK_OidMember, PREDOPK_OidAccessor}; break;
    case PREDOPK_Range:
        arow[crow++] = {kSpliceTypeFloat, PREDOPK_FloatMemberRange, PREDOPK_FloatAccessorRange};
        arow[crow++] = {kSpliceTypeSysTime, PREDOPK_TimeMemberRange, PREDOPK_TimeAccessorRange};
        arow[crow++] = {kSpliceTypeInt, PREDOPK_IntMemberRange, PREDOPK_IntAccessorRange};
        break;
    case PREDOPK_InSet:
        if (!pset)
            return;
        arow[crow++] = {kSpliceTypeOid, PREDOPK_OidMemberInSet, PREDOPK_OidAccessorInSet};
        // Enum sets hold i32 values and enum variables are i32: they take the i32 set ops.
        if (FIsEnumType(pset->m_type))
            arow[crow++] = {pset->m_type, PREDOPK_IntMemberInSet, PREDOPK_IntAccessorInSet};
        else
            arow[crow++] = {pset->m_type, PREDOPK_TypedMemberInSet, PREDOPK_TypedAccessorInSet};
        arow[crow++] = {kTypeAnid, PREDOPK_AnidMemberInSet, PREDOPK_AnidAccessorInSet};
        break;
    case PREDOPK_EnumAll: arow[crow++] = {node.NFirstHalf(), PREDOPK_MemberAllBits, PREDOPK_AccessorAllBits}; break;
    case PREDOPK_EnumAny: arow[crow++] = {node.NFirstHalf(), PREDOPK_MemberAnyBit, PREDOPK_AccessorAnyBit}; break;
    // A time since the stamp binds to the time-since ops and an id of the second kind to
    // its equality ops: each test keeps its meaning once bound.
    case PREDOPK_TimeSince:
        arow[crow++] = {kSpliceTypeSysTime, PREDOPK_TimeMemberSince, PREDOPK_TimeAccessorSince};
        break;
    case PREDOPK_Tbid: arow[crow++] = {kTypeTbid, PREDOPK_TbidMember, PREDOPK_TbidAccessor}; break;
    default: return;
    }
    const uint64_t key = pset ? pset->m_qwOperand : node.m_qwA;
    const SBlackboardSlot *pslot = PslotUsable(typeinfo, key, kgrfSlotValue | kgrfSlotPointer);
    if (!pslot)
        return;
    const bool fValue = (pslot->m_grf & kgrfSlotValue) != 0;
    int16_t op = -1;
    for (int i = 0; i < crow && op < 0; ++i) {
        if (arow[i].type == pslot->m_type)
            op = fValue ? arow[i].opValue : arow[i].opPointer;
    }
    if (op < 0 && node.m_op == PREDOPK_Bool && (pslot->m_grf & kgrfSlotAnyType))
        op = fValue ? PREDOPK_PresentMember : PREDOPK_PresentAccessor;
    if (op < 0)
        return;
    const uint64_t qwOperand = fValue ? QwOffset(pslot) : QwSlotAddress(pslot);
    if (pset)
        pset->m_qwOperand = qwOperand;
    else
        node.m_qwA = qwOperand;
    MarkBound(node, op);
}

} // namespace

void BindBlackboardNames(const SBlackboardPredicateList *plist, int32_t cid)
{
    if (plist && plist->m_c > 0 && plist->m_anode)
        BindBlackboardNamesTo(plist, *CBlackboard::PTypeInfoGet(cid));
}

void BindBlackboardNamesTo(const SBlackboardPredicateList *plist, const SBlackboardTypeInfo &typeinfo)
{
    if (!plist || plist->m_c <= 0 || !plist->m_anode)
        return;
    // The nodes live in the loaded content, which is ours to rewrite while it links.
    auto *anode = const_cast<SBlackboardPredicate *>(plist->m_anode);
    // Each node is handled once, so children that name their ancestors cannot loop.
    std::vector<bool> afSeen(size_t(plist->m_c), false);
    std::vector<int> ainodeStack{0};
    while (!ainodeStack.empty()) {
        const int inode = ainodeStack.back();
        ainodeStack.pop_back();
        if (inode < 0 || inode >= plist->m_c || afSeen[size_t(inode)])
            continue;
        afSeen[size_t(inode)] = true;
        SBlackboardPredicate &node = anode[inode];
        if (node.m_grf & kgrfPredKeyPath)
            continue;
        switch (node.m_op) {
        case PREDOPK_And:
        case PREDOPK_Or:
            // Pushed last first, so children are handled in index order.
            for (int i = int(node.IChildEnd()) - 1; i >= node.IChildFirst(); --i)
                ainodeStack.push_back(i);
            break;
        case PREDOPK_Equal: BindEqual(node, typeinfo); break;
        case PREDOPK_InList: BindInList(node, typeinfo); break;
        case PREDOPK_ListHasInt:
            BindListAccessor(node, typeinfo, node.NFirstHalf() | kSpliceTypeListBit, PREDOPK_ListAccessorHasInt);
            break;
        case PREDOPK_ListHasU64: BindListAccessor(node, typeinfo, 0xb000, PREDOPK_ListAccessorHasU64); break;
        default: BindByTable(node, typeinfo); break;
        }
    }
}
