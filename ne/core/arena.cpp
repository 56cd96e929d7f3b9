#include "ne/core/arena.h"

#include "ne/core/heap.h"

void CArena::Clear()
{
    pbCur = 0;
    pbEnd = 0;
}

void CArena::Init(void *pvStart, uint32_t cb)
{
    pbCur = reinterpret_cast<uint64_t>(pvStart);
    pbEnd = pbCur + cb;
}

void *CArena::PvAlloc(uint64_t cb, uint64_t cbAlign)
{
    if (cb == 0)
        return nullptr;
    uint64_t cbAlignUse = cbAlign ? cbAlign : 1;
    uint64_t pbStart = (pbCur + (cbAlignUse - 1)) & ~(cbAlignUse - 1);
    if (pbStart < pbCur || pbStart > pbEnd || cb > pbEnd - pbStart) {
        // Full: the caller cannot tell, and never frees either kind one by one.
        SAllocDesc desc = {cb, uint32_t(cbAlignUse)};
        return PvAllocDesc(&desc);
    }
    pbCur = pbStart + cb;
    return reinterpret_cast<void *>(pbStart);
}
