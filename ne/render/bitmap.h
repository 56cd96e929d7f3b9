#pragma once

#include "ne/reflect/loadable.h"
#include "ne/render/textureview.h"

#include <cstdint>

constexpr int32_t kcidBitmap = 699;

// A texture that packs carry, linked in place: its view gets a GPU texture while the pack is
// linked. Main thread.
struct SBitmap : SLoadable
{
    CTextureView m_view;           // zero when constructed
    uint64_t m_nameid = ~0ull;     // -1 unnamed
    uint32_t m_cMipOrDepth = 0;
    uint8_t m_format = 0xff;       // file format code
    uint8_t m_bKind = 0x1f;        // texture kind in the low nibble, a flag in the high one
    uint8_t m_abUnread0[2] = {};
    uint32_t m_nTexman = 15;       // read by the texture and mesh manager
    uint8_t m_abUnread1[4] = {};
};
static_assert(sizeof(SBitmap) == 80 && sizeof(CTextureView) == 32);

// The load hooks of bitmaps. Linked: unless start-up is still loading its first packs (no GPU
// backend yet), a view that wraps no texture gets a GPU texture with an empty name. Unlinked:
// the GPU texture is released and the view no longer wraps one.
void OnBitmapLinked(SLoadable *pload);
void OnBitmapUnlinked(SLoadable *pload);
// Before a bitmap is freed: a texture in the engine's reserved regions 1 or 4 goes to the render
// frame's deferred release (kind 0 and 1); one anywhere else is left alone.
void OnBitmapDestroyed(SBitmap *pbitmap);

// A bitmap made at run time from a description and its texels (format and kind file codes, the
// flag in the high nibble of the kind byte), with a GPU texture when the description is valid.
// It starts with no reference: the caller takes its own. Main thread.
SBitmap *NewBitmapFromMemory(uint64_t hashName, uint32_t cx, uint32_t cy, uint8_t format, uint32_t cMipOrDepth,
                             uint8_t kind, uint8_t flag, const void *pvData);
// A 1x1 two-dimensional RGBA8 bitmap of the packed value (byte 0 red).
SBitmap *NewBitmap1x1(uint32_t packed, uint64_t hashName, uint8_t flag);
// Takes a reference on a bitmap made at run time.
void AddRefBitmap(SBitmap *pbitmap);
// Drops the reference held in *ppbitmap and empties it; the last one frees the bitmap and its
// GPU texture. Null does nothing.
void ReleaseBitmap(SBitmap **ppbitmap);
