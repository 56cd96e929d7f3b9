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

namespace {

int32_t Round(float fl)
{
    return int32_t(fl + 0.5f);
}

} // namespace

void NdcRectToPixelRect(int32_t arectOut[4], const float aflNdc[4], const int32_t arectViewport[4])
{
    const float cx = float(arectViewport[2] - arectViewport[0]);
    const float cy = float(arectViewport[3] - arectViewport[1]);
    arectOut[0] = arectViewport[0] + Round((aflNdc[0] + 1.0f) * 0.5f * cx);
    arectOut[1] = arectViewport[1] + Round((0.5f - aflNdc[3] * 0.5f) * cy);
    arectOut[2] = arectViewport[0] + Round((aflNdc[2] + 1.0f) * 0.5f * cx);
    arectOut[3] = arectViewport[1] + Round((0.5f - aflNdc[1] * 0.5f) * cy);
}

void PixelRectToUvRect(float aflUv[4], const int32_t arectPx[4], int32_t cx, int32_t cy)
{
    aflUv[0] = (float(arectPx[0]) + 0.5f) / float(cx) - 0.000001f;
    aflUv[1] = (float(arectPx[1]) + 0.5f) / float(cy) - 0.000001f;
    aflUv[2] = (float(arectPx[2]) - 0.5f) / float(cx) + 0.000001f;
    aflUv[3] = (float(arectPx[3]) - 0.5f) / float(cy) + 0.000001f;
}
