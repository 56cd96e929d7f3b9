#include "ne/environ/particleemitterdata.h"

#include "ne/environ/particlemanager.h"
#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/reflect/classfactory.h"
#include "ne/render/fxfile.h"
#include "ne/render/renderitemjobs.h"

#include <cstring>

QM_DEFINE_DATA_FACTORY(SParticleEmitterNewData, kcidParticleEmitterNewData)

namespace {

constexpr int32_t kresParticleTexture = 8;

// The shared reference of one of the emitter's compute techniques, made on first link.
void PrepareTechniqueRef(STechniqueRef **ppref, uint64_t hash)
{
    if (!*ppref) {
        *ppref = new STechniqueRef;
        InitHashRef(*ppref, hash);
    }
    ResolveTechniqueRef(*ppref);
}

void DestroyTechniqueRef(STechniqueRef **ppref)
{
    if (!*ppref)
        return;
    ReleaseTechniqueRef(*ppref);
    delete *ppref;
    *ppref = nullptr;
}

} // namespace

SParticleEmitterNewData::~SParticleEmitterNewData()
{
    delete[] m_abOwned;
}

void SParticleEmitterNewData::RequestTextures(SLoadable *pload)
{
    auto *pemitter = static_cast<SParticleEmitterNewData *>(pload);
    for (int32_t i = 0; i < pemitter->m_ctex; ++i) {
        SParticleTextureEntry &tex = pemitter->m_atex[i];
        tex.itex = g_texman.FHasResource(tex.hash);
        RequestTexmanResource(pemitter->m_ppackOwner, tex.hash, kresParticleTexture);
    }
}

void SParticleEmitterNewData::Link(SLoadable *pload)
{
    auto *pemitter = static_cast<SParticleEmitterNewData *>(pload);
    pemitter->m_iGpuRecord = -1;
    if (pemitter->m_drawmode != s_drawmodeNotDrawn) {
        if (pemitter->m_renderk == 0 || pemitter->m_renderk == 5) {
            if (const SFxFile *pfxfile = pemitter->m_pfxfileMaterial) {
                pemitter->m_pfxDraw = pfxfile->PFxForPass(s_ipassDraw);
                if (!pemitter->m_pfxDraw)
                    pemitter->m_pfxDraw = pfxfile->PFxForPass(s_ipassDrawFallback);
                pemitter->m_pfxShadow = pfxfile->PFxForPass(s_ipassShadow);
            }
        } else if (FParticleRenderKindBucketed(pemitter->m_renderk)) {
            g_particlemgr.AddBucketedEmitter(pemitter);
        }
    }

    const uint8_t *pbConst = pemitter->m_abConstInit.m_a;
    const int32_t cbConst = pemitter->m_abConstInit.m_c;
    if (pbConst && cbConst > 0) {
        AllocConstantBlockPersistent(&pemitter->m_constblock, uint32_t(cbConst));
        if (pemitter->m_constblock.m_pv)
            std::memcpy(pemitter->m_constblock.m_pv, pbConst, size_t(cbConst));
    }
    if (!pemitter->m_constblock.m_pv)
        pemitter->m_constblock = EmptyConstantBlock();

    PrepareTechniqueRef(&pemitter->m_ptechrefSpawn, pemitter->m_hashTechSpawn);
    PrepareTechniqueRef(&pemitter->m_ptechrefSimulate, pemitter->m_hashTechSimulate);
}

void SParticleEmitterNewData::Unlink(SLoadable *pload)
{
    auto *pemitter = static_cast<SParticleEmitterNewData *>(pload);
    FreeOwnedArray(&pemitter->m_constblock);
    g_particlemgr.RemoveBucketedEmitter(pemitter);
    DestroyTechniqueRef(&pemitter->m_ptechrefSpawn);
    DestroyTechniqueRef(&pemitter->m_ptechrefSimulate);
}
