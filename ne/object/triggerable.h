#pragma once

#include "ne/core/refary.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"

constexpr int32_t kcidTriggerable = 3;
constexpr int32_t kcidTriggerableLast = 8;
constexpr int32_t kcidTriggerableGroup = 4;

// The definition of triggerables; nothing of its own yet.
struct STriggerableData : SLoData
{
};

// What scripts start and stop as a whole (effect fills, scripted projectiles, manifests).
// Each kind gives the three operations their meaning; the base does nothing and is never busy.
class CTriggerable : public CLo
{
public:
    QM_CLASS_IDENTITY(kcidTriggerable)

    virtual void Activate() {}
    // True while the thing is still working (a manifest still loading).
    virtual bool FIsBusy() const { return false; }
    virtual void Deactivate() {}
};

// A triggerable that forwards the three operations to its members, in the order they were
// added. Members are held weakly: one that despawns leaves a null slot that is skipped.
class CTriggerableGroup : public CTriggerable
{
public:
    QM_CLASS_IDENTITY(kcidTriggerableGroup)

    // "ADD_TRIGGER": a null member appends a null slot; a member added twice runs twice.
    void AddMember(CTriggerable *pmember) { m_apmember.Append(pmember); }
    void Activate() override;
    bool FIsBusy() const override;
    void Deactivate() override;

    CRefAry<CTriggerable> m_apmember{MEMK_Object};
};
