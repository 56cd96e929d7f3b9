#include "ne/render/rendersettings.h"

#include "ne/file/texman.h"

CRenderSettings g_rendersettings;
CDegradationLevels g_degradationlevels;
uint32_t g_grfRenderViewMode = kgrfRenderViewModeDefault;
bool g_fRenderHold = false;
bool g_fRenderReducedFrame = false;
int32_t g_cRenderFramesBegun = 0;
int32_t g_cRenderFramesEnded = 0;
bool g_fRenderFrameOpen = false;
int32_t g_cRenderListReset = 0;

void RenderHold(bool fHold)
{
    g_fRenderHold = fHold;
}

void RenderFrameBegin()
{
    g_fRenderFrameOpen = true;
    ++g_cRenderFramesBegun;
}

void RenderFrameEnd()
{
    g_fRenderFrameOpen = false;
    ++g_cRenderFramesEnded;
    // A texture budget cut made during the frame starts its flush once the frame is out.
    g_texman.ArmFlush();
}

void RenderListReset()
{
    ++g_cRenderListReset;
}

float CDegradationLevels::DetailFactor(int level)
{
    static constexpr float s_aflFactor[s_cLevel] = {1.0f, 1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.5f,
                                                    0.4f, 0.4f, 0.3f, 0.2f, 0.2f, 0.2f, 0.1f, 0.1f,
                                                    0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    if (level < 0)
        level = 0;
    if (level >= s_cLevel)
        level = s_cLevel - 1;
    return s_aflFactor[level];
}
