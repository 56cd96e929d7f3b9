#include "ne/render/viewsizedtexture.h"

#include "ne/render/texformat.h"
#include "ne/render/texturedesc.h"

namespace {

constexpr uint32_t kcMipFullChain = 128; // asks for the full chain of the new size
constexpr int32_t kiViewSizeChain7 = 17;
constexpr int32_t kiViewSizeChain8 = 18;

// The entries whose textures get per-frame descriptors and a backend kind of their own.
bool FSpecialViewSize(int32_t i)
{
    return (i >= 1 && i <= 8) || i == 15 || (i >= 17 && i <= 20) || i >= 22;
}

bool FViewSizeInTable(int32_t i)
{
    return i >= 0 && i < kcViewSize;
}

} // namespace

SViewSizeTables g_aViewSize = {};

void CViewSizedTexture::Create(int32_t iViewSize, uint8_t format, int32_t count, uint8_t kind, int32_t,
                               int32_t, int32_t usage, int32_t flags, const char *pszDebugName)
{
    if (FViewSizeInTable(iViewSize)) {
        const SViewSize &size = g_aViewSize.acreate[iViewSize];
        if (BuildTextureDesc(size.cx, size.cy, format, uint32_t(count), kind, usage, &m_view))
            m_cbCreate = int32_t(m_view.m_cb);
    }
    m_iViewSize = iViewSize;
    m_format = format;
    m_kind = kind;
    m_usage = usage;
    if (flags & 1)
        m_view.m_texformat |= kfTexFormatTypeless;
    int32_t kindBackend = kGpuTextureKindPlain;
    if (FSpecialViewSize(iViewSize)) {
        m_view.m_rangeUsage |= kfTextureViewTransient | kfTextureViewUnorderedAccess;
        if (iViewSize == kiViewSizeChain7)
            kindBackend = kGpuTextureKindChain7;
        else if (iViewSize == kiViewSizeChain8)
            kindBackend = kGpuTextureKindChain8;
    }
    m_view.m_rangeUsage |= kfTextureViewRenderTarget;
    CreateGpuTexture(pszDebugName, &m_view, nullptr, kindBackend);
    Refresh();
}

void CViewSizedTexture::Refresh()
{
    // Entries past the table have no size to follow: the texture keeps its description.
    if (!FViewSizeInTable(m_iViewSize))
        return;
    const uint32_t rangeUsageOld = m_view.m_rangeUsage;
    const SViewSize &size = g_aViewSize.acur[m_iViewSize];
    uint32_t count;
    if (m_kind == kTextureKindVolume) {
        count = m_view.DepthOrArray();
    } else {
        count = m_view.CMip();
        const uint32_t sideOld = m_view.m_cx > m_view.m_cy ? m_view.m_cx : m_view.m_cy;
        if (m_kind == kTextureKind2d && count == FullChainCount(sideOld))
            count = kcMipFullChain;
    }
    CGpuTexture *ptex = m_view.PTexture();
    BuildTextureDesc(size.cx, size.cy, m_format, count, m_kind, m_usage, &m_view);
    m_cbCurrent = int32_t(m_view.m_cb);
    if (!ptex)
        return;
    m_view.m_rangeUsage |= rangeUsageOld & (kfTextureViewTransient | kfTextureViewUnorderedAccess);
    m_view.SetTexture(ptex);
    m_view.MarkWrapped();
    m_view.SyncFromBackend();
}
