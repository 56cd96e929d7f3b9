#pragma once

#include <cstdint>

// Compiled conditions over the facts of one blackboard. Content holds them as lists of nodes;
// node 0 is the root and the logic nodes name their children by index. Read-only data; the
// evaluation runs on the main thread.

// Tests a node makes (the ones content of this engine compiles to so far; any other op
// answers undecided).
enum PREDOPK : int16_t
{
    PREDOPK_And = 0,
    PREDOPK_Or = 1,
    PREDOPK_Bool = 2,       // a bool equal to the expected byte, or an object's presence
    PREDOPK_Int = 3,        // an int equal to the first half
    PREDOPK_Range = 7,      // an int, float or time as float in [low, high)
    PREDOPK_TaskState = 14, // the state of the task named by the key path equals the first half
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
