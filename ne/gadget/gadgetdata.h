#pragma once

#include "ne/object/sodata.h"
#include "ne/script/exprcode.h"

#include <cstdint>

constexpr int32_t kcidGadgetData = 734;

struct SAbilityTransition;
struct SGadgetSlot;
struct STargetingParams;

// An ability a gadget offers. Only what the definition's load hooks touch is spelled out; the
// gadget code reads the rest.
struct SAbilityEntry
{
    uint64_t m_key = ~0ull;
    uint64_t m_akeyAnim[4] = {~0ull, ~0ull, ~0ull, ~0ull};
    int32_t m_cAnim = 0;
    SAbilityTransition **m_aptransition = nullptr;
    int32_t m_ctransition = 0;
    const int32_t *m_atrigger = nullptr;
    int32_t m_ctrigger = 0;
    uint32_t m_grfChannel = 0;
    int32_t m_slot = 0;
    STargetingParams *m_ptargeting = nullptr;
    uint64_t m_keyDamageClass = ~0ull;
    uint64_t m_keyLinkedObject = ~0ull;
    uint8_t m_fRequestLast = 0;
    uint8_t m_fNoChannelClaim = 0;
    const uint64_t *m_akeyVariable = nullptr;
    int32_t m_ckeyVariable = 0;
    const void *m_aprereq = nullptr;
    int32_t m_cprereq = 0;
    SExprCode m_cond = {};
};

// A named condition.
struct SAbilityFilter
{
    uint64_t m_key = ~0ull;
    SExprCode m_cond = {};
};

// A way from one ability to others, on events, under a condition.
struct SAbilityTransition
{
    SAbilityEntry **m_apentryTarget = nullptr;
    int32_t m_centryTarget = 0;
    const int32_t *m_aevent = nullptr;
    int32_t m_cevent = 0;
    SExprCode m_cond = {};
};

// The definition of a gadget: its abilities and how they are grouped, filtered and chained.
// The constructor leaves its ten lists empty; the pack fills the rest.
struct SGadgetData : SSoData
{
    template <class T> struct SList
    {
        T *m_a = nullptr;
        int32_t m_c = 0;
    };

    // Load hook, after the solid-object definition's: resolves the class names pending in every
    // ability, filter and transition condition.
    static void Activate(SLoadable *pload);
    // Unload hook, after the solid-object definition's: drops the table of animation
    // references kept for this definition.
    static void Deactivate(SLoadable *pload);

    SList<SAbilityEntry> m_abilities;
    SList<const void> m_aliases;
    SList<SAbilityFilter> m_filters;
    SList<SAbilityTransition> m_transitions;
    SList<const SGadgetSlot> m_slots;
    SList<const STargetingParams> m_targeting;
    SList<const int32_t> m_triggers;
    SList<const int32_t> m_triggers2;
    SList<const void> m_listUnused9;
    SList<const void> m_listUnused10;
    // Filled by the pack; the constructor leaves these alone.
    int32_t m_kind = 0; // gadgetk
    uint64_t m_keyVariant = 0;
    uint64_t m_keyDropGroup = 0;   // -1 none
    uint64_t m_keyDamageGroup = 0; // -1 none
};
