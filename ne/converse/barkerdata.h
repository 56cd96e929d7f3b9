#pragma once

#include "ne/damage/blackboardpredicate.h"
#include "ne/object/lodata.h"
#include "ne/reflect/datalist.h"

#include <cstdint>

constexpr int32_t kcidBarkerData = 1094;

// A barker's rule for one signal (32 bytes).
struct SBarkerSignalRule
{
    int32_t m_signal;
    int32_t m_nPad;
    SExpressionRef m_expr; // over a generic blackboard
};
static_assert(sizeof(SBarkerSignalRule) == 32);

// A barker's rules; an empty condition means the rule is absent.
struct SBarkerData : SLoData
{
    SExpressionRef m_exprAuto; // over the barker's character blackboard
    SDataList<SBarkerSignalRule> m_asignal;
    SExpressionRef m_exprDamage; // over a damage result's blackboard

    // Load hook: binds every rule to the variables of the blackboard class it is tested on.
    static void Activate(SLoadable *pload);
};
