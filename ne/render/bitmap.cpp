#include "ne/render/bitmap.h"

#include "ne/boot/phases.h"
#include "ne/core/vmem.h"
#include "ne/reflect/classfactory.h"
#include "ne/render/renderframe.h"
#include "ne/render/texturedesc.h"

extern const uint32_t g_cbSBitmap = sizeof(SBitmap);

void *PvCreateSBitmap(void *)
{
    return PvCreateData<SBitmap>(kcidBitmap);
}

void DestroySBitmap(void *pv)
{
    if (!pv)
        return;
    OnBitmapDestroyed(static_cast<SBitmap *>(pv));
    DestroyData<SBitmap>(pv);
}

void OnBitmapDestroyed(SBitmap *pbitmap)
{
    CGpuTexture *ptex = pbitmap->m_view.PTexture();
    if (!ptex)
        return;
    switch (CVirtualRegions::IndexOf(ptex)) {
    case 1:
        g_renderframe.DeferReleaseKind0(ptex);
        break;
    case 4:
        g_renderframe.DeferRelease(ptex);
        break;
    default:
        break;
    }
}

void OnBitmapLinked(SLoadable *pload)
{
    auto *pbitmap = static_cast<SBitmap *>(pload);
    if (s_fStartupPackLoad || pbitmap->m_view.FIsWrapped())
        return;
    CreateGpuTexture("", &pbitmap->m_view, nullptr, kGpuTextureKindPlain);
}

void OnBitmapUnlinked(SLoadable *pload)
{
    auto *pbitmap = static_cast<SBitmap *>(pload);
    pbitmap->m_view.ReleaseTexture();
    pbitmap->m_view.m_shape &= ~kfTextureViewWrapped;
}

SBitmap *NewBitmapFromMemory(uint64_t hashName, uint32_t cx, uint32_t cy, uint8_t format, uint32_t cMipOrDepth,
                             uint8_t kind, uint8_t flag, const void *pvData)
{
    auto *pbitmap = static_cast<SBitmap *>(PvCreateSBitmap(nullptr));
    pbitmap->m_nameid = hashName;
    pbitmap->m_cMipOrDepth = cMipOrDepth;
    pbitmap->m_format = format;
    pbitmap->m_bKind = uint8_t((kind & 0xF) | (flag << 4));
    constexpr int32_t kgrfDescEngine = 8;
    if (BuildTextureDesc(cx, cy, format, cMipOrDepth, kind, kgrfDescEngine, &pbitmap->m_view))
        CreateGpuTexture("", &pbitmap->m_view, pvData, kGpuTextureKindPlain);
    return pbitmap;
}

SBitmap *NewBitmap1x1(uint32_t packed, uint64_t hashName, uint8_t flag)
{
    const uint8_t ab[4] = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), uint8_t(packed >> 24)};
    constexpr uint8_t kformatRgba8 = 0;
    constexpr uint8_t kkind2d = 0;
    return NewBitmapFromMemory(hashName, 1, 1, kformatRgba8, 1, kkind2d, flag, ab);
}

void AddRefBitmap(SBitmap *pbitmap)
{
    ++pbitmap->m_cRef;
}

void ReleaseBitmap(SBitmap **ppbitmap)
{
    SBitmap *pbitmap = *ppbitmap;
    *ppbitmap = nullptr;
    if (!pbitmap || --pbitmap->m_cRef > 0)
        return;
    // Its texture lives outside the reserved regions the destroy hook hands to the frame.
    pbitmap->m_view.ReleaseTexture();
    DestroySBitmap(pbitmap);
}
