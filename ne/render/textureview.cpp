#include "ne/render/textureview.h"

#include <cmath>

namespace {

constexpr float kflLog2OfE = -1.442695f;
constexpr uint32_t kcMipMax = 16;       // what the flags word can hold
constexpr uint32_t kcbTexelDefault = 4; // until the format table is built every code has 4 bytes
constexpr uint32_t kcFaceCube = 6;
constexpr uint32_t kcMipChain7 = 7;
constexpr uint32_t kcMipChain8 = 8;

uint32_t MaxU(uint32_t a, uint32_t b)
{
    return a > b ? a : b;
}
uint32_t MinU(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

} // namespace

uint32_t FullChainCount(uint32_t s)
{
    const float product = std::log(float(s)) * kflLog2OfE;
    return uint32_t(1 - int32_t(product));
}

void CTextureView::SetCMip(uint32_t cMip)
{
    cMip = cMip < 1 ? 1 : MinU(cMip, kcMipMax);
    m_flags = (m_flags & ~kmaskTextureViewMips) | (cMip - 1) << kshiftTextureViewMips;
}

bool InitTextureDescForKind(uint32_t cx, uint32_t cy, uint8_t format, uint32_t count, uint8_t kind, int32_t,
                            CTextureView *pview)
{
    uint32_t cMip = 1, depth = 1;
    switch (kind) {
    case kTextureKind2d:
        cMip = MinU(count, FullChainCount(MaxU(cx, cy)));
        break;
    case kTextureKindCube:
        break;
    case kTextureKindVolume:
        depth = count;
        break;
    case kTextureKindRow:
        cy = 1;
        cMip = count;
        break;
    default:
        return false;
    }
    *pview = CTextureView();
    pview->m_cx = uint16_t(cx);
    pview->m_cy = uint16_t(cy);
    pview->m_depth = depth & kmaskTextureViewDepth;
    pview->m_format = format;
    pview->SetCMip(cMip);
    const uint32_t cFace = kind == kTextureKindCube ? kcFaceCube : 1;
    uint64_t cb = 0;
    for (uint32_t iMip = 0; iMip < pview->CMip(); ++iMip)
        cb += uint64_t(MaxU(cx >> iMip, 1)) * MaxU(cy >> iMip, 1);
    pview->m_cb = cb * kcbTexelDefault * cFace * depth;
    return true;
}

int TextureDescByteSize(uint64_t *pcb, int32_t *pn, const CTextureView *pview)
{
    *pcb = pview->m_cb;
    *pn = 1;
    return 0;
}

void CreateGpuTexture(const char *pszDebugName, CTextureView *pview, const void *, int32_t kind)
{
    CGpuTexture *ptex = new CGpuTexture;
    ptex->m_kind = kind;
    ptex->m_pszDebugName = pszDebugName;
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

void DestroyGpuTexture(CTextureView *pview)
{
    delete pview->PTexture();
    pview->SetTexture(nullptr);
}
