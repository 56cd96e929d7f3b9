#pragma once

#include "ne/damage/blackboardpredicate.h"
#include "ne/reflect/loadable.h"

#include <cstdint>

constexpr int32_t kcidBehaviorNodeData = 1163;

// The definition of a behaviour-tree node, shared by the node data classes below it: the
// conditions the node is tested under, over its character's blackboard.
struct SBehaviorNodeData : SLoadable
{
    SExpressionRef m_exprStart;      // while the node is inactive
    SExpressionRef m_exprContinue;   // while it is active
    SExpressionRef m_exprActivation; // always

    // Load hook of the whole family: binds the three conditions to the character
    // blackboard's variables.
    static void Activate(SLoadable *pload);
};
