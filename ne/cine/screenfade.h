#pragma once

// The three screen-fade layers and the fade level (0 clear, 1 fully faded). Main thread.
struct SScreenFadeState
{
    bool afActive[3] = {};
    float level = 0.0f;
};
extern SScreenFadeState g_screenfade;

bool FAnyScreenFadeActive(const SScreenFadeState &fade);
