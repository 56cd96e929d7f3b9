#pragma once

#include "ne/damage/blackboard.h"
#include "ne/damage/blackboardpredicate.h"
#include "ne/object/lodata.h"

#include <cstdint>

constexpr int32_t kcidRuleData = 1057;

// The definition of a rule: the condition it accepts a step under, over the blackboard
// class it names.
struct SRuleData : SLoData
{
    SExpressionRef m_exprPredicate;
    int32_t m_cidBlackboard = kcidBlackboard;

    // Load hook: binds the condition's names to the variables of the rule's blackboard class.
    static void Activate(SLoadable *pload);
};
