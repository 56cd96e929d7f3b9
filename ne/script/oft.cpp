#include "ne/script/oft.h"

#include "ne/core/heap.h"
#include "ne/core/slotheap.h"
#include "ne/script/slotheaps.h"

#include <new>

COft *COft::PNew()
{
    void *pv = g_slotheapSpliceIndexed.PvAlloc();
    if (!pv)
        FatalOutOfMemory(sizeof(COft), "COft");
    return new (pv) COft;
}

void COft::Release(COft *poft)
{
    if (!poft || --poft->m_cRef != 0)
        return;
    poft->m_grf |= COft::kgrfDead;
    poft->~COft();
    g_slotheapSpliceIndexed.Free(poft);
}
