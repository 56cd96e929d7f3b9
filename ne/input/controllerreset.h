#pragma once

#include <cstdint>

// The controller service's reset before a world load; counts its calls until the service keeps
// per-world state. Main thread.
void ControllerResetForLoad();

extern int32_t g_cControllerResetForLoad;
