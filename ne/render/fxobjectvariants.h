#pragma once

#include "ne/render/fxobject.h"
#include "ne/scene/shadowreceiverbinding.h"

// The object effects of the debug views, the wisp passes, the velocity buffer and outside glass:
// each draws its items in its own pass kind and writes no stencil.
class CFxDiagnostic : public CFxObject
{
public:
    QM_FX_IDENTITY
};

class CFxMipDisplay : public CFxObject
{
public:
    CFxMipDisplay();
    QM_FX_IDENTITY
};

// The wisp classes write the layer request fields the technique reads.
class CFxWispenDepth : public CFxObject
{
public:
    CFxWispenDepth();
    QM_FX_IDENTITY
    void ResolveParams() override;
};

class CFxWispen : public CFxObject
{
public:
    CFxWispen();
    QM_FX_IDENTITY
    void ResolveParams() override;
};

class CFxWispenNoDepth : public CFxWispen
{
public:
    CFxWispenNoDepth();
    QM_FX_IDENTITY
};

// Always wants the items' previous-frame transforms.
class CFxVelocityBuffer : public CFxObject
{
public:
    CFxVelocityBuffer();
    QM_FX_IDENTITY
};

class CFxReflectGlassOutside : public CFxObject
{
public:
    CFxReflectGlassOutside();
    QM_FX_IDENTITY
    void ResolveParams() override;

    SShadowReceiverBinding m_shadowrecv;
    int16_t m_slotGlassParams = -1;
};
