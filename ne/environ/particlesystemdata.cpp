#include "ne/environ/particlesystemdata.h"

#include "ne/environ/particleemitterdata.h"
#include "ne/environ/particlesysteminstance.h"
#include "ne/reflect/classfactory.h"

QM_DEFINE_DATA_FACTORY(SParticleSystemNewData, kcidParticleSystemNewData)

void SParticleDefList::Append(SParticleDefLink *plink)
{
    plink->m_pNext = nullptr;
    plink->m_pPrev = m_pLast;
    (m_pLast ? m_pLast->m_pNext : m_pFirst) = plink;
    m_pLast = plink;
}

void SParticleDefList::Unlink(SParticleDefLink *plink, CListCursorChain *pcurchain)
{
    if (!plink->m_pPrev && m_pFirst != plink)
        return;
    SParticleDefLink **ppNextWordBefore = plink->m_pPrev ? &plink->m_pPrev->m_pNext : &m_pFirst;
    SParticleDefLink **ppPrevWordAfter = plink->m_pNext ? &plink->m_pNext->m_pPrev : &m_pLast;
    pcurchain->OnUnlink(&plink->m_pNext, ppNextWordBefore, &plink->m_pPrev, ppPrevWordAfter);
    *ppNextWordBefore = plink->m_pNext;
    *ppPrevWordAfter = plink->m_pPrev;
    plink->m_pNext = nullptr;
    plink->m_pPrev = nullptr;
}

void SParticleDefList::UnlinkAll(CListCursorChain *pcurchain)
{
    while (m_pFirst)
        Unlink(m_pFirst, pcurchain);
}

SParticleSystemNewData::~SParticleSystemNewData()
{
    CParticleSystemInstance::DeleteAllOf(this);
    UnlinkObjects(&m_listSystem);
}

void SParticleSystemNewData::ForgetCachedFragments()
{
    if (!m_apemitter)
        return;
    for (int32_t i = 0; i < m_cEmitter; ++i) {
        if (m_apemitter[i])
            m_apemitter[i]->m_pfragCached = nullptr;
    }
}

void SParticleSystemNewData::OnParticleDefinitionUnlinked(SLoadable *pload)
{
    auto *psys = static_cast<SParticleSystemNewData *>(pload);
    CParticleSystemInstance::DeleteAllOf(psys);
    psys->ForgetCachedFragments();
}
