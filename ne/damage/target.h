#pragma once

#include "ne/core/ary.h"
#include "ne/math/vec.h"
#include "ne/traverse/traversalref.h"

#include <cstdint>

class CLo;

// What an action aims at.
enum targetk : int32_t
{
    TARGETK_None = -1,
    TARGETK_StepHit = 0,
    TARGETK_StepMiss = 1,
    TARGETK_Point = 2,
    TARGETK_Object = 3,
    TARGETK_Normal = 4,
    TARGETK_RangedHit = 5,
    TARGETK_RangedMiss = 6,
    TARGETK_StepParkour = 7,
    TARGETK_Interact = 8,
    TARGETK_MeleeTargetHit = 9,
    TARGETK_MeleeTargetMiss = 10,
    TARGETK_TargetList = 11,
};

// The target record: a kind and the data of that kind. Only the fields and
// accessors the network form reads so far. Main thread only.
class CTarget
{
public:
    // The object of StepHit, StepMiss and StepParkour targets; else null.
    CLo *PObject() const;
    // The object of Object, RangedHit and RangedMiss targets; else null.
    CLo *PAnchorObject() const;
    // The object of Interact targets; else null.
    CLo *PInteract() const;
    // The object of MeleeTargetHit and MeleeTargetMiss targets; else null.
    CLo *PMeleeTargetObject() const;
    // The world point of a Point target. Positions of objects come with the
    // transform layer; until then every other kind answers zero.
    SVec4 PosGet() const;
    SVec4 VectorGet() const { return m_vec; }
    // The offset of RangedHit and RangedMiss targets; else zero.
    SVec4 RangedOffsetGet() const;
    int32_t JntidGet() const { return m_jntid; }
    const CAry<CTarget *> *PTargetList() const { return &m_aryTargets; }

    targetk m_targetk = TARGETK_None;
    int32_t m_jntid = -1;                      // joint on the object; -1 the object's origin
    CLo *m_pObject = nullptr;                  // the kind's object
    SVec4 m_vec = g_vecZero;                   // point, local point, direction or offset, by kind
    STraversalRef m_traversal;                 // the site of a StepParkour target
    CAry<CTarget *> m_aryTargets{MEMK_Object}; // the targets of a TargetList
};
