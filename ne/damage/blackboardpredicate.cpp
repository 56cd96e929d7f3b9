#include "ne/damage/blackboardpredicate.h"

#include "ne/core/frameclock.h"
#include "ne/damage/blackboard.h"
#include "ne/mission/taskgraphmgr.h"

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
    default:
        return kAnswerUndecided;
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
