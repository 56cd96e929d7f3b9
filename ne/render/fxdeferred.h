#pragma once

#include "ne/render/fxobject.h"

// The object effects that draw into the deferred scene targets. Each chooses its pass kind from
// the technique's kind, variant flag and features; all write the stencil (write mask 255).
class CFxDeferredObject : public CFxObject
{
public:
    CFxDeferredObject();
    QM_FX_IDENTITY
    void ResolveParams() override;

protected:
    // The pass-kind rule every deferred class runs first.
    void ResolveDeferredPass();
};

class CFxDeferredObjectCharacterPrelit : public CFxDeferredObject
{
public:
    QM_FX_IDENTITY
};

class CFxDeferredBackfaceMeta : public CFxDeferredObject
{
public:
    QM_FX_IDENTITY
};

// Ambient occlusion written over the scene: never moved to the motion passes.
class CFxDeferredAoMeta : public CFxDeferredObject
{
public:
    CFxDeferredAoMeta();
    QM_FX_IDENTITY
    void ResolveParams() override;

    uint32_t m_grfTargetMask = 0x200; // colour write nibbles, target i in bits 4i..4i+3
    int16_t m_slotSceneScalar = -1;
};

class CFxDeferredEyeballMeta : public CFxDeferredObjectCharacterPrelit
{
public:
    QM_FX_IDENTITY
    void ResolveParams() override;

    int16_t m_slotSceneScalar = -1;
};

class CFxDeferredDecalMeta : public CFxDeferredObject
{
public:
    CFxDeferredDecalMeta();
    QM_FX_IDENTITY
    void ResolveParams() override;

    uint8_t m_texDecal = 0xFF;
    uint8_t m_atexG[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t m_texDecalExtra = 0xFF;
    uint32_t m_grfTargetMask = 0x3f3f; // as the AO class's; also the scene targets a batch copies
    bool m_fNoTargetBlend = false;     // render target 0 gets no fixed-function blending
    bool m_fDepthStencilA = false;
    bool m_fDepthStencilB = false;
    uint32_t m_maskParamList4 = 0; // view inverse record fields read
};

class CFxDeferredPrelitMeta : public CFxDeferredObject
{
public:
    CFxDeferredPrelitMeta();
    QM_FX_IDENTITY
    void ResolveParams() override;

    uint8_t m_texPrelitA = 0xFF;
    uint8_t m_texPrelitB = 0xFF;
};

class CFxDeferredSnowMeta : public CFxDeferredObject
{
public:
    QM_FX_IDENTITY
    void ResolveParams() override;

    int16_t m_slotSnowVector = -1;
};
