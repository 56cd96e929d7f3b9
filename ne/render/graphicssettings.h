#pragma once

#include <cstdint>

namespace qv {
struct SQvGraphicsConfig;
}

// The renderer's quality settings, read through small accessors. Main thread.
class CGraphicsSettings
{
public:
    // Set by script natives; keeps the menu from steering the frame's latency options.
    bool ScriptRenderFlag() const { return m_fScriptRender != 0; }
    void SetScriptRenderFlag(bool fSet) { m_fScriptRender = fSet ? 1 : 0; }
    // The graphics configuration in force asks for FSR frame generation (frame-generation mode
    // 1); false while the platform has no application object.
    bool FIsFrameGenMode1() const;
    // Takes over an applied graphics configuration: with fForce every setting counts as
    // changed, else only those that differ from the stored values; each change marks what
    // depends on it for rebuild.
    void ApplyConfig(const qv::SQvGraphicsConfig &config, bool fForce);

    int32_t m_upscaleMethod = 0;
    int32_t m_upscaleQuality = 3;
    int32_t m_aaMode = 3;
    int32_t m_textureQuality = 2;
    int32_t m_terrainDetail = 2;
    int32_t m_levelOfDetail = 2;
    int32_t m_shadowQuality = 2;
    int32_t m_volumetricFogQuality = 2;
    int32_t m_screenSpaceReflections = 2;
    int32_t m_screenSpaceShadows = 2;
    int32_t m_dofQuality = 4;
    int32_t m_textureFiltering = 2;
    int32_t m_ambientOcclusion = 2;
    float m_hdrPaperWhite = 200.0f;
    int32_t m_cyRender = 1080;  // render height, pixels
    float m_lodScale = 1.0f;    // the level-of-detail scale the streaming measures with
    bool m_fCaustics = true;
    bool m_fBloom = true;
    bool m_fVignette = true;
    float m_motionBlur = 1.0f;
    float m_fovCorrection = 1.0f;
    float m_hdrMaxLuminance = 600.0f;
    bool m_fHdrOn = false;
    bool m_fHdrAvailable = false;

    // Rebuild marks raised by ApplyConfig for the render subsystems that own what changed.
    bool m_fUpscalerReconfigure = false;
    bool m_fTerrainRebuild = false;
    bool m_fLodProxiesRefresh = false;
    bool m_fShadowMapsResize = false;
    bool m_fReflectionsRebuild = false;
    bool m_fDofRebuild = false;
    bool m_fAmbientOcclusionRebuild = false;
    bool m_fFogQualityChanged = false;

    // The platform tier of the applied settings, 0 lowest: placed objects read it to pick
    // which of their platform bits decides whether they show, and the render reserve is sized by
    // it.
    int32_t m_platformTier = 0;
    int32_t m_qualityLevel = 2;         // graphics quality level; above 1 uses full LOD distances
    float m_lodSwitchDistance = 100.0f; // metres at which lower quality levels switch LOD weighting

private:
    unsigned char m_fScriptRender = 0;
};

// Texture budget in bytes of a texture quality; qualities outside 0..3 get the budget of 1.
uint64_t CbTextureBudgetFromQuality(int32_t quality);

// The one settings object, built before start-up.
extern CGraphicsSettings g_graphicssettings;

// The squared distance LOD and screen-size tests compare: a (weighted) above quality level 1;
// otherwise b (plain) up to 0.9 of the switch distance, a beyond it, and a blend between.
float QualityDistanceBlend(float a, float b);
