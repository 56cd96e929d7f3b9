#include "ne/environ/particlesystemnew.h"

#include "ne/environ/particlesysteminstance.h"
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

CParticleSystemNew::~CParticleSystemNew()
{
    if (!m_pinstance)
        return;
    // An instance still owned would keep a pointer to freed memory: it plays out alone.
    if (m_pinstance->m_powner == this)
        m_pinstance->DetachFromOwner();
    m_pinstance->referrers.Remove(&m_pinstance);
    m_pinstance = nullptr;
}

CParticleSystemInstance *CParticleSystemNew::PBindInstance(SParticleSystemNewData *pdef)
{
    if (m_pinstance && m_pinstance->m_powner) {
        m_pinstance->m_powner = this;
        return m_pinstance;
    }
    if (m_pinstance) {
        // Detached: it plays out alone.
        m_pinstance->referrers.Remove(&m_pinstance);
        m_pinstance = nullptr;
    }
    if (!pdef)
        return nullptr;
    auto *pinst = new CParticleSystemInstance(this, pdef);
    if (!pinst)
        return nullptr;
    m_pinstance = pinst;
    pinst->referrers.Add(&m_pinstance);
    return pinst;
}
