#pragma once

#include <cstdint>

// The hero skill's move-to-point state, cleared when a world unloads; counts its calls until the
// hero skill keeps the state. Main thread.
void HeroMoveToPointReset();

extern int32_t g_cHeroMoveToPointReset;
