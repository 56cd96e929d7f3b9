#include "ne/render/fxdeferred.h"

#include "ne/render/constblocklayout.h"
#include "ne/render/fxobjectclass.h"


QM_DEFINE_FX_CLASS(CFxDeferredObject, kcidFxDeferredObject)
QM_DEFINE_FX_CLASS(CFxDeferredObjectCharacterPrelit, kcidFxDeferredObjectCharacterPrelit)
QM_DEFINE_FX_CLASS(CFxDeferredBackfaceMeta, kcidFxDeferredBackfaceMeta)
QM_DEFINE_FX_CLASS(CFxDeferredAoMeta, kcidFxDeferredAoMeta)
QM_DEFINE_FX_CLASS(CFxDeferredEyeballMeta, kcidFxDeferredEyeballMeta)
QM_DEFINE_FX_CLASS(CFxDeferredDecalMeta, kcidFxDeferredDecalMeta)
QM_DEFINE_FX_CLASS(CFxDeferredPrelitMeta, kcidFxDeferredPrelitMeta)
QM_DEFINE_FX_CLASS(CFxDeferredSnowMeta, kcidFxDeferredSnowMeta)

namespace {

constexpr uint8_t kstageShared = 3;
constexpr float kflDepthOffset = 8e-06f; // clip-space depth offset of the overlay draws

bool FMovingKind(const CFx *pfx, int32_t techk)
{
    return FAnyObjectFeature(pfx->m_agrfFeature) || techk == 25;
}

} // namespace

CFxDeferredObject::CFxDeferredObject()
{
    m_passk = 6;
    m_bStencilWriteMask = 0xFF;
}

void CFxDeferredObject::ResolveParams()
{
    CFxObject::ResolveParams();
    ResolveDeferredPass();
}

void CFxDeferredObject::ResolveDeferredPass()
{
    const int32_t techk = TechniqueKind();
    const bool fVariant = FTechniqueVariant();
    if (fVariant)
        m_passk = techk == 23 ? 11 : 8;
    const bool fPrelitMotion = FHasFeature(318);
    if (fPrelitMotion) {
        m_passk = fVariant ? 13 : 12;
        SetPrevFrameFlag();
    }
    const bool fMoving = (FAnyObjectFeature(m_agrfFeature) || techk == 17 || techk == 25) &&
                         ClassId() != kcidFxDeferredAoMeta;
    if (fMoving && !fPrelitMotion && techk != 29) {
        if (m_passk < 6 || m_passk > 13)
            return;
        m_passk = fVariant ? 10 : 9;
        SetPrevFrameFlag();
    }
    if (techk == 29)
        m_passk = 27;
}

CFxDeferredAoMeta::CFxDeferredAoMeta()
{
    m_flScalar = kflDepthOffset;
}

void CFxDeferredAoMeta::ResolveParams()
{
    CFxDeferredObject::ResolveParams();
    switch (TechniqueKind()) {
    case 0:
        m_passk = 14;
        break;
    case 1:
        m_grfTargetMask |= 0x100;
        m_passk = 33;
        break;
    case 29:
        m_passk = 28;
        break;
    default:
        break;
    }
    if (FHasFeature(197))
        m_grfTargetMask |= 0xc07;
    FindParamByName("g_sceneScalar", &m_slotSceneScalar);
}

void CFxDeferredEyeballMeta::ResolveParams()
{
    CFxDeferredObject::ResolveParams();
    const int32_t techk = TechniqueKind();
    if (techk == 0 || techk == 25) {
        if (FMovingKind(this, techk)) {
            m_passk = 9;
            SetPrevFrameFlag();
        } else {
            m_passk = 6;
        }
        if (FHasAnyFeature({336, 337, 221}))
            m_bStencilRef = 8;
    } else if (techk == 1) {
        m_passk = 33;
        FindParamByName("g_sceneScalar", &m_slotSceneScalar);
    }
}

CFxDeferredDecalMeta::CFxDeferredDecalMeta()
{
    m_passk = 14;
    m_flScalar = kflDepthOffset;
}

void CFxDeferredDecalMeta::ResolveParams()
{
    CFxDeferredObject::ResolveParams();
    FindTextureByName(kstageShared, "g_texDecal", &m_texDecal);
    static const char *const s_apszG[5] = {"g_texg0", "g_texg1", "g_texg2", "g_texg3", "g_texg4"};
    for (int i = 0; i < 5; ++i)
        FindTextureByName(kstageShared, s_apszG[i], &m_atexG[i]);
    FindTextureByName(kstageShared, "g_texDecalExtra", &m_texDecalExtra);
    m_maskParamList4 = MaskOfParamsInList(PConstBlockLayout(kidLayoutViewInverse));

    const bool fGroup1 = FHasAnyFeature({7, 10, 25, 143, 159});
    const bool fGroup2 = FHasAnyFeature({317, 73, 79, 327, 159});
    const bool fGroup3 = FHasAnyFeature({3, 75});
    const bool fGroup4 = fGroup1 || FHasAnyFeature({245, 110, 343});
    if (FHasFeature(202) || fGroup3 || fGroup4 || fGroup2 || FHasFeature(176) || FHasFeature(351)) {
        m_fNoTargetBlend = true;
        if (FHasFeature(160))
            m_passk = 15;
    }

    const auto clear = [this](int bitFirst, int bitLast) {
        for (int bit = bitFirst; bit <= bitLast; ++bit)
            m_grfTargetMask &= ~(1u << bit);
    };
    if (FHasFeature(158))
        clear(0, 2);
    if (!fGroup1)
        clear(10, 11);
    if (!FHasFeature(3) || FHasFeature(75))
        clear(4, 5);
    if (!fGroup2)
        clear(12, 13);
    if (!FHasFeature(110))
        clear(9, 9);
    if (!FHasFeature(202))
        clear(3, 3);
    if (FHasFeature(14)) {
        m_grfTargetMask |= 0x7u << 20;
        m_passk = 16;
    }
    if (!FHasFeature(343))
        clear(8, 8);

    m_bStencilWriteMask = 0;
    m_fStencilOverride = 0;
    m_fDepthStencilA = FHasFeature(156);
    m_fDepthStencilB = FHasFeature(200);
}

CFxDeferredPrelitMeta::CFxDeferredPrelitMeta()
{
    m_passk = 12;
}

void CFxDeferredPrelitMeta::ResolveParams()
{
    CFxDeferredObject::ResolveParams();
    if (FTechniqueVariant())
        m_passk = 13;
    FindParamByName("g_gfade", &m_slotGlobFade);
    FindParamByName("g_opacity", &m_slotOpacity);
    if (FMovingKind(this, TechniqueKind()))
        SetPrevFrameFlag();
    FindTextureByName(kstageShared, "g_texPrelitA", &m_texPrelitA);
    FindTextureByName(kstageShared, "g_texPrelitB", &m_texPrelitB);
}

void CFxDeferredSnowMeta::ResolveParams()
{
    CFxDeferredObject::ResolveParams();
    if (FMovingKind(this, TechniqueKind())) {
        SetPrevFrameFlag();
        m_passk = FTechniqueVariant() ? 10 : 9;
    }
    FindParamByName("g_snowVector", &m_slotSnowVector);
}
