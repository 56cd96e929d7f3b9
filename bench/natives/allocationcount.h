#pragma once

#include <cstdint>

// Heap blocks the default heap handed out on this thread since the program started. The
// benchmark program links the heap's allocator calls through counting wrappers, so that a
// benchmark can tell whether the path it times allocates at all.
uint64_t CAllocationsOnThread();
