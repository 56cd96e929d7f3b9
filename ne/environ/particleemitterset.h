#pragma once

#include "ne/core/bitset.h"
#include "ne/object/socomponent.h"

struct SParticleSetDef;

// The particle emitters of a solid object's model. So far their binding and which emitters
// are enabled; every emitter starts enabled.
class CParticleEmitterSet : public CSoComponentOf<SParticleSetDef>
{
public:
    using CSoComponentOf::CSoComponentOf;

    void SetEmittersEnabled(int iBegin, int iEnd, bool fEnable) { m_emittersOff.AssignRangeGrowing(iBegin, iEnd, !fEnable); }
    bool FIsEmitterEnabled(int iEmitter) const { return !m_emittersOff.FIsSetChecked(iEmitter); }

    CBitSet m_emittersOff;
};
