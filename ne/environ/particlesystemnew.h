#pragma once

#include "ne/object/so.h"

#include <cfloat>
#include <cstdint>

class CParticleSystemInstance;
struct SParticleSystemNewData;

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

// A particle system placed in the world. While it plays it has at most one live instance,
// which it references weakly: the instance may die first, and may outlive it.
class CParticleSystemNew : public CXo, public CParticleEmitterNew
{
public:
    CParticleSystemNew() = default;
    // Lets go of its instance; the instance is not destroyed by this.
    ~CParticleSystemNew() override;
    QM_CLASS_IDENTITY(kcidParticleSystemNew)

    // Keeps an instance that still has an owner (it becomes this system's); lets a detached one
    // play out alone and takes a new one from the pool for the definition. Null for a system
    // without a definition.
    CParticleSystemInstance *PBindInstance(SParticleSystemNewData *pdef);

    CParticleSystemInstance *m_pinstance = nullptr; // weak: registered with the instance
    float m_flCountRatio = 1.0f;                    // PARTICLE_COUNT_RATIO
    float m_zSortOverride = FLT_MAX;                // SORT_DEPTH_OVERRIDE; FLT_MAX: not set
};

// The object as a particle system when it is exactly one; else null.
CParticleSystemNew *PParticleSystemNew(CLo *plo);
