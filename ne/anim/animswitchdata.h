#pragma once

#include "ne/anim/animation.h"
#include "ne/script/exprcode.h"

#include <cstdint>

constexpr int32_t kcidAnimSwitchData = 1028;
constexpr int32_t kcidAnimNpcWoundedData = 1029;

struct SBlendSpace;
struct SPairAnchor;

// Clips disabled while the rule's condition is false.
struct SAvailabilityRule
{
    const int32_t *m_aiClip = nullptr;
    int32_t m_cClip = 0;
    uint64_t m_qwUnused = 0;
    SExprCode m_cond = {};
};
static_assert(sizeof(SAvailabilityRule) == 56);

// A condition that tag gates refer to by index: entry keys, kinds and flag values the gate's
// subject is tested against, and a condition program (none when its size is 0).
struct SSwitchCondition
{
    const uint64_t *m_akey = nullptr;
    int32_t m_ckey = 0;
    const int32_t *m_akind = nullptr;
    int32_t m_ckind = 0;
    const int32_t *m_aflag = nullptr;
    int32_t m_cflag = 0;
    uint64_t m_qwUnused = 0;
    SExprCode m_cond = {};
};
static_assert(sizeof(SSwitchCondition) == 88);

// A tag pair a gate lets through.
struct STagPair
{
    int32_t kind;
    int32_t value;
};

// Clips allowed only while the instance carries one of the gate's tags; condition -1 always holds.
struct STagGate
{
    int32_t m_id = 0;
    int32_t m_iCondition = -1;
    const int32_t *m_aiClip = nullptr;
    int32_t m_cClip = 0;
    const STagPair *m_atag = nullptr;
    int32_t m_ctag = 0;
};
static_assert(sizeof(STagGate) == 40);

// Interchangeable clips of which an instance keeps one; only kind 0 takes part in the choice.
struct SVariantGroup
{
    int32_t m_kind = 0;
    const int32_t *m_aiMember = nullptr;
    int32_t m_cMember = 0;
};
static_assert(sizeof(SVariantGroup) == 24);

// A clip of the from list may be left, inside its window of this name, for a clip of the to list.
struct SSwitchLink
{
    uint64_t m_hashWindow = 0;
    const int32_t *m_aiFrom = nullptr;
    int32_t m_cFrom = 0;
    const int32_t *m_aiTo = nullptr;
    int32_t m_cTo = 0;
};
static_assert(sizeof(SSwitchLink) == 40);

// How far motion plans and the alignment may correct a clip.
struct SClipMotionLimits
{
    float m_radHeading;   // radians
    float m_dTranslation; // a distance for plans, a rate per second for the alignment
    float m_dzDownRate;   // per second
    float m_dzUpRate;     // per second
    float m_radTurnRate;  // radians per second
    float m_rTimeScaleMin;
    float m_rTimeScaleMax;
    int32_t m_iPairGroup;
};
static_assert(sizeof(SClipMotionLimits) == 32);

// A per-clip partner offset of paired plays.
struct SPartnerOffset
{
    float x, y, z;
    float yaw; // radians
};

// The definition of switch animations: which clips an instance may enter at a given moment and
// how it crosses from one clip into another mid-clip. Filled by the pack; the constructor leaves
// every array empty. Its load hook also serves the wounded-NPC definition that derives from it.
struct SAnimSwitchData : SAnimationData
{
    template <class T> struct SArray
    {
        T *m_a = nullptr;
        int32_t m_c = 0;
    };

    // Resolves the class names pending in the condition programs of every availability rule
    // and every condition.
    static void OnLoaded(SLoadable *pload);

    uint64_t m_qwUnused0 = 0;
    float m_aflExtentNeg[4] = {};
    float m_aflExtentPos[4] = {};
    uint64_t m_aqwUnused1[2] = {};
    SArray<void> m_array1;
    SArray<const SBlendSpace> m_blendspaces;
    SArray<const uint64_t> m_array3;
    SArray<const SPairAnchor> m_pairanchors;
    SArray<const SClipMotionLimits> m_limits;
    SArray<const void *const> m_paramsets;
    SArray<SAvailabilityRule> m_rules;
    SArray<const SSwitchLink> m_links;
    SArray<void> m_array9;
    SArray<void> m_array10;
    SArray<const SVariantGroup> m_groups; // at most 8
    SArray<SSwitchCondition> m_conditions;
    SArray<const STagGate> m_gates;
    uint64_t m_qwUnset = 0;
    uint64_t m_aqwUnused2[2] = {};
    SArray<const SPartnerOffset> m_partneroffsets;
};
