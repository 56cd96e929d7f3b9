#pragma once

#include "ne/render/textureview.h"

#include <cstdint>

constexpr int kcViewSize = 22;

struct SViewSize
{
    uint32_t cx;
    uint32_t cy;
};

// Sizes by view-size index: the current ones, kept up to date with the render resolution, and
// those used at creation. Main thread.
struct SViewSizeTables
{
    SViewSize acur[kcViewSize];
    SViewSize acreate[kcViewSize];
};
extern SViewSizeTables g_aViewSize;

// A screen-size-dependent texture whose size follows one entry of the view-size tables; the
// backend texture object survives every refresh. Main thread.
class CViewSizedTexture
{
public:
    // Describes the view at the entry's creation size and creates its backend texture. Flags
    // bit 0 marks the format word.
    void Create(int32_t iViewSize, uint8_t format, int32_t count, uint8_t kind, int32_t, int32_t,
                int32_t usage, int32_t flags, const char *pszDebugName);
    // Re-derives the description at the entry's current size; the backend texture takes it.
    void Refresh();

    CTextureView m_view;
    int32_t m_cbCreate = 0;
    int32_t m_cbCurrent = 0;
    int32_t m_iViewSize = -1;
    uint8_t m_format = 0;
    uint8_t m_kind = 0;
    int32_t m_usage = 0;
};
