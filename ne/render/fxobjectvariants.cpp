#include "ne/render/fxobjectvariants.h"

#include "ne/render/fxobjectclass.h"

QM_DEFINE_FX_CLASS(CFxDiagnostic, kcidFxDiagnostic)
QM_DEFINE_FX_CLASS(CFxMipDisplay, kcidFxMipDisplay)
QM_DEFINE_FX_CLASS(CFxWispenDepth, kcidFxWispenDepth)
QM_DEFINE_FX_CLASS(CFxWispen, kcidFxWispen)
QM_DEFINE_FX_CLASS(CFxWispenNoDepth, kcidFxWispenNoDepth)
QM_DEFINE_FX_CLASS(CFxVelocityBuffer, kcidFxVelocityBuffer)
QM_DEFINE_FX_CLASS(CFxReflectGlassOutside, kcidFxReflectGlassOutside)

CFxMipDisplay::CFxMipDisplay()
{
    m_passk = 7;
}

CFxWispenDepth::CFxWispenDepth()
{
    m_passk = 46;
}

void CFxWispenDepth::ResolveParams()
{
    CFxObject::ResolveParams();
    MaskOfObjectParams(&m_maskObjectParams);
}

CFxWispen::CFxWispen()
{
    m_passk = 47;
}

void CFxWispen::ResolveParams()
{
    CFxObject::ResolveParams();
    MaskOfObjectParams(&m_maskObjectParams);
}

CFxWispenNoDepth::CFxWispenNoDepth()
{
    m_passk = 54;
}

CFxVelocityBuffer::CFxVelocityBuffer()
{
    m_passk = 20;
    SetPrevFrameFlag();
}

CFxReflectGlassOutside::CFxReflectGlassOutside()
{
    m_passk = 37;
    m_shadowrecv.InitStencilStateDefaults();
}

void CFxReflectGlassOutside::ResolveParams()
{
    CFxObject::ResolveParams();
    if (FHasFeature(150))
        m_passk = 41;
    m_shadowrecv.Resolve(this);
    FindParamByName("g_glassParams", &m_slotGlassParams);
}
