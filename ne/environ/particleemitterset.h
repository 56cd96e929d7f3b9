#pragma once

#include "ne/object/socomponent.h"

struct SParticleSetDef;

// The particle emitters of a solid object's model. So far only their binding.
class CParticleEmitterSet : public CSoComponentOf<SParticleSetDef>
{
public:
    using CSoComponentOf::CSoComponentOf;
};
