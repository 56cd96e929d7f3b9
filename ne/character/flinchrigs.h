#pragma once

#include "ne/core/refary.h"
#include "ne/math/fixedary.h"
#include "ne/math/flinch.h"

#include <cstdint>

class CAnimation;
class CLo;
class CXo;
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
    // Spawns the main animation as a child of the owner (from its definition table) and sets its
    // seven weights from the direction in the rig's frame; the animation joins the reference
    // array when one is given. Nothing when it cannot be spawned.
    static void ApplyDirection(const SFlinchRig &rig, CXo *pxoOwner, const SVec4 &d, CRefAry<CLo> *paref);
    // The same for a side animation: its mirroring and its four weights.
    static void ApplySide(const SFlinchRig &rig, CXo *pxoOwner, const SVec4 &d, bool fMirrored,
                          CRefAry<CLo> *paref);
    // The weights alone, on an animation there is already.
    static void SetDirectionWeights(const SFlinchRig &rig, CAnimation *panim, const SVec4 &d);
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

    // The whole reaction to one event: position in the owner's frame, direction in world space.
    // Every animation spawned joins the reference array when one is given. A zero direction, or a
    // reference object that is missing or no transform object, stops it.
    static void Play(const SFlinchRigs &rigs, const SVec4 &pos, const SVec4 &dir, CRefAry<CLo> *paref);
    // Opens category 0 or 1 when none is open; anything else changes nothing.
    static void BeginCategory(SFlinchRigs &rigs, int32_t category);
    static void EndCategory(SFlinchRigs &rigs);

    CXo *pOwner = nullptr;
    SFlinchRigSet aSet[2] = {};
    int32_t iCategory = s_categoryNone;
};
