#pragma once

#include "ne/render/fxdeferred.h"
#include "ne/render/globset.h"
#include "ne/scene/lightingbinding.h"
#include "ne/scene/shadowreceiverbinding.h"

// The effects of characters' special materials: each maps the technique kinds its shaders
// declare to the passes their items draw in, and finds its own per-draw parameters.

class CFxCloth : public CFxDeferredObjectCharacterPrelit
{
public:
    QM_FX_IDENTITY
    void ResolveParams() override;
    // Writes its per-draw values and sets the state of its technique kind around the draw.
    bool ApplyRenderState(SItemRun *prun) override;
};

// Fur drawn as stacks of shells in some of its passes.
class CFxFurMeta : public CFxDeferredObject
{
public:
    QM_FX_IDENTITY
    void ResolveParams() override;
    // Writes its per-draw values and sets the state of its technique kind around the draw.
    bool ApplyRenderState(SItemRun *prun) override;

    int16_t m_slotViewForward = -1;
    int16_t m_slotDepthLinear = -1;
    int16_t m_slotTargetSize = -1;
    int16_t m_slotJitterA = -1;
    int16_t m_slotJitterB = -1; // written only with the first pair
    uint8_t m_texTarget = 0xFF; // first colour texture of the bound target set
    uint8_t m_texScene = 0xFF;  // a global texture of the scene renderer
    uint8_t m_texTableTarget = 0xFF;
};

class CFxHairRuby : public CFxDeferredObjectCharacterPrelit
{
public:
    CFxHairRuby();
    QM_FX_IDENTITY
    void ResolveParams() override;
    // Writes its per-draw values and sets the state of its technique kind around the draw.
    bool ApplyRenderState(SItemRun *prun) override;

    uint8_t m_texScene = 0xFF;
    int16_t m_slotDofParams = -1;
    int16_t m_slotConstPair = -1;
    int16_t m_slotDepthRemap = -1;
    SShadowReceiverBinding m_shadowrecv;
    uint32_t m_dwZero = 0;
    SLightingBinding m_alightbind[2];
    // Whether hair this close draws its detail passes: with the near-hair flag, when its screen
    // size (projection scale times the camera's distance to the item's world box) is below 500.
    bool FNeedsDetail(const CView *pview, const CGlobSet *pinst, const CGlobSet::SGlobSlot *pslot) const;

    bool m_fNearHair = false;   // close hair draws its detail passes
    bool m_fShadowView = false; // also drawn into the local shadow views
};

class CFxSubsurface : public CFxDeferredObjectCharacterPrelit
{
public:
    CFxSubsurface();
    QM_FX_IDENTITY
    void ResolveParams() override;
    // Writes its per-draw values and sets the state of its technique kind around the draw.
    bool ApplyRenderState(SItemRun *prun) override;

    int16_t m_slotDepthFade = -1;
    int16_t m_slotFarFade = -1;
    int16_t m_slotTime = -1;
    SShadowReceiverBinding m_shadowrecv;
    // The same test for skin with the subsurface feature, below 300.
    bool FNeedsDetail(const CView *pview, const CGlobSet *pinst, const CGlobSet::SGlobSlot *pslot) const;

    bool m_fSubsurfaceFeature = false;
};

// The glowing sword: its glow pass lights the scene with a rectangle light.
class CFxSwordMeta : public CFxDeferredObjectCharacterPrelit
{
public:
    static constexpr int s_cGlowSlot = 9;

    QM_FX_IDENTITY
    void ResolveParams() override;
    // Writes its per-draw values and sets the state of its technique kind around the draw.
    bool ApplyRenderState(SItemRun *prun) override;

    // Radiance, corner, X edge, Y edge, normal, half size, reciprocal size, horizontal and
    // vertical shape terms.
    int16_t m_aslotGlow[s_cGlowSlot] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool m_fGlowPass = false;
};
