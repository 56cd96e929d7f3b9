#pragma once

#include <cstdint>
#include <vector>

// The kinds of the UI screens open now. Main thread.
extern std::vector<int32_t> g_OpenScreenKinds;
