#include "ne/render/fallbacktextures.h"

#include "ne/render/texturedesc.h"
#include "ne/render/textureview.h"

#include <cstdint>

namespace {

constexpr uint8_t kformatRgba8 = 0;

CTextureView s_viewZero;
CTextureView s_viewBlack;

void Create(CTextureView *pview, uint32_t rgba, const char *pszName)
{
    if (pview->PTexture() || !BuildTextureDesc(1, 1, kformatRgba8, 1, kTextureKind2d, 0, pview))
        return;
    const uint8_t ab[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
    CreateGpuTexture(pszName, pview, ab, 1);
    pview->SyncFromBackend();
}

} // namespace

void CreateFallbackTextures()
{
    Create(&s_viewZero, 0x00000000, "Fallback Zero");
    Create(&s_viewBlack, 0x000000ff, "Fallback Black");
}

const CTextureView &FallbackTextureZero()
{
    return s_viewZero;
}

const CTextureView &FallbackTextureBlack()
{
    return s_viewBlack;
}
