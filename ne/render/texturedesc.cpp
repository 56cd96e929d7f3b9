#include "ne/render/texturedesc.h"

#include "ne/render/texformat.h"
#include "ne/render/textureview.h"

namespace {

constexpr uint32_t kUnreadHeaderWord = 13; // what a streamed texture's description carries unread

uint32_t MinU(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

} // namespace

int TexKindFromFileKind(int code)
{
    switch (code) {
    case kTextureKind2d:
        return kTexKind2d;
    case kTextureKindCube:
        return kTexKindCube;
    case kTextureKindVolume:
        return kTexKindVolume;
    case kTextureKindRow:
        return kTexKind2dPlain;
    default:
        return -1;
    }
}

void InitTextureDesc(CTextureView *pview, const STextureDesc &desc)
{
    *pview = CTextureView();
    const uint8_t kind = uint8_t(desc.kind);
    pview->m_cx = uint16_t(desc.cx);
    pview->m_cy = uint16_t(desc.cy);
    pview->SetKind(kind);
    pview->m_shape |= (kind == kTexKindVolume ? desc.depth : desc.cArray) & kmaskTextureViewDepth;
    pview->SetCMip(desc.cMip);
    pview->m_texformat = desc.texformat;
    if (desc.depthStencil & 1)
        pview->m_rangeUsage |= kfTextureViewDepthStencil;
    if (desc.renderTarget & 1)
        pview->m_rangeUsage |= kfTextureViewRenderTarget;
    pview->ResetRange();
    int32_t n;
    pview->GetTotalSize(&pview->m_cb, &n);
}

bool TextureDescFromHeader(const STextureHeader &header, CTextureView *pview)
{
    const int kind = TexKindFromFileKind(header.kind);
    if (kind < 0 || header.format < 0 || header.format >= kcTexFileFormat || header.cMip == 0 ||
        header.cMip > kcTextureViewMipMax)
        return false;
    STextureDesc desc;
    desc.kind = uint32_t(kind);
    desc.cx = header.cx;
    desc.cy = header.cy;
    desc.depth = header.depth;
    desc.cMip = header.cMip;
    desc.cArray = 1;
    desc.texformat = TexFormatFromFileCode(header.format);
    desc.aunread[0] = kUnreadHeaderWord;
    InitTextureDesc(pview, desc);
    return true;
}

bool BuildTextureDesc(uint32_t cx, uint32_t cy, uint8_t format, uint32_t count, uint8_t kind, int32_t flags,
                      CTextureView *pview)
{
    if (format >= kcTexFileFormat)
        return false;
    STextureDesc desc;
    desc.cMip = 1;
    desc.depth = 1;
    switch (kind) {
    case kTextureKind2d:
        desc.cMip = MinU(count, FullChainCount(cx > cy ? cx : cy));
        break;
    case kTextureKindCube:
        break;
    case kTextureKindVolume:
        desc.depth = count;
        break;
    case kTextureKindRow:
        cy = 1;
        desc.cMip = count;
        break;
    default:
        return false;
    }
    desc.kind = uint32_t(TexKindFromFileKind(kind));
    desc.cx = cx;
    desc.cy = cy;
    desc.cArray = 1;
    desc.texformat = TexFormatFromFileCode(format);
    desc.aunread[0] = uint32_t(flags);
    InitTextureDesc(pview, desc);
    return true;
}

bool CreateNamedTexture(uint32_t cx, uint32_t cy, uint8_t format, uint32_t count, uint8_t kind, CTextureView *pview,
                        const void *pvData, int32_t flags, const char *pszName, uint32_t req)
{
    if (!BuildTextureDesc(cx, cy, format, count, kind, flags, pview))
        return false;
    if (req & kreqTextureDepthStencil)
        pview->m_rangeUsage |= kfTextureViewDepthStencil;
    if (req & kreqTextureRenderTarget)
        pview->m_rangeUsage |= kfTextureViewRenderTarget;
    CreateGpuTexture(pszName, pview, pvData, kGpuTextureKindPlain);
    return true;
}
