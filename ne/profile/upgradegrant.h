#pragma once

#include <cstdint>

// Raised while an upgrade task's grants (or a tester loadout) are being applied: completions
// queued meanwhile carry the reason DevScrub. Main thread.
extern int32_t g_cUpgradeGrant;
