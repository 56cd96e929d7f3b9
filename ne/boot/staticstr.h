#pragma once

#include "ne/core/str.h"

// Fixed texts of the engine's vocabulary, bound to their literals before main: no allocation,
// no counting.

// Steam Input action sets the game-state layers activate.
extern CStr g_strActionSetInGame; // "Set_InGame"
extern CStr g_strActionSetMenus;  // "Set_Menus"
