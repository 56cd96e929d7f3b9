#include "ne/render/rendertargetset.h"

#include "ne/gfx/gpudevice.h"
#include "ne/render/commandcontext.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/ndcrect.h"
#include "ne/render/rendercontext.h"
#include "ne/render/texformat.h"
#include "ne/render/viewsizedtexture.h"

#include <algorithm>

namespace {

constexpr uint32_t kfTargetVariantView = 0x8000000;
constexpr uint32_t kgrfTargetFormatSelect = 0xfffe0;
constexpr uint32_t kTexLayoutR10G10B10A2 = 9;
constexpr uint32_t kClearColor = 0;
constexpr uint32_t kClearDepth = 1;
constexpr uint32_t kClearDepthStencil = 2;

bool FOwned(uint32_t grf)
{
    return !(grf & (kfTargetShared | kfTargetBorrowed));
}

void ResetAttachment(SRenderTargetAttachment *patt)
{
    *patt = SRenderTargetAttachment{};
}

// A one-mip two-dimensional view of the texture over slices first..last.
void DescribeView(CTextureView *pview, CGpuTexture *ptex, uint32_t cx, uint32_t cy, uint32_t texformat,
                  uint32_t iSliceFirst, uint32_t iSliceLast, uint32_t grfUsage)
{
    *pview = CTextureView{};
    pview->m_cx = uint16_t(cx);
    pview->m_cy = uint16_t(cy);
    pview->m_texformat = texformat;
    pview->SetKind(iSliceLast > iSliceFirst ? kTexKind2dArray : kTexKind2dPlain);
    pview->SetArrayLast(iSliceLast);
    pview->SetCMip(1);
    pview->m_rangeUsage = (iSliceFirst & 0xff) << kshiftTextureViewSliceFirst |
                          (iSliceLast & 0xff) << kshiftTextureViewSliceLast | grfUsage;
    pview->m_ptex = ptex;
}

const SRenderTargetAttachment *PattDepthOf(const CRenderTargetSet &set)
{
    return set.m_iDepth >= 0 ? &set.m_aatt[set.m_iDepth] : nullptr;
}

void InitDepthAttachment(CRenderTargetSet *pset, SRenderTargetAttachment *patt, bool fScaled,
                         const SRenderTargetAttachment *pattBorrow)
{
    SDepthTargetDesc desc;
    ResetDepthTargetDesc(&desc);
    desc.cx = uint32_t(pset->m_cx);
    desc.cy = uint32_t(pset->m_cy);
    desc.cArray = uint32_t(std::max(pset->m_cLayer, 1));
    desc.f32Bit = 1;
    desc.fStencil = 1;
    desc.flags =
        (fScaled ? kfDepthTargetDynamicResolution : 0) | (FOwned(patt->grf) ? 0 : kfDepthTargetNoCreate);
    CreateDepthTargetTexture(&patt->target, desc);
    if (!FOwned(patt->grf)) {
        const SRenderTargetAttachment *psrc =
            (patt->grf & kfTargetShared) ? PattDepthOf(g_renderctx.m_setView) : pattBorrow;
        patt->target.ptex = psrc ? psrc->viewTexture.m_ptex : nullptr;
    }
    const uint32_t texformat = DepthReadFormat(true);
    DescribeView(&patt->viewTexture, patt->target.ptex, desc.cx, desc.cy, texformat, 0, desc.cArray - 1,
                 kfTextureViewDepthStencil);
    DescribeView(&patt->viewTarget, patt->target.ptex, desc.cx, desc.cy, texformat, 0, desc.cArray - 1,
                 kfTextureViewDepthStencil | (patt->grf & kfTargetVariantView));
    if (patt->grf & kfTargetDepthRead)
        DescribeView(&patt->viewSecond, patt->target.ptex, desc.cx, desc.cy, texformat, 0, desc.cArray - 1,
                     0);
}

void InitColorAttachment(CRenderTargetSet *pset, SRenderTargetAttachment *patt, bool fScaled, int32_t iColor,
                         const SRenderTargetAttachment *pattBorrow)
{
    // One sample over a borrowed texture sees the mip the lender's view sees, else the whole range.
    uint32_t iSliceFirst = 0;
    uint32_t iSliceLast = uint32_t(std::max(pset->m_cLayer, 1)) - 1;
    if (pset->m_cSample <= 1 && (patt->grf & kfTargetBorrowed) && pattBorrow) {
        iSliceFirst = pattBorrow->viewTarget.SliceFirst();
        iSliceLast = pattBorrow->viewTarget.SliceLast();
    }
    SColorTargetDesc desc;
    ResetColorTargetDesc(&desc);
    desc.cx = uint32_t(pset->m_cx);
    desc.cy = uint32_t(pset->m_cy);
    desc.cArray = iSliceLast + 1;
    desc.texformat = TargetFormatFromFlags(patt->grf);
    desc.flags = kfColorTargetRenderTarget | (fScaled ? kfColorTargetDynamicResolution : 0) |
                 ((patt->grf & 0x10) ? 0 : kfColorTargetUnorderedAccess) |
                 (FOwned(patt->grf) ? 0 : kfColorTargetNoCreate);
    CreateColorTargetTexture(&patt->target, desc);
    if (!FOwned(patt->grf)) {
        const SRenderTargetAttachment *psrc = pattBorrow;
        if (patt->grf & kfTargetShared) {
            const CRenderTargetSet &setView = g_renderctx.m_setView;
            psrc = iColor < setView.m_cColor ? &setView.m_aatt[iColor] : nullptr;
        }
        patt->target.ptex = psrc ? psrc->viewTexture.m_ptex : nullptr;
    }
    DescribeView(&patt->viewTexture, patt->target.ptex, desc.cx, desc.cy, desc.texformat, iSliceFirst,
                 iSliceLast, kfTextureViewRenderTarget);
    patt->viewTarget = patt->viewTexture;
    patt->viewTarget.m_rangeUsage |= patt->grf & kfTargetVariantView;
    if (patt->grf & kfTargetBackBuffer) {
        // The wrapper stands for the swap chain's image; the swap chain owns the memory.
        patt->viewTarget.MarkWrapped();
    }
}

void BindAndRestore(CRenderTargetSet *pset, CCommandContext *pctx)
{
    BindRenderTargetSet(pctx, pset, nullptr, -1);
}

void RecordClear(CCommandContext *pctx, const CTextureView *pview, uint32_t kind, const float afl[4])
{
    pctx->Record(GPUCMDK_ClearTarget, pview);
    SGpuCommand &cmd = pctx->m_acmd.back();
    cmd.au[0] = kind;
    for (int i = 0; i < 4; ++i)
        cmd.afl[i] = afl ? afl[i] : 0.0f;
}

void ApplyScissorIfBound(CRenderTargetSet *pset, CCommandContext *pctx)
{
    if (pctx && pctx->m_rsPending.prts == pset)
        pctx->SetScissorFromNdcRect(pset->m_aflRect);
}

} // namespace

bool FRenderScaled(int32_t iViewSize)
{
    return (iViewSize >= 1 && iViewSize <= 8) || iViewSize == 15 || (iViewSize >= 17 && iViewSize <= 20) ||
           iViewSize >= 22;
}

uint32_t TargetFormatFromFlags(uint32_t grf)
{
    if ((grf & kfTargetHdrOutput) && g_graphicssettings.m_fHdrOn)
        return MakeTexFormat(kTexLayoutR10G10B10A2, kTexClassUnorm);
    if ((grf & kfTargetWideColor) && g_device.m_fWideColor)
        return MakeTexFormat(kTexLayoutR10G10B10A2, kTexClassUnorm);
    const bool fSrgb = (grf & kfTargetSrgb) != 0;
    switch (grf & kgrfTargetFormatSelect) {
    case 0:
        return MakeTexFormat(kTexLayoutR8G8B8A8, fSrgb ? kTexClassSrgb : kTexClassUnorm);
    case 0x20:
        return MakeTexFormat(kTexLayoutR32, kTexClassFloat);
    case 0x40:
        return MakeTexFormat(kTexLayoutR16, kTexClassFloat);
    case 0x80:
        return MakeTexFormat(kTexLayoutR16G16B16A16, kTexClassFloat);
    case 0x100:
        return MakeTexFormat(kTexLayoutR32G32B32A32, kTexClassFloat);
    case 0x200:
        return MakeTexFormat(kTexLayoutR16G16, kTexClassUnorm);
    case 0x400:
        return MakeTexFormat(kTexLayoutR16G16B16A16, kTexClassUnorm);
    case 0x800:
        return MakeTexFormat(kTexLayoutR8, fSrgb ? kTexClassSrgb : kTexClassUnorm);
    case 0x1000:
        return MakeTexFormat(kTexLayoutR16, kTexClassUnorm);
    case 0x2000:
        return MakeTexFormat(kTexLayoutR8G8, kTexClassUnorm);
    case 0x4000:
        return MakeTexFormat(kTexLayoutR16G16, kTexClassUint);
    case 0x8000:
        return MakeTexFormat(kTexLayoutR16G16, kTexClassFloat);
    case 0x10000:
        return MakeTexFormat(kTexLayoutR11G11B10, kTexClassFloat);
    case 0x20000:
        return MakeTexFormat(kTexLayoutR32G32, kTexClassFloat);
    case 0x40000:
        return MakeTexFormat(kTexLayoutR32, kTexClassUint);
    case 0x80000:
        return MakeTexFormat(kTexLayoutR10G10B10A2, kTexClassUnorm);
    default:
        // B8G8R8A8: the same bytes as R8G8B8A8 with red and blue swapped.
        return (MakeTexFormat(kTexLayoutR8G8B8A8, kTexClassUnorm) & ~kmaskTexFormatSwizzle) |
               ((4u | 3u << 3 | 2u << 6 | 5u << 9) << kshiftTexFormatSwizzle);
    }
}

void ResetRenderTargetSet(CRenderTargetSet *pset)
{
    *pset = CRenderTargetSet{};
    pset->m_cx = 0;
    pset->m_cy = 0;
    pset->m_iViewSize = -1;
    pset->m_grfWriteMask = 0;
    pset->m_iShared = -1;
    pset->m_iDepth = -1;
    pset->m_grfCreate = -1;
}

void InitRenderTargetSet(CRenderTargetSet *pset, int32_t cx, int32_t cy, int32_t cAttachment,
                         const uint32_t *agrf, int32_t grfCreate,
                         const SRenderTargetAttachment *const *apattColor,
                         const SRenderTargetAttachment *pattDepth, int32_t cSample, int32_t cLayer,
                         int32_t iViewSize)
{
    pset->m_cSample = cSample;
    pset->m_cLayer = cLayer;
    pset->m_grfCreate = grfCreate;
    pset->m_cx = cx;
    pset->m_cy = cy;
    pset->m_cAttachment = 0;
    pset->m_cColor = 0;
    pset->m_iShared = -1;
    pset->m_iDepth = -1;
    // Nine attachments is all a set can describe.
    cAttachment = std::clamp(cAttachment, 0, kcRenderTargetAttachment);
    for (int32_t i = 0; i < cAttachment; ++i) {
        SRenderTargetAttachment *patt = &pset->m_aatt[i];
        ResetAttachment(patt);
        patt->grf = agrf[i];
        if (agrf[i] & kfTargetDepth) {
            pset->m_iDepth = i;
        } else {
            if (agrf[i] & kfTargetShared)
                pset->m_iShared = i;
            ++pset->m_cColor;
        }
        ++pset->m_cAttachment;
    }
    const bool fScaled = FRenderScaled(iViewSize);
    int32_t iColor = 0;
    for (int32_t i = 0; i < pset->m_cAttachment; ++i) {
        SRenderTargetAttachment *patt = &pset->m_aatt[i];
        if (i == pset->m_iDepth) {
            InitDepthAttachment(pset, patt, fScaled, pattDepth);
        } else {
            InitColorAttachment(pset, patt, fScaled, iColor, apattColor ? apattColor[iColor] : nullptr);
            ++iColor;
        }
    }
    pset->m_iViewSize = -1;
    pset->m_grfWriteMask = pset->m_cColor >= 8 ? ~0u : (1u << (4 * pset->m_cColor)) - 1;
}

void InitViewRenderTargetSet(CRenderTargetSet *pset, int32_t iViewSize, int32_t cAttachment,
                             const uint32_t *agrf, int32_t grfCreate,
                             const SRenderTargetAttachment *const *apattColor,
                             const SRenderTargetAttachment *pattDepth, int32_t cSample, int32_t cLayer)
{
    const SViewSize size =
        iViewSize >= 0 && iViewSize < kcViewSize ? g_aViewSize.acreate[iViewSize] : SViewSize{};
    InitRenderTargetSet(pset, int32_t(size.cx), int32_t(size.cy), cAttachment, agrf, grfCreate, apattColor,
                        pattDepth, cSample, cLayer, iViewSize);
    pset->m_iViewSize = iViewSize;
    RefreshRenderTargetSet(pset);
}

void RefreshRenderTargetSet(CRenderTargetSet *pset)
{
    if (pset->m_iViewSize < 0 || pset->m_iViewSize >= kcViewSize)
        return;
    const SViewSize size = g_aViewSize.acur[pset->m_iViewSize];
    if (size.cx == 0 && size.cy == 0)
        return;
    bool fRebuild = int32_t(size.cx) != pset->m_cx || int32_t(size.cy) != pset->m_cy;
    for (int32_t i = 0; i < pset->m_cAttachment; ++i)
        fRebuild = fRebuild || (pset->m_aatt[i].grf & kfTargetHdrOutput);
    if (!fRebuild)
        return;
    // The same textures are described again at the new size: each attachment borrows its own.
    bool afOwned[kcRenderTargetAttachment] = {};
    uint32_t agrf[kcRenderTargetAttachment] = {};
    const SRenderTargetAttachment *apattColor[kcRenderTargetAttachment] = {};
    int32_t cColor = 0;
    for (int32_t i = 0; i < pset->m_cAttachment; ++i) {
        const SRenderTargetAttachment &att = pset->m_aatt[i];
        afOwned[i] = FOwned(att.grf);
        agrf[i] = (att.grf & kfTargetShared) ? att.grf : att.grf | kfTargetBorrowed;
        if (i != pset->m_iDepth)
            apattColor[cColor++] = &att;
    }
    auto *psetTemp = new CRenderTargetSet;
    ResetRenderTargetSet(psetTemp);
    InitRenderTargetSet(psetTemp, int32_t(size.cx), int32_t(size.cy), pset->m_cAttachment, agrf,
                        pset->m_grfCreate, apattColor, PattDepthOf(*pset), pset->m_cSample, pset->m_cLayer,
                        pset->m_iViewSize);
    pset->m_cx = psetTemp->m_cx;
    pset->m_cy = psetTemp->m_cy;
    pset->m_aflRect[0] = -1;
    pset->m_aflRect[1] = -1;
    pset->m_aflRect[2] = 1;
    pset->m_aflRect[3] = 1;
    for (int32_t i = 0; i < pset->m_cAttachment; ++i) {
        SRenderTargetAttachment &att = pset->m_aatt[i];
        att = psetTemp->m_aatt[i];
        if (afOwned[i])
            att.grf &= ~(kfTargetShared | kfTargetBorrowed);
        // The texture follows its new description.
        if (att.viewTexture.m_ptex && afOwned[i]) {
            att.viewTexture.m_ptex->m_cx = att.viewTexture.m_cx;
            att.viewTexture.m_ptex->m_cy = att.viewTexture.m_cy;
            att.viewTexture.m_ptex->m_texformat = att.viewTexture.m_texformat;
        }
    }
    pset->m_cColor = psetTemp->m_cColor;
    pset->m_iShared = psetTemp->m_iShared;
    pset->m_iDepth = psetTemp->m_iDepth;
    delete psetTemp;
}

void FreeRenderTargetSet(CRenderTargetSet *pset)
{
    ReleaseTargetSetTargets(pset);
}

void ReleaseTargetSetTargets(CRenderTargetSet *pset)
{
    pset->m_cAttachment = 0;
    pset->m_cx = 0;
    pset->m_cy = 0;
    pset->m_cColor = 0;
    pset->m_iShared = -1;
    pset->m_iDepth = -1;
}

void ReleaseTargetSetTextures(CRenderTargetSet *pset)
{
    for (int32_t i = 0; i < pset->m_cAttachment; ++i) {
        SRenderTargetAttachment &att = pset->m_aatt[i];
        if (!FOwned(att.grf) || !att.viewTexture.m_ptex)
            continue;
        // Every view of the attachment shares the one texture.
        CGpuTexture *ptex = att.viewTexture.m_ptex;
        att.viewTexture.ReleaseTexture();
        for (CTextureView *pview : {&att.viewTarget, &att.viewSecond})
            if (pview->m_ptex == ptex)
                pview->SetTexture(nullptr);
        att.target.ptex = nullptr;
    }
}

void ClearRenderTarget(CRenderTargetSet *pset, CCommandContext *pctx, int32_t i, uint32_t rgba)
{
    const float afl[4] = {float(rgba & 0xff) / 255.0f, float(rgba >> 8 & 0xff) / 255.0f,
                          float(rgba >> 16 & 0xff) / 255.0f, float(rgba >> 24) / 255.0f};
    ClearRenderTargetFloat(pset, pctx, i, afl[0], afl[1], afl[2], afl[3]);
}

void ClearRenderTargetFloat(CRenderTargetSet *pset, CCommandContext *pctx, int32_t i, float r, float g,
                            float b, float a)
{
    if (i < 0 || i >= pset->m_cAttachment || i == pset->m_iDepth)
        return;
    BindRenderTargetSet(pctx, pset, nullptr, i);
    const float afl[4] = {r, g, b, a};
    RecordClear(pctx, &pset->m_aatt[i].viewTarget, kClearColor, afl);
    BindAndRestore(pset, pctx);
}

void ClearTargetSetDepth(CRenderTargetSet *pset, CCommandContext *pctx)
{
    if (pset->m_iDepth >= 0)
        RecordClear(pctx, &pset->m_aatt[pset->m_iDepth].viewTarget, kClearDepth, nullptr);
}

void ClearTargetSetDepthStencil(CRenderTargetSet *pset, CCommandContext *pctx)
{
    if (pset->m_iDepth >= 0)
        RecordClear(pctx, &pset->m_aatt[pset->m_iDepth].viewTarget, kClearDepthStencil, nullptr);
}

void ResetTargetSetRect(CRenderTargetSet *pset, CCommandContext *pctx)
{
    SetTargetSetRect(pset, -1, -1, 1, 1, pctx);
}

void SetTargetSetRect(CRenderTargetSet *pset, float x0, float y0, float x1, float y1, CCommandContext *pctx)
{
    pset->m_aflRect[0] = x0;
    pset->m_aflRect[1] = y0;
    pset->m_aflRect[2] = x1;
    pset->m_aflRect[3] = y1;
    ApplyScissorIfBound(pset, pctx);
}

void SetColorViewRange(CRenderTargetSet *pset, int32_t iFirst, int32_t c)
{
    for (int32_t i = 0; i < pset->m_cAttachment; ++i)
        if (i != pset->m_iDepth)
            pset->m_aatt[i].viewTarget.SetSliceRange(uint32_t(iFirst), uint32_t(iFirst + c - 1));
}

void SetDepthViewRange(CRenderTargetSet *pset, int32_t iFirst, int32_t c)
{
    if (pset->m_iDepth >= 0)
        pset->m_aatt[pset->m_iDepth].viewTarget.SetSliceRange(uint32_t(iFirst), uint32_t(iFirst + c - 1));
}

void TransitionTargetSetToRead(CRenderTargetSet *pset, CCommandContext *pctx)
{
    for (int32_t i = 0; i < pset->m_cAttachment; ++i)
        if (i != pset->m_iDepth)
            TransitionRenderTextureToRead(pset, pctx, i);
}

void TransitionRenderTextureToRead(CRenderTargetSet *pset, CCommandContext *pctx, int32_t i)
{
    if (i < 0 || i >= pset->m_cAttachment)
        return;
    pctx->Record(GPUCMDK_TransitionForRead, &pset->m_aatt[i].viewTarget);
}

void BindRenderTargetSet(CCommandContext *pctx, CRenderTargetSet *pset, const int32_t *arect, int32_t i)
{
    int32_t arectBind[4] = {0, 0, pset ? pset->m_cx : 0, pset ? pset->m_cy : 0};
    if (arect)
        std::copy(arect, arect + 4, arectBind);
    uint32_t grfSlot = 0;
    const CTextureView *pviewDepth = nullptr;
    if (pset && pset->m_cAttachment > 0 && (pset->m_aatt[0].grf & kfTargetBackBuffer)) {
        // The swap chain's image brings its own size.
        pset->m_cx = g_sizeBackBuffer.cx;
        pset->m_cy = g_sizeBackBuffer.cy;
        arectBind[0] = 0;
        arectBind[1] = 0;
        arectBind[2] = pset->m_cx;
        arectBind[3] = pset->m_cy;
        pctx->Record(GPUCMDK_SetRenderTarget, &pset->m_aatt[0].viewTarget);
        grfSlot = 1;
    } else if (pset) {
        int32_t slot = 0;
        for (int32_t iatt = 0; iatt < pset->m_cAttachment; ++iatt) {
            if (iatt == pset->m_iDepth || (i >= 0 && iatt != i))
                continue;
            pctx->Record(GPUCMDK_SetRenderTarget, &pset->m_aatt[iatt].viewTarget);
            pctx->m_acmd.back().au[0] = uint64_t(slot);
            grfSlot |= 1u << slot++;
        }
        if (pset->m_iDepth >= 0)
            pviewDepth = &pset->m_aatt[pset->m_iDepth].viewTarget;
        pctx->Record(GPUCMDK_SetWriteMasks);
        pctx->m_acmd.back().au[0] = pset->m_grfWriteMask;
    }
    pctx->Record(GPUCMDK_SetViewport);
    for (int k = 0; k < 4; ++k)
        pctx->m_acmd.back().au[k] = uint64_t(int64_t(arectBind[k]));
    pctx->UnbindRenderTargetsNotIn(grfSlot);
    if (pviewDepth || pset)
        pctx->Record(GPUCMDK_SetDepthTarget, pviewDepth);
    pctx->m_rsPending.prts = pset;
    std::copy(arectBind, arectBind + 4, pctx->m_rsPending.arect);
    if (pset)
        pctx->SetScissorFromNdcRect(pset->m_aflRect);
    else
        pctx->SetScissorRect(0, 0, 0, 0);
}

CScopedTargets::CScopedTargets(CCommandContext *pctx, CRenderTargetSet *pset)
{
    Capture(pctx);
    Bind(pset);
}

void CScopedTargets::Capture(CCommandContext *pctx)
{
    m_pctx = pctx;
    m_psetBefore = pctx->m_rsPending.prts;
    std::copy(pctx->m_rsPending.arect, pctx->m_rsPending.arect + 4, m_arectBefore);
    m_fActive = 0;
}

void CScopedTargets::Bind(CRenderTargetSet *pset)
{
    BindRenderTargetSet(m_pctx, pset, nullptr, -1);
    m_fActive = 1;
}

void CScopedTargets::Restore()
{
    if (m_fActive)
        RestoreAlways();
}

void CScopedTargets::RestoreAlways()
{
    if (m_pctx)
        BindRenderTargetSet(m_pctx, m_psetBefore, m_psetBefore ? m_arectBefore : nullptr, -1);
    m_fActive = 0;
}
