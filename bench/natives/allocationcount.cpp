#include "bench/natives/allocationcount.h"

#include <cstddef>

// The link step routes the heap's allocator calls here (--wrap, see extra.cmake); the real
// functions stay reachable under their __real_ names.
extern "C" {
void *__real_mi_malloc_aligned(size_t cb, size_t cbAlign);
void *__real_mi_realloc_aligned(void *pv, size_t cb, size_t cbAlign);
}

namespace {
thread_local uint64_t t_cAllocation = 0;
}

extern "C" void *__wrap_mi_malloc_aligned(size_t cb, size_t cbAlign)
{
    ++t_cAllocation;
    return __real_mi_malloc_aligned(cb, cbAlign);
}

extern "C" void *__wrap_mi_realloc_aligned(void *pv, size_t cb, size_t cbAlign)
{
    ++t_cAllocation;
    return __real_mi_realloc_aligned(pv, cb, cbAlign);
}

uint64_t CAllocationsOnThread()
{
    return t_cAllocation;
}
