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
