#pragma once

#include <cstdint>

// The trait-source sweep: drops the trait sources whose owners are gone. Its frame step runs
// after the last early frame-stage list; a full run ends every world unload. Main thread.
class CTraitSourceSweep
{
public:
    static void Run() { ++s_cRun; }
    static inline int32_t s_cRun = 0;
    static inline int32_t s_cFrameStep = 0;
};

inline void TraitSourceSweepFrameStep()
{
    ++CTraitSourceSweep::s_cFrameStep;
}
