#pragma once

// The three screen-fade layers and the fade level (0 clear, 1 fully faded). Main thread.
struct SScreenFadeState
{
    bool afActive[3] = {};
    float level = 0.0f;
    bool fCinematic = false; // the fade follows a cinematic (set with last frame's cinematic state)
};
extern SScreenFadeState g_screenfade;

bool FAnyScreenFadeActive(const SScreenFadeState &fade);
// The fade's frame step during render preparation: it takes the frame's cinematic state.
void StepScreenFadeFrame(SScreenFadeState *pfade, bool fCinematicPlaying);
