#include "ne/render/globset.h"

#include "ne/render/glob.h"

namespace {

// Creation order of instances; wraps at 16 bits like the field it feeds.
int16_t s_serialGlobSetNext = 0;

constexpr uint32_t kfGlobOwnSeed = 0x100;
constexpr uint32_t kfGlobSlotFlagSource = 0x4000;
constexpr uint32_t kfGlobSecondPath = 0x4000000;

// Stands in for a glob the definition lacks, so that every slot has one to read.
const SGlob *PEmptyGlob()
{
    static const SGlob s_globEmpty;
    return &s_globEmpty;
}

void InitSlot(CGlobSet::SGlobSlot *pslot, const SGlobSetDef &def, const SGlobEntry &entry, uint8_t bSeedOwner)
{
    const int iGlob = entry.m_grfGlob >> 2;
    const SGlob *pglob = iGlob < def.m_cGlob && def.m_apglob ? def.m_apglob[iGlob] : nullptr;
    if (!pglob)
        pglob = PEmptyGlob();
    pslot->pglob = pglob;
    pslot->pshader = pglob->m_pshader;

    uint8_t grf = (entry.m_grfBone & 1) ? kfGlobSlotHidden : 0;
    const int mode = (entry.m_grfBone >> 1) & 7;
    if (mode == 1 || mode == 3)
        grf |= kfGlobSlotDrawModeA;
    if (mode == 2 || mode == 3)
        grf |= kfGlobSlotDrawModeB;
    if (pglob->m_grf & kfGlobSecondPath)
        grf |= kfGlobSlotSecondPath;
    if (pglob->m_grf & kfGlobSlotFlagSource)
        grf |= kfGlobSlotGlobFlag;
    if (pglob->m_grfCount >> 24)
        grf |= kfGlobSlotAlwaysHidden | kfGlobSlotHidden;
    pslot->grf = grf;

    pslot->bSeed = static_cast<uint8_t>(entry.m_bSeed + ((pglob->m_grf & kfGlobOwnSeed) ? 0 : bSeedOwner));
    pslot->bFade = kbGlobSlotFadeFull;
    const int iXform = entry.m_iXform;
    pslot->bSeed2 = static_cast<uint8_t>(bSeedOwner - 27 * (iXform + iXform / 256));
    pslot->iwParamGroup = -1;
    if (entry.m_iDeformer == 255)
        pslot->iDeformer = -1;
    else
        pslot->iDeformer = static_cast<int16_t>(entry.m_iDeformer + ((entry.m_grfGlob & 2) ? 255 : 0));
    pslot->iXform = static_cast<int16_t>(iXform);
    pslot->iBone = static_cast<int16_t>(entry.m_grfBone >> 4);
}

} // namespace

CGlobSet *CGlobSet::Create(const SGlobSetDef *pdef, CSo *pso, uint8_t bSpawn)
{
    CGlobSet *pinst = new CGlobSet;
    pinst->m_pdef = pdef;
    pinst->m_pso = pso;
    pinst->m_bSpawn = bSpawn;
    pinst->m_serial = s_serialGlobSetNext;
    s_serialGlobSetNext = static_cast<int16_t>(s_serialGlobSetNext + 1);
    if (pdef) {
        pinst->m_kind = pdef->m_kind;
        pinst->m_grfPassMask = pdef->m_grfPassMask;
        for (int32_t i = 0; i < pdef->m_cparamdef; ++i)
            pinst->m_aparam.push_back(SModelParam{pdef->m_aparamdef[i]});
        if (pdef->m_cEntry > 0 && pdef->m_aentry) {
            pinst->m_aslot = new SGlobSlot[pdef->m_cEntry];
            pinst->m_cSlot = pdef->m_cEntry;
            // The owner's seed byte is not kept yet: slots seed from their entries alone.
            for (int32_t i = 0; i < pdef->m_cEntry; ++i)
                InitSlot(&pinst->m_aslot[i], *pdef, pdef->m_aentry[i], 0);
        }
    }
    return pinst;
}

void CGlobSet::SetGlobShader(int iGlob, const SShader *pshader, bool fForce)
{
    (void)fForce;
    if (iGlob < 0 || iGlob >= m_cSlot || !pshader)
        return;
    m_aslot[iGlob].pshader = pshader;
}

void CGlobSet::Delete(CGlobSet *pinst)
{
    if (!pinst)
        return;
    delete[] pinst->m_aslot;
    delete pinst;
}

bool CGlobSet::FWantsVelocity(const SGlobSlot *pslot) const
{
    (void)pslot;
    if (m_grfDraw & kfGlobSetDrawSmallOnScreen)
        return false;
    return (m_grfDraw & kfGlobSetDrawMotionVectors) != 0;
}
