#pragma once

#include <cstdint>

class CUi;

// The UI layer's active screen of each UI kind (GUIK), found by the kind's name hash. Weak: a
// screen that dies leaves its kind without one. Main thread.
constexpr int kcUiScreenKindMax = 64;

// The active screen of the kind; null when none.
CUi *PActiveUiScreen(uint64_t hashGuik);
// The kind's active screen becomes pui (null: none); false when the table is full.
bool SetActiveUiScreen(uint64_t hashGuik, CUi *pui);
