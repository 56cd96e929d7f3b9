#pragma once

#include <cstdint>

// Object-side passes after the first frame-stage list: volume buttons, focus-target lists and
// glint distance monitors. Each counts the frames it ran in. Main thread.
class CVolumeButtonManager
{
public:
    static void Update() { ++s_cUpdate; }
    static inline int32_t s_cUpdate = 0;
};

class CFocusTargetList
{
public:
    static void UpdateAll() { ++s_cUpdate; }
    static inline int32_t s_cUpdate = 0;
};

class CGlintDistanceMonitor
{
public:
    static void UpdateAll() { ++s_cUpdate; }
    static inline int32_t s_cUpdate = 0;
};
