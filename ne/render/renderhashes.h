#pragma once

#include <cstdint>

// Name hashes the render update reads, computed before main: the pulse effect's "pulse.sprig"
// (beside the "ui_pulse" parameter) and the "BLACK" texture.
extern const int64_t g_hashPulseSprig;
extern const int64_t g_hashBlack;
