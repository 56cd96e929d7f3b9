#pragma once

#include <cstdint>

class CCommandContext;
class CTextureView;
struct SVec4;

// The scene renderer's rectangle copy: one thread per destination texel writes the source,
// sampled over the source rectangle, times a multiply plus an add.
constexpr uint32_t kScenePassCopyTextureRect = 0x101; // au[0] of its recorded pass
constexpr uint64_t khashCopyTextureRect = 0x27e19c68a977add4ull;

// The pass's parameters as recorded in the command's constant bytes.
struct SCopyTextureRectParams
{
    float aflSrc[4];   // u0, v0, u1, v1 in source texels
    int32_t aiDst[4];  // x0, y0, x1, y1 in destination texels
    float aflMul[4];
    float aflAdd[4];
    uint32_t grf;
};

// Records the pass over the destination rectangle: au[1..3] the thread counts (x1 - x0,
// y1 - y0, 1), the source and destination as its resources.
void CopyTextureRect(CCommandContext *pctx, const CTextureView *pviewSrc, const CTextureView *pviewDst,
                     const float aflSrc[4], const int32_t aiDst[4], const SVec4 &vecMul, const SVec4 &vecAdd,
                     uint8_t grf);
