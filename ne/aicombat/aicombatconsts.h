#pragma once

#include "ne/math/vec.h"

#include <cstdint>

// Constants of AI combat and awareness. Read-only, any thread.

// Name hashes looked for when choosing attack plans.
inline constexpr uint64_t g_ahashAttackPlanTrait[3] = {0x00000000075e1415, 0x9ddc823e7bf3c58c,
                                                       0x711675e5039b1a39};

// Read by the attacker table's range test.
inline constexpr SVec4 g_vecAttackerRange = {0.0f, 0.0f, 90.0f, 90.0f};
// Read when a combat job starts a wave.
inline constexpr SVec4 g_avecCombatWave[2] = {{5.0f, 8.0f, 8.0f, 8.0f}, {4.0f, 6.0f, 6.0f, 6.0f}};
// Awareness tuning.
inline constexpr SVec4 g_avecAwarenessTuning[4] = {{0.0f, 0.0f, 40.0f, 40.0f},
                                                   {20.0f, 0.0f, 80.0f, 80.0f},
                                                   {0.0f, 0.0f, 140.0f, 140.0f},
                                                   {0.0f, 0.0f, 230.0f, 230.0f}};
