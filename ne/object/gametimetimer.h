#pragma once

#include <cstdint>

// The object model's game-time timer record, from which solid objects' timed updates on the game
// clock are scheduled. So far only its world-unload reset, which counts its calls.
void GameTimeTimerRecordReset();

extern int32_t g_cGameTimeTimerRecordReset;
