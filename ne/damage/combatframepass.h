#pragma once

#include <cstdint>

// The combat side's pass before frame-stage list 1; counts the frames it ran in. Main thread.
inline int32_t g_cCombatFramePass = 0;

inline void CombatFramePass()
{
    ++g_cCombatFramePass;
}
