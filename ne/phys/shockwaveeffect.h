#pragma once

#include "ne/object/so.h"
#include "ne/phys/shockwaveparams.h"

#include <cstdint>

struct SPhysShapeData;

constexpr int32_t kcidShockwaveEffect = 257;

// A placed shockwave: its parameters, an optional envelope shape that bounds and orients the
// blast, and the object it belongs to, which stands in for its parent (so damage it deals counts
// as the owner's). Fired through the world's shockwave manager. Main thread.
class CSpliceList;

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
    // "ENVELOPE_PHYS" by id, over the shape records of the effect's definition; definitions
    // carry none yet, so only -1 (no envelope) takes effect.
    void SetEnvelopePhysById(uint64_t id) { SetEnvelopePhys(id, nullptr, 0); }
    // "trigger": fires the shockwave now.
    void Fire();

    // Script members.
    float Radius() const { return m_params.radius; }
    void SetRadius(float radius) { m_params.radius = radius; }
    // A new list of the tag hashes.
    CSpliceList *PDamageTags() const;
    void SetDamageTags(const CSpliceList *plist);
    bool FClipToEnvelope() const { return m_params.fClipToEnvelope; }
    void SetClipToEnvelope(bool f) { m_params.fClipToEnvelope = f; }
    bool FUnspawnSource() const { return m_params.fUnspawnSource; }
    void SetUnspawnSource(bool f) { m_params.fUnspawnSource = f; }
    bool FBlockedByPhys() const { return m_params.fBlockedByPhys; }
    void SetBlockedByPhys(bool f) { m_params.fBlockedByPhys = f; }
    bool FShowAreaOfEffect() const { return m_params.fShowAreaOfEffect; }
    void SetShowAreaOfEffect(bool f) { m_params.fShowAreaOfEffect = f; }
    bool FCanDamageOwner() const { return m_fCanDamageOwner; }
    void SetCanDamageOwner(bool f) { m_fCanDamageOwner = f; }

    SShockwaveParams m_params;
    const SPhysShapeData *m_penvelope = nullptr;
    bool m_fCanDamageOwner = false; // "CAN_DAMAGE_OWNER"
    int32_t m_tickLastFired = -14400;

private:
    CBasic *m_pOwner = nullptr; // weak
};
