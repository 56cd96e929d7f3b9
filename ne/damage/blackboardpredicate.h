#pragma once

#include <cstdint>

// Compiled conditions over the facts of one blackboard. Content holds them as lists of nodes;
// node 0 is the root and the logic nodes name their children by index. Read-only data; the
// evaluation runs on the main thread.

// Tests a node makes. Ops 2 to 17 read facts by name (the ones not listed answer undecided
// so far); ops 18 to 66 read a blackboard variable bound to its slot: a member op at a
// member offset in the first operand, an accessor op through the slot record that the
// first operand points to (see SBlackboardSlot).
enum PREDOPK : int16_t
{
    PREDOPK_And = 0,
    PREDOPK_Or = 1,
    PREDOPK_Bool = 2,       // a bool equal to the expected byte, or an object's presence
    PREDOPK_Int = 3,        // an int equal to the first half
    PREDOPK_Enum = 4,
    PREDOPK_Oid = 5,
    PREDOPK_Equal = 6,      // two named facts
    PREDOPK_Range = 7,      // an int, float or time as float in [low, high)
    PREDOPK_InList = 8,     // the first named fact is in the second, a list
    PREDOPK_ListHasInt = 9,
    PREDOPK_InSet = 10,     // the first operand points to an SPredicateSet
    PREDOPK_EnumAll = 11,
    PREDOPK_EnumAny = 12,
    PREDOPK_TimeSince = 13,
    PREDOPK_TaskState = 14, // the state of the task named by the key path equals the first half
    PREDOPK_Tbid = 15,
    PREDOPK_ListHasU64 = 16,
    PREDOPK_Anid = 17,
    PREDOPK_FirstBound = 18,
    PREDOPK_BoolMember = 18,
    PREDOPK_BoolAccessor = 19,
    PREDOPK_PresentMember = 20,
    PREDOPK_PresentAccessor = 21,
    PREDOPK_IntMember = 22,
    PREDOPK_IntAccessor = 23,
    PREDOPK_EnumMember = 24,
    PREDOPK_EnumAccessor = 25,
    PREDOPK_OidMember = 26,
    PREDOPK_OidAccessor = 27,
    PREDOPK_TbidMember = 28,
    PREDOPK_TbidAccessor = 29,
    PREDOPK_AnidMember = 30,
    PREDOPK_AnidAccessor = 31,
    PREDOPK_EqualObjects = 32,
    PREDOPK_EqualBools = 33,
    PREDOPK_EqualEnums = 34,
    PREDOPK_EqualInts = 35,
    PREDOPK_EqualTimes = 36,
    PREDOPK_EqualOids = 37,
    PREDOPK_EqualTbids = 38,
    PREDOPK_EqualAnids = 39,
    PREDOPK_FloatMemberRange = 40,
    PREDOPK_FloatAccessorRange = 41,
    PREDOPK_TimeMemberRange = 42,
    PREDOPK_TimeAccessorRange = 43,
    PREDOPK_IntMemberRange = 44,
    PREDOPK_IntAccessorRange = 45,
    PREDOPK_ObjectInList = 46,
    PREDOPK_EnumInList = 47,
    PREDOPK_OidInList = 48,
    PREDOPK_TbidInList = 49,
    PREDOPK_AnidInList = 50,
    PREDOPK_ListAccessorHasInt = 51,
    PREDOPK_ListAccessorHasU64 = 52,
    PREDOPK_OidMemberInSet = 53,
    PREDOPK_OidAccessorInSet = 54,
    PREDOPK_TypedMemberInSet = 55,
    PREDOPK_TypedAccessorInSet = 56,
    PREDOPK_AnidMemberInSet = 57,
    PREDOPK_AnidAccessorInSet = 58,
    PREDOPK_IntMemberInSet = 59,
    PREDOPK_IntAccessorInSet = 60,
    PREDOPK_MemberAllBits = 61,
    PREDOPK_AccessorAllBits = 62,
    PREDOPK_MemberAnyBit = 63,
    PREDOPK_AccessorAnyBit = 64,
    PREDOPK_TimeMemberSince = 65,
    PREDOPK_TimeAccessorSince = 66,
    PREDOPK_Max = 66,
};

constexpr uint8_t kgrfPredNegate = 0x01;
constexpr uint8_t kgrfPredNegateTime = 0x02;
constexpr uint8_t kgrfPredKeyPath = 0x04;

// A key path: a count and the keys.
struct SBlackboardKeyPath
{
    int32_t m_c;
    int32_t m_nPad;
    uint64_t m_akey[1]; // m_c keys
};

// The constant set of a set op: the operand (a key for op 10; once bound, a member offset
// or a slot record address), the values (u64 or i32), their variant type code and count.
struct SPredicateSet
{
    uint64_t m_qwOperand;
    const void *m_pvValues;
    int32_t m_type;
    int32_t m_c;
};

// One node. The operands by op: a key (or, with kgrfPredKeyPath, a key-path pointer), or for
// AND/OR the child range {int16 first, uint16 end} in the low word of the first operand; the
// second operand holds the expected byte, a value in the low half, or two float bounds.
struct SBlackboardPredicate
{
    int16_t m_op;
    uint8_t m_grf;
    uint8_t m_abPad[5];
    uint64_t m_qwA;
    uint64_t m_qwB;

    // The key path of a key op: the path pointer, or the single key.
    int CKey() const;
    const uint64_t *PKeys() const;
    int16_t IChildFirst() const { return int16_t(m_qwA & 0xffff); }
    uint16_t IChildEnd() const { return uint16_t((m_qwA >> 16) & 0xffff); }
    int32_t NFirstHalf() const { return int32_t(uint32_t(m_qwB)); }
    int32_t NSecondHalf() const { return int32_t(uint32_t(m_qwB >> 32)); }
    float RLow() const;
    float RHigh() const;
};
static_assert(sizeof(SBlackboardPredicate) == 24);

struct SBlackboardPredicateList
{
    int32_t m_c;
    int32_t m_nPad;
    const SBlackboardPredicate *m_anode;
};

// A condition held in definition data: its predicate list and a pointer the compiler keeps.
// Empty (all zero) when constructed; the list points into the loaded content.
struct SExpressionRef
{
    SBlackboardPredicateList m_list{};
    const void *m_pvCompiled = nullptr;
};
static_assert(sizeof(SExpressionRef) == 24);

// A scored condition of a conversation line or a bark entry: its score, then its list.
struct SScoredRule
{
    float m_rScore = 0.0f;
    int32_t m_nPad = 0;
    SBlackboardPredicateList m_list{};
};
static_assert(sizeof(SScoredRule) == 24);

// Answers the state of a mission task named by a key path (-1 when unknown); the task graph
// passes its committed state or the working copy it is evaluating.
class IBlackboardTaskStates
{
public:
    virtual int TaskStateByKeys(int ckey, const uint64_t *akey) const = 0;

protected:
    ~IBlackboardTaskStates() = default;
};

// The moment a predicate list is evaluated at.
struct SBlackboardStamp
{
    int32_t m_tick = 0; // game time
    const IBlackboardTaskStates *m_presolver = nullptr;

    // The current game time and the resolver (null: the task graph's committed state).
    void Init(const IBlackboardTaskStates *presolver);
};

// Calls fn(ckey, akey) for every key or key path a list's key ops name (both keys of the
// two-key ops).
template <class F> void ForEachPredicateKey(const SBlackboardPredicateList &list, F fn)
{
    for (int i = 0; i < list.m_c; ++i) {
        const SBlackboardPredicate &node = list.m_anode[i];
        if (node.m_op >= 2 && node.m_op <= 17)
            fn(node.CKey(), node.PKeys());
    }
}
