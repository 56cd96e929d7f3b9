#include "ne/environ/particlesystemnew.h"

#include "ne/reflect/classfactory.h"

QM_DEFINE_OBJECT_FACTORY(CParticleSystemNew)

void CParticleEmitterNew::Fire(int32_t seed)
{
    ++m_cFire;
    m_seedFire = seed;
}

CParticleSystemNew *PParticleSystemNew(CLo *plo)
{
    return plo && plo->ClassId() == kcidParticleSystemNew ? static_cast<CParticleSystemNew *>(plo) : nullptr;
}
