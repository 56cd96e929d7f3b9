#pragma once

#include <cstdint>

// The back buffer's size in pixels; the render context sets it when the swap chain changes.
struct SBackBufferSize
{
    int32_t cx = 1920;
    int32_t cy = 1080;
};
extern SBackBufferSize g_sizeBackBuffer;

// Rectangles are {left, bottom, right, top} in normalised device coordinates (-1..1, y up) and
// {left, top, right, bottom} in pixels of a cx x cy target (y down).
void NdcRectToPixelRect(const float aflNdc[4], int32_t cx, int32_t cy, float aflPx[4]);
void PixelRectToNdcRect(const float aflPx[4], int32_t cx, int32_t cy, float aflNdc[4]);

// The same in whole pixels of a pixel viewport {x0, y0, x1, y1}, each edge rounded (adding 0.5
// and truncating).
void NdcRectToPixelRect(int32_t arectOut[4], const float aflNdc[4], const int32_t arectViewport[4]);
// The texture-coordinate bounds of the texel centres of a pixel rectangle, widened by 0.000001.
void PixelRectToUvRect(float aflUv[4], const int32_t arectPx[4], int32_t cx, int32_t cy);
