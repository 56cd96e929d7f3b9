#pragma once

#include <cstdint>

// The UI layer's pass after the world's late frame-stage lists and its world resets. Main thread.
void UiFramePass();
// World unload: the HUD's region items of the old world go.
void UiWorldListsReset();
// World reset.
void UiResetForLoad();
// World unload: the UI's timers of the old world go (nothing is timed by the UI yet).
void UiTimersReset();

struct SUiFrameCounts
{
    int32_t cFramePass = 0;
    int32_t cWorldListsReset = 0;
    int32_t cResetForLoad = 0;
    int32_t cTimersReset = 0;
};

extern SUiFrameCounts g_uiframecounts;
