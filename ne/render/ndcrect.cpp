#include "ne/render/ndcrect.h"

SBackBufferSize g_sizeBackBuffer;

void NdcRectToPixelRect(const float aflNdc[4], int32_t cx, int32_t cy, float aflPx[4])
{
    aflPx[0] = (aflNdc[0] + 1.0f) * 0.5f * float(cx);
    aflPx[1] = (1.0f - aflNdc[3]) * 0.5f * float(cy);
    aflPx[2] = (aflNdc[2] + 1.0f) * 0.5f * float(cx);
    aflPx[3] = (1.0f - aflNdc[1]) * 0.5f * float(cy);
}

void PixelRectToNdcRect(const float aflPx[4], int32_t cx, int32_t cy, float aflNdc[4])
{
    aflNdc[0] = aflPx[0] / float(cx) * 2.0f - 1.0f;
    aflNdc[1] = 1.0f - aflPx[3] / float(cy) * 2.0f;
    aflNdc[2] = aflPx[2] / float(cx) * 2.0f - 1.0f;
    aflNdc[3] = 1.0f - aflPx[1] / float(cy) * 2.0f;
}
