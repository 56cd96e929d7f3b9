#pragma once

#include "ne/math/fixedary.h"
#include "ne/math/flinch.h"

#include <cstdint>

class CAnimation;
class CLo;
struct SAnimationData;

// How a reaction animation receives an event's direction: the reference object whose frame
// measures it, the animation to spawn and the parameters of its weight slots (name hashes;
// -1 none).
struct SFlinchRig
{
    uint64_t hashRef;
    uint64_t hashAnim;
    uint64_t aHashParam[kcFlinchParam];

    // Each slot's parameter index in the animation's list; a missing or unnamed one keeps 0.
    static void ResolveParams(const SFlinchRig &rig, const SAnimationData *pdata,
                              CFixedAry<int, kcFlinchParam> *paiParam);
    // Sets the main animation's seven weights from the direction in the rig's frame.
    static void SetDirectionWeights(const SFlinchRig &rig, CAnimation *panim, const SVec4 &d);
    // Sets the side animation's mirroring and its four weights.
    static void SetSideWeights(const SFlinchRig &rig, CAnimation *panim, const SVec4 &d, bool fMirrored);
};

struct SFlinchRigSet
{
    SFlinchRig main;
    SFlinchRig sideAbove; // the event lies above the reference object
    SFlinchRig sideBelow;
};

// A character's flinch reactions: set 0 while an ability is active, set 1 otherwise; and the
// reaction category scripts open and close. Main thread.
struct SFlinchRigs
{
    static constexpr int32_t s_categoryNone = -1;

    // Opens category 0 or 1 when none is open; anything else changes nothing.
    static void BeginCategory(SFlinchRigs &rigs, int32_t category);
    static void EndCategory(SFlinchRigs &rigs);

    CLo *pOwner = nullptr;
    SFlinchRigSet aSet[2] = {};
    int32_t iCategory = s_categoryNone;
};
