#pragma once

#include "ne/math/vec.h"

#include <cstdint>

// Something near which some proximity packs must be loaded: a story step that fields
// characters, a cut-scene. It offers its pack mask (bit i = entry i of the list), an "always"
// flag and its bounding box; the set keeps its index (-1 while not registered).
class CProximityPackUser
{
public:
    virtual ~CProximityPackUser() = default;
    // A priority user hears after a listed pack was loaded or dropped; it re-evaluates what
    // it waits for when it is in the state that waits for its packs.
    virtual void OnProximityPacksChanged() {}

    int32_t m_iProximityUser = -1;
    uint64_t m_grfPack = 0;
    uint8_t m_fAlways = 0;
    SVec4 m_posMin = {};
    SVec4 m_posMax = {};
};
