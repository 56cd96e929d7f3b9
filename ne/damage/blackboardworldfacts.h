#pragma once

#include <cstdint>

// The engine-wide values behind the world facts every blackboard answers. The world's early
// frame stage copies them once a frame, so a fact reads the value of the frame's start.
// Main thread.
struct SBlackboardWorldFacts
{
    int32_t m_todp = 3;  // the time-of-day period ("TODP"): 0 Morning, 1 Day, 2 Sunset, 3 Night
    int32_t m_gdk = -1;  // the difficulty ("GDK"); -1 before the first frame
    uint8_t m_fSagewindMode = 0;  // the game runs in the co-op mode
    uint8_t m_fCombatAllowed = 1; // no token switches combat off
};

extern SBlackboardWorldFacts g_bbworldfacts;

// Copies this frame's world facts; when the difficulty changed since the last frame, tells
// the mission task graph that the fact "SINGLE_PLAYER_DIFFICULTY" changed.
void BlackboardWorldFactsUpdate();
