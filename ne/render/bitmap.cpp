#include "ne/render/bitmap.h"

#include "ne/boot/phases.h"
#include "ne/reflect/classfactory.h"

QM_DEFINE_DATA_FACTORY(SBitmap, kcidBitmap)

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
