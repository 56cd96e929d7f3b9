#include "ne/render/targetdesc.h"

#include "ne/render/textureview.h"

#include <cstring>

namespace {

void FillTarget(STargetRecord *ptarget, uint32_t cx, uint32_t cy, uint32_t cArray)
{
    ptarget->cx = cx;
    ptarget->cy = cy;
    ptarget->iSliceFirst = 0;
    ptarget->iSliceLast = cArray - 1;
}

CGpuTexture *PNewTargetTexture(uint32_t cx, uint32_t cy, uint32_t cArray)
{
    CGpuTexture *ptex = new CGpuTexture;
    ptex->m_cx = cx;
    ptex->m_cy = cy;
    ptex->m_cMip = 1;
    ptex->m_cSlice = cArray;
    ptex->m_fResource = true;
    return ptex;
}

} // namespace

void ResetColorTargetDesc(SColorTargetDesc *pdesc)
{
    std::memset(pdesc, 0, sizeof(*pdesc));
}

void ResetDepthTargetDesc(SDepthTargetDesc *pdesc)
{
    std::memset(pdesc, 0, sizeof(*pdesc));
}

uint32_t DepthDxgiFormat(bool f32Bit, bool fStencil)
{
    if (fStencil)
        return kDxgiD32FloatS8X24Uint;
    return f32Bit ? kDxgiD32Float : kDxgiD16Unorm;
}

void CreateColorTargetTexture(STargetRecord *ptarget, const SColorTargetDesc &desc)
{
    FillTarget(ptarget, desc.cx, desc.cy, desc.cArray);
    ptarget->texformat = desc.texformat;
    if (desc.flags & kfColorTargetNoCreate)
        return;
    CGpuTexture *ptex = PNewTargetTexture(desc.cx, desc.cy, desc.cArray);
    ptex->m_texformat = desc.texformat;
    ptex->m_fRenderTarget = (desc.flags & kfColorTargetRenderTarget) != 0;
    ptex->m_fUnorderedAccess = (desc.flags & kfColorTargetUnorderedAccess) != 0;
    ptex->m_fFollowsResolution = (desc.flags & kfColorTargetDynamicResolution) != 0;
    ptarget->ptex = ptex;
}

void CreateDepthTargetTexture(STargetRecord *ptarget, const SDepthTargetDesc &desc)
{
    FillTarget(ptarget, desc.cx, desc.cy, desc.cArray);
    ptarget->f32Bit = desc.f32Bit != 0;
    ptarget->fStencil = desc.fStencil != 0;
    if (desc.flags & kfDepthTargetNoCreate)
        return;
    CGpuTexture *ptex = PNewTargetTexture(desc.cx, desc.cy, desc.cArray);
    ptex->m_fDepthStencil = true;
    ptex->m_dxgiDepth = DepthDxgiFormat(ptarget->f32Bit, ptarget->fStencil);
    ptex->m_fFollowsResolution = (desc.flags & kfDepthTargetDynamicResolution) != 0;
    ptarget->ptex = ptex;
}
