#include "ne/render/bitmap.h"

#include "ne/boot/phases.h"
#include "ne/core/vmem.h"
#include "ne/reflect/classfactory.h"
#include "ne/render/renderframe.h"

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
