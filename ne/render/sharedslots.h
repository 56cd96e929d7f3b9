#pragma once

#include <cstdint>

// The render front end's shared slot table: words other subsystems take once and keep, which the
// renderer reads each frame (the streaming manager's two frame-parity flags). Main thread.
// Null when every word is taken.
uint32_t *PopFreeSlot();
