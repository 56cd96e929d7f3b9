#include "ne/render/textureview.h"

#include "ne/gfx/gpudevice.h"
#include "ne/render/texformat.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr float kflLog2OfE = -1.442695f;
constexpr uint32_t kcFaceCube = 6;
constexpr uint32_t kcMipChain7 = 7;
constexpr uint32_t kcMipChain8 = 8;
constexpr uint32_t kcSwizzleBits = 3;
constexpr uint32_t kmaskSwizzleSelector = 7;

uint32_t MaxU(uint32_t a, uint32_t b)
{
    return a > b ? a : b;
}
uint32_t MinU(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

uint32_t CSlice(const CTextureView &view)
{
    switch (view.Kind()) {
    case kTexKindVolume:
        return 1;
    case kTexKindCube:
        return view.DepthOrArray() * kcFaceCube;
    default:
        return view.DepthOrArray();
    }
}

} // namespace

uint32_t FullChainCount(uint32_t s)
{
    const float product = std::log(float(s)) * kflLog2OfE;
    return uint32_t(1 - int32_t(product));
}

void CTextureView::SetCMip(uint32_t cMip)
{
    cMip = cMip < 1 ? 1 : MinU(cMip, kcTextureViewMipMax);
    m_shape = (m_shape & ~(kmaskTextureViewMips << kshiftTextureViewMips)) | cMip << kshiftTextureViewMips;
    // The seen range never reaches past the chain.
    const uint32_t iLast = MinU(MipLast(), cMip - 1);
    m_rangeUsage = (m_rangeUsage & ~0xf0u) | iLast << kshiftTextureViewMipLast;
}

CGpuTexture::~CGpuTexture()
{
    delete[] m_pbCpu;
    if (m_iSrv >= 0)
        g_device.m_heapView.FreeDeferred(m_iSrv);
}

int32_t CTextureView::GetSrvIndex() const
{
    if (!m_ptex)
        return g_device.GetNullSrvIndex();
    if (FTransient())
        return g_device.m_heapView.AllocFrame();
    static std::mutex s_lock;
    std::lock_guard<std::mutex> lock(s_lock);
    if (m_ptex->m_iSrv < 0)
        m_ptex->m_iSrv = g_device.m_heapView.AllocPersistent();
    return m_ptex->m_iSrv;
}

bool FAllocGpuTextureCpuData(CTextureView *pview)
{
    CGpuTexture *ptex = pview->PTexture();
    if (!ptex)
        return false;
    uint64_t aoffset[kcTextureViewMipOffsets];
    const uint64_t cb = aoffset[pview->ComputeMipOffsets64(aoffset)];
    if (cb > 0xffffffffull)
        return false;
    if (cb != ptex->m_cbCpu) {
        uint8_t *pb = new uint8_t[cb ? cb : 1]();
        if (ptex->m_pbCpu)
            std::memcpy(pb, ptex->m_pbCpu, cb < ptex->m_cbCpu ? cb : ptex->m_cbCpu);
        delete[] ptex->m_pbCpu;
        ptex->m_pbCpu = pb;
        ptex->m_cbCpu = uint32_t(cb);
    }
    return true;
}

void UpdateGpuTexture(CTextureView *pview)
{
    if (CGpuTexture *ptex = pview->PTexture())
        ++ptex->m_cUpload;
}

void CTextureView::ReleaseTexture()
{
    delete m_ptex;
    m_ptex = nullptr;
}

void CTextureView::SetKind(uint8_t kind)
{
    m_shape = (m_shape & ~(0xffu << kshiftTextureViewKind)) | uint32_t(kind) << kshiftTextureViewKind;
}

void CTextureView::SetArrayLast(uint32_t iLast)
{
    m_shape = (m_shape & ~kmaskTextureViewDepth) | ((iLast + 1) & kmaskTextureViewDepth);
}

void CTextureView::SetMipRange(uint32_t iFirst, uint32_t iLast)
{
    m_rangeUsage = (m_rangeUsage & ~0xffu) | (iFirst & 0xf) | (iLast & 0xf) << kshiftTextureViewMipLast;
    if (FIsWrapped())
        m_rangeUsage |= kfTextureViewTransient;
}

void CTextureView::SetSliceRange(uint32_t iFirst, uint32_t iLast)
{
    m_rangeUsage = (m_rangeUsage & ~0xffff00u) | (iFirst & 0xff) << kshiftTextureViewSliceFirst |
                   (iLast & 0xff) << kshiftTextureViewSliceLast;
    if (FIsWrapped())
        m_rangeUsage |= kfTextureViewTransient;
}

void CTextureView::SetNumericClass(uint32_t cls)
{
    m_texformat = (m_texformat & ~kmaskTexFormatClass) | (cls << kshiftTexFormatClass & kmaskTexFormatClass);
    m_rangeUsage |= kfTextureViewTransient;
}

void CTextureView::SetSwizzle(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    const uint32_t swizzle = (r & kmaskSwizzleSelector) | (g & kmaskSwizzleSelector) << kcSwizzleBits |
                             (b & kmaskSwizzleSelector) << 2 * kcSwizzleBits |
                             (a & kmaskSwizzleSelector) << 3 * kcSwizzleBits;
    m_texformat = (m_texformat & ~kmaskTexFormatSwizzle) | swizzle << kshiftTexFormatSwizzle;
}

void CTextureView::ResetRange()
{
    const uint32_t iSliceLast = Kind() == kTexKindVolume ? 0 : DepthOrArray() - 1;
    SetMipRange(0, CMip() - 1);
    SetSliceRange(0, iSliceLast);
}

uint32_t CTextureView::ComputeMipOffsets(uint32_t aoffset[kcTextureViewMipOffsets]) const
{
    uint64_t aoffset64[kcTextureViewMipOffsets];
    const uint32_t cMip = ComputeMipOffsets64(aoffset64);
    for (uint32_t i = 0; i <= cMip; ++i)
        aoffset[i] = uint32_t(aoffset64[i]);
    return cMip;
}

uint32_t CTextureView::ComputeMipOffsets64(uint64_t aoffset[kcTextureViewMipOffsets]) const
{
    const bool fBlock = FIsBlockCompressed(m_texformat);
    const uint64_t cbElement = TexFormatBytesPerBlock(m_texformat);
    const uint64_t cSlice = CSlice(*this);
    const uint32_t cMip = MinU(CMip(), kcTextureViewMipMax);
    aoffset[0] = 0;
    for (uint32_t iMip = 0; iMip < cMip; ++iMip) {
        uint64_t cx = MaxU(uint32_t(m_cx) >> iMip, 1);
        uint64_t cy = MaxU(uint32_t(m_cy) >> iMip, 1);
        const uint64_t cz = Kind() == kTexKindVolume ? MaxU(DepthOrArray() >> iMip, 1) : 1;
        if (fBlock) {
            cx = (cx + 3) >> 2;
            cy = (cy + 3) >> 2;
        }
        aoffset[iMip + 1] = aoffset[iMip] + cz * cbElement * cx * cy * cSlice;
    }
    return cMip;
}

void GetSubresourceOffset(uint32_t *poffset, uint32_t *pcb, const CTextureView &view,
                          const uint32_t aoffset[kcTextureViewMipOffsets], uint32_t iMip, uint32_t slice,
                          uint32_t face)
{
    const bool fVolume = view.Kind() == kTexKindVolume;
    const uint32_t cDepth = fVolume ? view.DepthOrArray() : 1;
    const uint32_t cArray = fVolume ? 1 : view.DepthOrArray();
    const uint32_t cbSlice = (aoffset[iMip + 1] - aoffset[iMip]) / MaxU(cDepth * cArray, 1);
    const uint32_t cbFace = view.Kind() == kTexKindCube ? cbSlice / kcFaceCube : cbSlice;
    *poffset = aoffset[iMip] + cbFace * face + cbSlice * slice;
    *pcb = cbFace;
}

void CTextureView::GetSubresourceRange(uint32_t *poffset, uint32_t *pcb, uint32_t iMip, uint32_t layer) const
{
    uint32_t aoffset[kcTextureViewMipOffsets];
    ComputeMipOffsets(aoffset);
    if (Kind() == kTexKindCube)
        GetSubresourceOffset(poffset, pcb, *this, aoffset, iMip, layer / kcFaceCube, layer % kcFaceCube);
    else
        GetSubresourceOffset(poffset, pcb, *this, aoffset, iMip, layer, 0);
}

void CTextureView::GetTotalSize(uint32_t *pcb, int32_t *pn) const
{
    uint32_t aoffset[kcTextureViewMipOffsets];
    *pcb = aoffset[ComputeMipOffsets(aoffset)];
    *pn = 1;
}

void CreateGpuTexture(const char *pszDebugName, CTextureView *pview, const void *, int32_t kind)
{
    CGpuTexture *ptex = new CGpuTexture;
    ptex->m_kind = kind;
    ptex->m_pszDebugName = pszDebugName;
    ptex->m_texformat = pview->m_texformat;
    ptex->m_fRenderTarget = (pview->m_rangeUsage & kfTextureViewRenderTarget) != 0;
    ptex->m_fDepthStencil = (pview->m_rangeUsage & kfTextureViewDepthStencil) != 0;
    ptex->m_fUnorderedAccess = (pview->m_rangeUsage & kfTextureViewUnorderedAccess) != 0;
    pview->SetTexture(ptex);
}

void CTextureView::SyncFromBackend()
{
    if (!m_ptex)
        return;
    if (!m_ptex->m_fResource) {
        uint32_t cMip = MinU(CMip(), FullChainCount(MaxU(m_cx, m_cy)));
        if (m_ptex->m_kind == kGpuTextureKindChain7)
            cMip = MinU(cMip, kcMipChain7);
        else if (m_ptex->m_kind == kGpuTextureKindChain8)
            cMip = MinU(cMip, kcMipChain8);
        m_ptex->m_cx = m_cx;
        m_ptex->m_cy = m_cy;
        m_ptex->m_cMip = cMip;
        SetCMip(cMip);
        m_ptex->m_fResource = true;
    } else if (m_ptex->m_fFollowsResolution) {
        m_cx = uint16_t(m_ptex->m_cx);
        m_cy = uint16_t(m_ptex->m_cy);
        SetCMip(MinU(CMip(), FullChainCount(MaxU(m_cx, m_cy))));
    }
}

const CTextureView &DefaultTextureView(int kind)
{
    static CTextureView s_aview[8];
    return s_aview[kind >= 0 && kind < 8 ? kind : 0];
}
