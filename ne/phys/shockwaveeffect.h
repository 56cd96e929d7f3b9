#pragma once

#include "ne/object/so.h"
#include "ne/phys/shockwaveparams.h"

#include <cstdint>

struct SPhysShapeData;

constexpr int32_t kcidShockwaveEffect = 257;

// A placed shockwave: its parameters, an optional envelope shape that bounds and orients the
// blast, and the object it belongs to, which stands in for its parent (so damage it deals counts
// as the owner's). Fired through the world's shockwave manager. Main thread.
class CShockwaveEffect final : public CXo
{
public:
    CShockwaveEffect() = default;
    ~CShockwaveEffect() override;
    QM_CLASS_IDENTITY(kcidShockwaveEffect)

    // The owner, not the parent object.
    CLo *PParent() const override { return POwner(); }

    // "OWNER".
    CLo *POwner() const;
    void SetOwner(CLo *plo);
    // "ENVELOPE_PHYS": -1 clears the envelope; otherwise the first of the shape records whose
    // part reference is the id, or none.
    void SetEnvelopePhys(uint64_t id, const SPhysShapeData *adata, int cData);
    // "trigger": fires the shockwave now.
    void Fire();

    SShockwaveParams m_params;
    const SPhysShapeData *m_penvelope = nullptr;
    bool m_fCanDamageOwner = false; // "CAN_DAMAGE_OWNER"
    int32_t m_tickLastFired = -14400;

private:
    CBasic *m_pOwner = nullptr; // weak
};
