#pragma once

#include "ne/coop/snapshotcomp.h"
#include "ne/math/quat.h"

class CXo;

// Content bits of the transform component.
constexpr uint8_t kfXoSnapTransform = 0x01;
constexpr uint8_t kfXoSnapParent = 0x02;

// The transform snapshot component of a replicated solving object: its local transform, scale
// and attachment. The owner captures them when they change past fixed thresholds; receivers
// apply them, attaching to the replicated parent or waiting for it to appear. Main thread.
class CXoSolveSnapshotComp final : public CSnapshotComp
{
public:
    explicit CXoSolveSnapshotComp(CSnapObject *psnapobj);
    // Cancels a wait for the parent.
    ~CXoSolveSnapshotComp() override;

    void Read(CBitReader &reader, const SDirtyBlock &block) override;
    void Write(CBitWriter &writer, const SDirtyBlock &block) override;
    void Capture() override;
    void Apply() override;
    const char *PszName() const override { return "CXoSolveSnapshotComp"; }

    // Owner side: marks the component due and captures it when the object moved, turned,
    // rescaled or was attached elsewhere.
    void CheckSend();
    void SetParentWait(bool fWait);
    static void OnParentAppeared(CSnapObject *psnapobjParent, void *pvComp);

    CXo *PXoOwner() const;

    SVec4 m_pos = {0, 0, 0, 0};
    SQuat m_rot = g_quatIdentity;
    SVec4 m_scale = {1, 1, 1, 1};
    int32_t m_iParentBone = -1;
    int32_t m_idParent = -1; // snap id of the replicated parent, -1 none
    int32_t m_hsubWait = -1; // subscription while waiting for the parent
    uint8_t m_bContent = 0;  // kfXoSnap*
};
