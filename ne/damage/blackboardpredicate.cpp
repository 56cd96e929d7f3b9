#include "ne/damage/blackboardpredicate.h"

#include "ne/core/frameclock.h"
#include "ne/damage/blackboard.h"
#include "ne/mission/taskgraphmgr.h"

#include "ne/script/splicelist.h"

#include <cfloat>
#include <cstring>

namespace {

constexpr int kAnswerTrue = 1;
constexpr int kAnswerFalse = 0;
constexpr int kAnswerUndecided = -1;

int Expected(int fHolds, const SBlackboardPredicate &node)
{
    const int fExpect = (node.m_grf & kgrfPredNegate) ? 0 : 1;
    return fHolds == fExpect ? kAnswerTrue : kAnswerFalse;
}

const CVariant *PFactOf(const CBlackboard &bb, const SBlackboardPredicate &node)
{
    // Only one-key paths are stored on a blackboard of its own; longer ones pass through
    // characters' and conversations' blackboards, which the task graph never names.
    return node.CKey() == 1 ? bb.PFactFind(node.PKeys()[0]) : nullptr;
}

constexpr int32_t kTickNever = -14400;
constexpr float kTicksPerSecond = 1440.0f;

// Bound ops read the blackboard's own variables: a member at an offset in the object, or
// an accessor through its slot record. Neither answers undecided.
template <class T> T MemberRead(const CBlackboard &bb, uint64_t qwOffset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const char *>(&bb) + int32_t(uint32_t(qwOffset)), sizeof(T));
    return value;
}

// The largest native value a slot we compare holds (a matrix).
constexpr size_t kcbSlotValueMax = 64;

template <class T> T AccessorRead(const CBlackboard &bb, uint64_t qwSlot)
{
    alignas(16) unsigned char ab[kcbSlotValueMax] = {};
    if (const auto *pslot = reinterpret_cast<const SBlackboardSlot *>(uintptr_t(qwSlot)))
        if (SpliceTypeSize(pslot->m_type) <= int(sizeof(ab)))
            pslot->Read(bb, ab);
    T value;
    std::memcpy(&value, ab, sizeof(T));
    return value;
}

bool FInRange(float r, const SBlackboardPredicate &node)
{
    return node.RLow() <= r && r < node.RHigh();
}

// A time relative to the stamp in seconds; a never-set time lies infinitely far back.
float SecondsSince(int32_t tick, const SBlackboardPredicate &node, const SBlackboardStamp &stamp)
{
    float r = tick == kTickNever ? -FLT_MAX : float(int64_t(tick) - int64_t(stamp.m_tick)) / kTicksPerSecond;
    return (node.m_grf & kgrfPredNegateTime) ? -r : r;
}

// Whether the list an accessor yields holds the value, compared in the list's element
// width (the value's low bytes). The reference the accessor handed over is dropped.
bool FListHolds(const CBlackboard &bb, uint64_t qwSlot, const void *pvValue, size_t cbValue)
{
    CSpliceList *plist = AccessorRead<CSpliceList *>(bb, qwSlot);
    if (!plist)
        return false;
    uint64_t aqw[2] = {};
    const size_t cbElement = size_t(VarkSize(plist->kind));
    std::memcpy(aqw, pvValue, cbValue < sizeof(aqw) ? cbValue : sizeof(aqw));
    const bool fHolds = cbElement <= sizeof(aqw) && plist->FContains(aqw);
    plist->Release();
    return fHolds;
}

template <class T> bool FSetHolds(const SBlackboardPredicate &node, bool fMember, const CBlackboard &bb)
{
    const auto *pset = reinterpret_cast<const SPredicateSet *>(uintptr_t(node.m_qwA));
    if (!pset || pset->m_c <= 0 || !pset->m_pvValues)
        return false;
    const T value = fMember ? MemberRead<T>(bb, pset->m_qwOperand) : AccessorRead<T>(bb, pset->m_qwOperand);
    for (int i = 0; i < pset->m_c; ++i) {
        T valueSet;
        std::memcpy(&valueSet, static_cast<const char *>(pset->m_pvValues) + size_t(i) * sizeof(T), sizeof(T));
        if (valueSet == value)
            return true;
    }
    return false;
}

// The truth of a bound op before the node's negation; -1 for an op outside 18 to 66.
int BoundHolds(const CBlackboard &bb, const SBlackboardPredicate &node, const SBlackboardStamp &stamp)
{
    const uint64_t qwA = node.m_qwA;
    const uint64_t qwB = node.m_qwB;
    const uint8_t bExpected = uint8_t(qwB & 0xff);
    switch (node.m_op) {
    case PREDOPK_BoolMember: return MemberRead<uint8_t>(bb, qwA) == bExpected;
    case PREDOPK_BoolAccessor: return AccessorRead<uint8_t>(bb, qwA) == bExpected;
    case PREDOPK_PresentMember: return int(MemberRead<uintptr_t>(bb, qwA) != 0) == int(bExpected);
    case PREDOPK_PresentAccessor: return int(AccessorRead<uintptr_t>(bb, qwA) != 0) == int(bExpected);
    case PREDOPK_IntMember: return MemberRead<int32_t>(bb, qwA) == node.NFirstHalf();
    case PREDOPK_IntAccessor: return AccessorRead<int32_t>(bb, qwA) == node.NFirstHalf();
    case PREDOPK_EnumMember: return MemberRead<int32_t>(bb, qwA) == node.NSecondHalf();
    case PREDOPK_EnumAccessor: return AccessorRead<int32_t>(bb, qwA) == node.NSecondHalf();
    case PREDOPK_OidMember:
    case PREDOPK_TbidMember:
    case PREDOPK_AnidMember: return MemberRead<uint64_t>(bb, qwA) == qwB;
    case PREDOPK_OidAccessor:
    case PREDOPK_TbidAccessor:
    case PREDOPK_AnidAccessor: return AccessorRead<uint64_t>(bb, qwA) == qwB;
    case PREDOPK_EqualObjects:
    case PREDOPK_EqualOids:
    case PREDOPK_EqualTbids:
    case PREDOPK_EqualAnids: return MemberRead<uint64_t>(bb, qwA) == MemberRead<uint64_t>(bb, qwB);
    case PREDOPK_EqualBools: return MemberRead<uint8_t>(bb, qwA) == MemberRead<uint8_t>(bb, qwB);
    case PREDOPK_EqualEnums:
    case PREDOPK_EqualInts:
    case PREDOPK_EqualTimes: return MemberRead<int32_t>(bb, qwA) == MemberRead<int32_t>(bb, qwB);
    case PREDOPK_FloatMemberRange: return FInRange(MemberRead<float>(bb, qwA), node);
    case PREDOPK_FloatAccessorRange: return FInRange(AccessorRead<float>(bb, qwA), node);
    case PREDOPK_TimeMemberRange: return FInRange(float(MemberRead<int32_t>(bb, qwA)) / kTicksPerSecond, node);
    case PREDOPK_TimeAccessorRange:
        return FInRange(float(AccessorRead<int32_t>(bb, qwA)) / kTicksPerSecond, node);
    case PREDOPK_IntMemberRange: return FInRange(float(MemberRead<int32_t>(bb, qwA)), node);
    case PREDOPK_IntAccessorRange: return FInRange(float(AccessorRead<int32_t>(bb, qwA)), node);
    case PREDOPK_ObjectInList:
    case PREDOPK_EnumInList:
    case PREDOPK_OidInList:
    case PREDOPK_TbidInList:
    case PREDOPK_AnidInList: {
        // The member is read at its full width; the list compares its element width.
        const int cbMember = node.m_op == PREDOPK_EnumInList ? 4 : 8;
        uint64_t qwValue = 0;
        std::memcpy(&qwValue, reinterpret_cast<const char *>(&bb) + int32_t(uint32_t(qwA)), size_t(cbMember));
        return FListHolds(bb, qwB, &qwValue, sizeof(qwValue));
    }
    case PREDOPK_ListAccessorHasInt: {
        const int32_t n = node.NSecondHalf();
        return FListHolds(bb, qwA, &n, sizeof(n));
    }
    case PREDOPK_ListAccessorHasU64: return FListHolds(bb, qwA, &qwB, sizeof(qwB));
    case PREDOPK_OidMemberInSet:
    case PREDOPK_TypedMemberInSet:
    case PREDOPK_AnidMemberInSet: return FSetHolds<uint64_t>(node, true, bb);
    case PREDOPK_OidAccessorInSet:
    case PREDOPK_TypedAccessorInSet:
    case PREDOPK_AnidAccessorInSet: return FSetHolds<uint64_t>(node, false, bb);
    case PREDOPK_IntMemberInSet: return FSetHolds<int32_t>(node, true, bb);
    case PREDOPK_IntAccessorInSet: return FSetHolds<int32_t>(node, false, bb);
    case PREDOPK_MemberAllBits: {
        const uint32_t grfMask = uint32_t(node.NSecondHalf());
        return (uint32_t(MemberRead<int32_t>(bb, qwA)) & grfMask) == grfMask;
    }
    case PREDOPK_AccessorAllBits: {
        const uint32_t grfMask = uint32_t(node.NSecondHalf());
        return (uint32_t(AccessorRead<int32_t>(bb, qwA)) & grfMask) == grfMask;
    }
    case PREDOPK_MemberAnyBit: return (uint32_t(MemberRead<int32_t>(bb, qwA)) & uint32_t(node.NSecondHalf())) != 0;
    case PREDOPK_AccessorAnyBit:
        return (uint32_t(AccessorRead<int32_t>(bb, qwA)) & uint32_t(node.NSecondHalf())) != 0;
    case PREDOPK_TimeMemberSince: return FInRange(SecondsSince(MemberRead<int32_t>(bb, qwA), node, stamp), node);
    case PREDOPK_TimeAccessorSince:
        return FInRange(SecondsSince(AccessorRead<int32_t>(bb, qwA), node, stamp), node);
    default: return -1;
    }
}

int Evaluate(const CBlackboard &bb, const SBlackboardPredicateList &list, int inode,
             const SBlackboardStamp &stamp, int depth)
{
    if (inode < 0 || inode >= list.m_c || depth > list.m_c)
        return kAnswerUndecided;
    const SBlackboardPredicate &node = list.m_anode[inode];
    switch (node.m_op) {
    case PREDOPK_And:
    case PREDOPK_Or: {
        const bool fAnd = node.m_op == PREDOPK_And;
        bool fUndecided = false;
        for (int i = node.IChildFirst(); i < int(node.IChildEnd()); ++i) {
            const int answer = Evaluate(bb, list, i, stamp, depth + 1);
            if (answer == (fAnd ? kAnswerFalse : kAnswerTrue))
                return Expected(!fAnd, node);
            fUndecided |= answer == kAnswerUndecided;
        }
        return fUndecided ? kAnswerUndecided : Expected(fAnd, node);
    }
    case PREDOPK_Bool: {
        const CVariant *pvar = PFactOf(bb, node);
        if (!pvar)
            return kAnswerUndecided;
        int f;
        if (pvar->TypeCode() == kSpliceTypeBool)
            f = int(pvar->payload & 0xff) != 0;
        else if (pvar->FIsObject())
            f = pvar->PObject() != nullptr;
        else
            return kAnswerUndecided;
        return Expected(f == int(node.m_qwB & 0xff), node);
    }
    case PREDOPK_Int: {
        const CVariant *pvar = PFactOf(bb, node);
        if (!pvar || pvar->TypeCode() != kSpliceTypeInt)
            return kAnswerUndecided;
        return Expected(pvar->GetInt() == node.NFirstHalf(), node);
    }
    case PREDOPK_Range: {
        const CVariant *pvar = PFactOf(bb, node);
        if (!pvar)
            return kAnswerUndecided;
        float r;
        if (pvar->TypeCode() == kSpliceTypeInt)
            r = float(pvar->GetInt());
        else if (pvar->TypeCode() == kSpliceTypeFloat || pvar->TypeCode() == kSpliceTypeSysTime)
            r = pvar->GetFloat();
        else
            return kAnswerUndecided;
        return Expected(node.RLow() <= r && r < node.RHigh(), node);
    }
    case PREDOPK_TaskState: {
        const int state = stamp.m_presolver ? stamp.m_presolver->TaskStateByKeys(node.CKey(), node.PKeys())
                                            : PTaskGraphMgr()->TaskStateByKeys(node.CKey(), node.PKeys());
        if (state == -1)
            return kAnswerUndecided;
        return Expected(state == node.NFirstHalf(), node);
    }
    default: {
        const int fHolds = BoundHolds(bb, node, stamp);
        return fHolds < 0 ? kAnswerUndecided : Expected(fHolds, node);
    }
    }
}

} // namespace

int SBlackboardPredicate::CKey() const
{
    if (!(m_grf & kgrfPredKeyPath))
        return 1;
    const auto *ppath = reinterpret_cast<const SBlackboardKeyPath *>(uintptr_t(m_qwA));
    return ppath ? ppath->m_c : 0;
}

const uint64_t *SBlackboardPredicate::PKeys() const
{
    if (!(m_grf & kgrfPredKeyPath))
        return &m_qwA;
    const auto *ppath = reinterpret_cast<const SBlackboardKeyPath *>(uintptr_t(m_qwA));
    return ppath ? ppath->m_akey : nullptr;
}

float SBlackboardPredicate::RLow() const
{
    float r;
    const uint32_t u = uint32_t(m_qwB);
    std::memcpy(&r, &u, sizeof(r));
    return r;
}

float SBlackboardPredicate::RHigh() const
{
    float r;
    const uint32_t u = uint32_t(m_qwB >> 32);
    std::memcpy(&r, &u, sizeof(r));
    return r;
}

void SBlackboardStamp::Init(const IBlackboardTaskStates *presolver)
{
    m_tick = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    m_presolver = presolver;
}

bool CBlackboard::FPredicatesEvaluate(const SBlackboardPredicateList *plist,
                                      const SBlackboardStamp &stamp) const
{
    if (!plist || plist->m_c <= 0)
        return true;
    return Evaluate(*this, *plist, 0, stamp, 0) == kAnswerTrue;
}
