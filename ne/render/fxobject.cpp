#include "ne/render/fxobject.h"

#include "ne/core/hashname.h"
#include "ne/render/constblocklayout.h"
#include "ne/render/fxobjectclass.h"

#include <algorithm>

QM_DEFINE_FX_CLASS(CFxObjectBase, kcidFxObjectBase)
QM_DEFINE_FX_CLASS(CFxObject, kcidFxObject)

namespace {

constexpr uint8_t kstageShared = 3;
constexpr uint8_t kstageFirst = 0;
constexpr int32_t ktechkWithProbeCurve = 23;
constexpr int32_t ktechkMoving = 25;

} // namespace

bool CFxObjectBase::FStreamUsed(int i) const
{
    const int32_t cid = ClassId();
    const int32_t techk = TechniqueKind();
    switch (i) {
    case 0:
    case 1:
    case 2:
        return true;
    case 3:
        return FHasAnyFeature({45, 263, 431});
    case 4:
        return !FHasFeature(128) && (cid == kcidFxCloth || cid == kcidFxSubsurface);
    case 5:
        return FHasFeature(362) || cid == kcidFxDeferredPrelitMeta;
    case 6:
        return FHasAnyFeature({299, 296, 45, 263, 431, 267, 270, 276}) || cid == kcidFxOutline ||
               cid == kcidFxFurMeta;
    case 7:
        return FHasAnyFeature({343, 348});
    case 8:
        return FHasFeature(23);
    case 9:
        return cid == kcidFxDiagnostic;
    case 10:
        return FHasAnyFeature({364, 365, 366});
    case 11:
        return FHasFeature(431) || FAnyObjectFeature(m_agrfFeature) || techk == ktechkWithProbeCurve ||
               techk == ktechkMoving;
    default:
        return false;
    }
}

void CFxObjectBase::ResolveParams()
{
    CFx::ResolveParams();
    SetInstancedDrawing(FHasFeature(91));
    m_grfInstanceStreams = 0;
    m_fAnimatesStream5 = m_fAnimatesStream7 = m_fAnimatesStream8 = false;
    if (m_fInstanced) {
        for (int i = 0; i < kcFxInstanceStream; ++i) {
            if (FStreamUsed(i))
                m_grfInstanceStreams |= 1u << i;
        }
    }
    m_maskParamList1 = MaskOfParamsInList(PConstBlockLayout(kidLayoutObject));
    m_maskParamList2 = MaskOfParamsInList(PConstBlockLayout(kidLayoutObjectEnv));
    m_maskParamList11 = MaskOfParamsInList(PConstBlockLayout(kidLayoutRequestCurve));

    if (m_grfStdConst & (1u << 6)) {
        m_probek = 1;
        m_grfConst |= kgrfFxConstProbeCell;
    } else if (m_grfStdConst & (1u << 7)) {
        m_probek = 2;
        m_grfConst |= kgrfFxConstProbeSample;
    }

    // Only the vertex-stream animations (the second list) feed the instance streams; the
    // binding's unfilled entries are not kinds.
    const int32_t iFirst = m_animbind.c1;
    const int32_t iLast = std::min(m_animbind.c1 + m_animbind.c2, int32_t(SMaterialAnimBinding::s_cEntry));
    for (int32_t i = iFirst; i < iLast; ++i) {
        const int32_t kind = m_animbind.akind[i];
        if (kind < 0)
            continue;
        if (kind != 27 && kind != 2 && FStreamUsed(5))
            m_fAnimatesStream5 = true;
        if (kind == 27 && FStreamUsed(7))
            m_fAnimatesStream7 = true;
        if (kind == 2 && FStreamUsed(8))
            m_fAnimatesStream8 = true;
    }
}

void CFxObject::FindParamByName(const char *pszName, int16_t *pslot) const
{
    FindParamSlot(uint64_t(HashName(pszName)), pslot);
}

void CFxObject::FindTextureByName(uint8_t stage, const char *pszName, uint8_t *preg) const
{
    FindTextureRegister(stage, uint64_t(HashName(pszName)), preg);
}

void CFxObject::ResolveParams()
{
    CFxObjectBase::ResolveParams();
    SetInstancedDrawing(FHasFeature(91));

    const int32_t techk = TechniqueKind();
    if (FHasAnyFeature({431, 318, 127, 270, 276, 298}))
        SetPrevFrameFlag();
    if ((FAnyObjectFeature(m_agrfFeature) || techk == ktechkMoving) &&
        (m_passk == 9 || m_passk == 10 || m_passk == 12 || m_passk == 13))
        SetPrevFrameFlag();
    if (ClassId() == kcidFxCloth)
        SetPrevFrameFlag();

    FindTextureByName(kstageShared, "g_texBlueNoise", &m_texBlueNoise);
    FindParamByName("g_fadeUnit", &m_slotFadeUnit);
    FindTextureByName(kstageFirst, "g_bufDeformer", &m_regSpareTexture);
    FindObjectParamSlots(m_aslotSun);
    FindParamByName("g_boxMatrix", &m_slotBoxMatrix);
    FindParamByName("g_boxAxes", &m_slotBoxAxes);
    FindParamByName("g_upAxis", &m_slotUpAxis);
    FindParamByName("g_shadingVector", &m_slotShadingVector);
    FindParamByName("g_tint", &m_slotTint);
    FindTextureByName(kstageShared, "g_texShading", &m_texShading);
    FindParamByName("g_distanceFade", &m_slotDistanceFade);
    FindTextureByName(kstageFirst, "g_texAux0", &m_texAux0);
    FindTextureByName(kstageFirst, "g_texAux1", &m_texAux1);
    FindTextureByName(kstageFirst, "g_texAux2", &m_texAux2);
    FindTextureByName(kstageShared, "g_texWorldMap", &m_texWorldMap);
    FindParamByName("g_worldMapMatrix", &m_slotWorldMapMatrix);
    FindParamByName("g_worldMapRange", &m_slotWorldMapRange);
    FindParamByName("g_grimeScale", &m_aslotSpare[0]);
    FindParamByName("g_grimeOffset", &m_aslotSpare[1]);
    FindTextureByName(kstageFirst, "g_texGrime", &m_aregSpareTexture[0]);
    FindTextureByName(kstageFirst, "g_texBlood", &m_aregSpareTexture[1]);
    FindParamByName("g_objectScale", &m_slotObjectScale);
    FindParamByName("g_ushell", &m_slotShellBase);
    FindParamByName("g_ushellPower", &m_slotShellPower);
    FindParamByName("g_ushellFade", &m_slotShellFade);
}
