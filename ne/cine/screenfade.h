#pragma once

#include "ne/math/vec.h"

#include <cstdint>

// The three screen-fade layers and the fade level (0 clear, 1 fully faded). Main thread.
struct SScreenFadeState
{
    bool afActive[3] = {};
    float level = 0.0f;
    bool fCinematic = false;       // the fade follows a cinematic (set with last frame's cinematic state)
    int32_t state = 0;             // CScreenFade's state
    int32_t tickEnd = 0;           // clock kind 2 tick when the running fade ends
    uint32_t argb = 0;             // the colour faded to
    SVec4 posFocus = {0, 0, 0, 0}; // the environment's focus of the frame
};

// The world's full-screen fade to a colour and back: 0 clear, 1 fading to the colour, 2 covered,
// 3 fading back. Timed on clock kind 2 ticks; a fade reaches its end state once its time is up.
class CScreenFade
{
public:
    static constexpr int32_t kstateClear = 0;
    static constexpr int32_t kstateFadingTo = 1;
    static constexpr int32_t kstateCovered = 2;
    static constexpr int32_t kstateFadingBack = 3;

    static void FadeTo(SScreenFadeState *pfade, float seconds, uint32_t argb);
    static void FadeBack(SScreenFadeState *pfade, float seconds);
    // The state now; a fade whose time is up settles in its end state.
    static int32_t State(SScreenFadeState *pfade);
};

extern SScreenFadeState g_screenfade;

bool FAnyScreenFadeActive(const SScreenFadeState &fade);
// The fade's frame step during render preparation: it takes the frame's cinematic state.
void StepScreenFadeFrame(SScreenFadeState *pfade, bool fCinematicPlaying);
