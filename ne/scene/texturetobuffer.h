#pragma once

#include <cstdint>

class CCommandContext;
class CGpuBuffer;
class CTextureView;

// The scene renderer's pass that writes each texel of a texture, times a scale plus an offset,
// into a typed buffer, row after row with rows padded to a multiple of the alignment.
constexpr uint32_t kScenePassTextureToBuffer = 0x100; // au[0] of its recorded pass

// Records the pass, the texture read at the given sampling scale.
void TextureToBuffer(CCommandContext *pctx, const CTextureView *pviewSrc, CGpuBuffer *pbufDst, float flSampleScale,
                     float flScale, float flOffset, uint32_t cAlignRow);
