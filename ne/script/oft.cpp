#include "ne/script/oft.h"

#include "ne/core/heap.h"
#include "ne/core/slotheap.h"
#include "ne/script/slotheaps.h"

#include <cstring>
#include <new>

static_assert(sizeof(COft) <= 80, "a COft record fits the indexed pool's slots");

COft::~COft()
{
    MemFree(m_apair);
}

COft *COft::PNew()
{
    void *pv = g_slotheapSpliceIndexed.PvAlloc();
    if (!pv)
        FatalOutOfMemory(sizeof(COft), "COft");
    return new (pv) COft;
}

COft *COft::PNewFromPairs(const void *pvPairs, int cpair)
{
    COft *poft = PNew();
    if (cpair <= 0)
        return poft;
    const uint64_t cb = uint64_t(cpair) * sizeof(SOftPair);
    poft->m_apair = static_cast<SOftPair *>(PvAllocAligned(cb, alignof(SOftPair)));
    if (!poft->m_apair)
        FatalOutOfMemory(cb, "COft");
    std::memcpy(poft->m_apair, pvPairs, size_t(cb));
    poft->m_cpair = cpair;
    return poft;
}

void COft::Release(COft *poft)
{
    if (!poft || --poft->m_cRef != 0)
        return;
    poft->m_grf |= COft::kgrfDead;
    poft->~COft();
    g_slotheapSpliceIndexed.Free(poft);
}
