#pragma once

#include "ne/object/so.h"

#include <cstdint>

constexpr int32_t kcidParticleSystemNew = 258;

// The emitting side of a particle system. So far a burst is only counted with its seed; the
// simulation of its particles is the particle manager's to add.
class CParticleEmitterNew
{
public:
    virtual ~CParticleEmitterNew() = default;

    // Starts a burst; seed -1 draws a fresh one.
    void Fire(int32_t seed);

    int32_t m_cFire = 0;
    int32_t m_seedFire = 0;
};

// A particle system placed in the world.
class CParticleSystemNew : public CXo, public CParticleEmitterNew
{
public:
    CParticleSystemNew() = default;
    ~CParticleSystemNew() override = default;
    QM_CLASS_IDENTITY(kcidParticleSystemNew)
};

// The object as a particle system when it is exactly one; else null.
CParticleSystemNew *PParticleSystemNew(CLo *plo);
