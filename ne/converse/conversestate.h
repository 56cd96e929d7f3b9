#pragma once

#include <cstdint>

// The conversation system's global state record: so far the field a script waits on, -1 once
// nothing is pending. Main thread.
struct CConverseState
{
    int32_t m_nWatched = -1;
};

extern CConverseState g_conversestate;
