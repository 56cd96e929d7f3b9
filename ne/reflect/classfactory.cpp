#include "ne/reflect/classfactory.h"

#include "ne/core/arena.h"
#include "ne/core/heap.h"
#include "ne/reflect/classrec.h"

namespace {

constexpr uint64_t kcbAlignInstance = 16;

} // namespace

void *PvAllocClassInstance(void *pvArena, uint32_t cb)
{
    if (pvArena)
        return static_cast<CArena *>(pvArena)->PvAlloc(cb, kcbAlignInstance);
    SAllocDesc desc = {cb, kcbAlignInstance};
    return PvAllocDesc(&desc);
}

void FatalClassAlloc(uint64_t cb)
{
    FatalOutOfMemory(cb, "class instance");
}

void *PvAllocClassInstanceOrDie(void *pvArena, uint32_t cb)
{
    void *pv = PvAllocClassInstance(pvArena, cb);
    if (!pv)
        FatalClassAlloc(cb);
    return pv;
}

void *PvCreateClassInstance(int32_t cid, void *pvArg)
{
    const SClassRecord *pclassrec = PClassRecordFromClassId(cid);
    return pclassrec && pclassrec->m_pfnCreate ? pclassrec->m_pfnCreate(pvArg) : nullptr;
}
