#include "ne/environ/particlefragmentset.h"

#include "ne/environ/particleemitterdata.h"
#include "ne/environ/particlemanager.h"
#include "ne/environ/particlesystemdata.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/worldmgr.h"

QM_DEFINE_DATA_FACTORY(SParticleFragmentSetData, kcidParticleFragmentSetData)

uint32_t SParticleFragment::CRecord() const
{
    if (cfragment <= 0)
        return 0;
    const uint64_t cPerFragment = aoffset && coffset > 0 ? uint64_t(aoffset[coffset - 1]) + 1 : 1;
    const uint64_t c = cPerFragment * uint64_t(cfragment);
    return c > UINT32_MAX ? UINT32_MAX : uint32_t(c);
}

void SParticleFragmentSetData::Link(SLoadable *pload)
{
    auto *pset = static_cast<SParticleFragmentSetData *>(pload);
    for (const SParticleFragment &frag : pset->m_afrag) {
        if (frag.cfragment > 0)
            g_particlemgr.UseFragmentBuffer(frag.key, frag.pvRecords, frag.CRecord());
    }
    g_particlemgr.AddFragmentSet(pset);
}

void SParticleFragmentSetData::Unlink(SLoadable *pload)
{
    auto *pset = static_cast<SParticleFragmentSetData *>(pload);
    for (const SParticleFragment &frag : pset->m_afrag) {
        if (frag.cfragment > 0)
            g_particlemgr.UnuseFragmentBuffer(frag.key);
    }
    // An emitter may hold an entry of this set: every one finds its entry again.
    SDefinitionNode::CIter iter(g_worldmgr.PDefinitionListOfType(kcidParticleSystemNewData));
    while (SLoData *pdata = iter.PNext())
        static_cast<SParticleSystemNewData *>(pdata)->ForgetCachedFragments();
    g_particlemgr.m_fDefinitionsChanged = true;
    g_particlemgr.RemoveFragmentSet(pset);
}
