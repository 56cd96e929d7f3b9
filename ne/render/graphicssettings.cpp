#include "ne/render/graphicssettings.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/file/texman.h"
#include "ne/math/vec.h"

#include <algorithm>

#include <cstdint>

CGraphicsSettings g_graphicssettings;

namespace {

constexpr uint64_t kacbTextureBudget[] = {0x23000000, 0x46000000, 0x8c000000, 0x118000000};
constexpr float kHdrMaxLuminanceMin = 200.0f;
constexpr float kHdrMaxLuminanceMax = 1000.0f;

// Stores the new value and answers whether it counts as a change.
bool FTake(int32_t *pvalue, uint32_t valueNew, bool fForce)
{
    const int32_t value = static_cast<int32_t>(valueNew);
    if (!fForce && *pvalue == value)
        return false;
    *pvalue = value;
    return true;
}

} // namespace

uint64_t CbTextureBudgetFromQuality(int32_t quality)
{
    return quality >= 0 && quality < static_cast<int32_t>(std::size(kacbTextureBudget)) ? kacbTextureBudget[quality]
                                                                                      : kacbTextureBudget[1];
}

void CGraphicsSettings::ApplyConfig(const qv::SQvGraphicsConfig &config, bool fForce)
{
    if (fForce || m_upscaleMethod != static_cast<int32_t>(config.UpscaleMethod) ||
        m_upscaleQuality != static_cast<int32_t>(config.UpscaleQuality)) {
        m_upscaleMethod = static_cast<int32_t>(config.UpscaleMethod);
        m_upscaleQuality = static_cast<int32_t>(config.UpscaleQuality);
        m_fUpscalerReconfigure = true;
    }
    FTake(&m_aaMode, config.AA, fForce);
    if (FTake(&m_textureQuality, config.TextureQuality, fForce))
        g_texman.NoteMemoryPressure(CbTextureBudgetFromQuality(m_textureQuality));
    const int32_t terrainOld = m_terrainDetail;
    if (FTake(&m_terrainDetail, config.TerrainDetail, fForce)) {
        // Detail 0 and 1 share the terrain's build; only a forced 0 over 0 rebuilds it.
        const bool fSameBuild = (terrainOld == 0 && m_terrainDetail == 1) || (terrainOld == 1 && m_terrainDetail == 0);
        if (!fSameBuild)
            m_fTerrainRebuild = true;
    }
    if (FTake(&m_levelOfDetail, config.LevelOfDetail, fForce))
        m_fLodProxiesRefresh = true;
    if (FTake(&m_shadowQuality, config.ShadowQuality, fForce))
        m_fShadowMapsResize = true;
    if (FTake(&m_volumetricFogQuality, config.VolumetricFogQuality, fForce))
        m_fFogQualityChanged = true;
    FTake(&m_screenSpaceShadows, config.ScreenSpaceShadows, fForce);
    if (FTake(&m_screenSpaceReflections, config.ScreenSpaceReflections, fForce))
        m_fReflectionsRebuild = true;
    if (FTake(&m_dofQuality, config.DOFQuality, fForce))
        m_fDofRebuild = true;
    FTake(&m_textureFiltering, config.TextureFiltering, fForce);
    if (FTake(&m_ambientOcclusion, config.AmbientOcclusionQuality, fForce))
        m_fAmbientOcclusionRebuild = true;

    if (config.HDRMaxNits != m_hdrMaxLuminance)
        m_hdrMaxLuminance = std::clamp(config.HDRMaxNits, kHdrMaxLuminanceMin, kHdrMaxLuminanceMax);
    m_hdrPaperWhite = config.HDRPaperWhite;
    m_fovCorrection = config.FOVCorrection;
    m_fCaustics = config.WaterCaustics;
    m_fBloom = config.Bloom;
    m_fVignette = config.Vignette;
    m_motionBlur = config.MotionBlurScale;
    m_fHdrOn = config.HDR;
    qv::IQvMonitor *pmonitor = qv::GetMonitor();
    const qv::QvDisplayModeList *pmodes = pmonitor ? pmonitor->PMonitor(config.Monitor) : nullptr;
    m_fHdrAvailable = config.DirectX12 && pmodes && pmodes->hdrSupported;
}

bool CGraphicsSettings::FIsFrameGenMode1() const
{
    qv::IQvApp *papp = qv::GetApp();
    const qv::SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
    return pconfig && pconfig->FrameGen == qv::kFrameGenFsr;
}

float QualityDistanceBlend(float a, float b)
{
    if (g_graphicssettings.m_qualityLevel > 1)
        return a;
    const float s = SqrtEst(b);
    const float c = g_graphicssettings.m_lodSwitchDistance;
    const float cNear = 0.9f * c;
    if (s <= cNear)
        return b;
    if (s > c)
        return a;
    return cNear * cNear + (s - cNear) / (0.1f * c) * (a - cNear * cNear);
}
