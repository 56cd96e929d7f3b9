#include "ne/environ/particlesysteminstance.h"

#include "ne/core/slotheap.h"
#include "ne/environ/particleemitterdata.h"
#include "ne/environ/particlesystemnew.h"
#include "ne/environ/slotheaps.h"

#include <cfloat>
#include <cstring>

extern const uint32_t g_cbCParticleSystemInstance = sizeof(CParticleSystemInstance);

CParticleSystemInstance::CParticleSystemInstance(CParticleSystemNew *powner, SParticleSystemNewData *pdef)
    : m_powner(powner), m_pdef(pdef), m_zSortDetached(FLT_MAX)
{
    m_link.pinst = this;
    const uint32_t cbVars = pdef->m_abVarInit.m_a && pdef->m_abVarInit.m_c > 0 ? uint32_t(pdef->m_abVarInit.m_c) : 0;
    AllocConstantBlockPersistent(&m_constblock, s_cbSystemConstants + cbVars);
    uint8_t *pbVars = PbVariables();
    if (pbVars && cbVars > 0) // a definition without variables has no block to copy from
        std::memcpy(pbVars, pdef->m_abVarInit.m_a, cbVars);
    pdef->m_listInstance.Append(&m_link);
    for (int32_t i = 0; pdef->m_apemitter && i < pdef->m_cEmitter; ++i) {
        const SParticleEmitterNewData *pemitter = pdef->m_apemitter[i];
        if (pemitter && (pemitter->m_renderk == 4 || pemitter->m_renderk == 8))
            m_fRangeManaged = 0;
    }
}

CParticleSystemInstance::~CParticleSystemInstance()
{
    // The owner's weak reference is cleared with the back-pointer set.
    m_pdef->m_listInstance.Unlink(&m_link, &SParticleSystemNewData::s_curchainInstance);
    FreeOwnedArray(&m_constblock);
}

void *CParticleSystemInstance::operator new(size_t cb) noexcept
{
    return cb <= size_t(g_slotheapParticleSystemInstance.m_cbStride) ? g_slotheapParticleSystemInstance.PvAlloc()
                                                                    : nullptr;
}

void CParticleSystemInstance::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapParticleSystemInstance.Free(pv);
}

void CParticleSystemInstance::DeleteAllOf(SParticleSystemNewData *pdef)
{
    while (pdef->m_listInstance.m_pFirst)
        delete static_cast<SLink *>(pdef->m_listInstance.m_pFirst)->pinst;
}

uint8_t *CParticleSystemInstance::PbVariables() const
{
    return m_constblock.m_pv ? static_cast<uint8_t *>(m_constblock.m_pv) + s_cbSystemConstants : nullptr;
}

void CParticleSystemInstance::DetachFromOwner()
{
    if (!m_powner)
        return;
    m_posDetached = m_powner->GetPosWorld();
    m_flCountRatioDetached = m_powner->m_flCountRatio;
    m_zSortDetached = m_powner->m_zSortOverride != FLT_MAX ? m_powner->m_zSortOverride : m_posDetached.z;
    m_powner = nullptr;
}
