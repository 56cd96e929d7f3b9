#pragma once

#include "ne/math/vec.h"

#include <cmath>

// The sound engine's space: y negated, positions scaled from world units. Any thread.

inline constexpr float kflSoundEngineScale = 0.01f; // world units to the sound engine's

inline void ConvertSoundDir(const SVec4 &v, float out[3])
{
    out[0] = v.x;
    out[1] = -v.y;
    out[2] = v.z;
}

inline void ConvertSoundPos(const SVec4 &v, float out[3])
{
    out[0] = kflSoundEngineScale * v.x;
    out[1] = -kflSoundEngineScale * v.y;
    out[2] = kflSoundEngineScale * v.z;
}

// A world point in the sound engine's space, as a vector (w 0).
inline SVec4 SoundPos(const SVec4 &v)
{
    return {kflSoundEngineScale * v.x, -kflSoundEngineScale * v.y, kflSoundEngineScale * v.z, 0.0f};
}

inline bool FFiniteSound3(const SVec4 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
