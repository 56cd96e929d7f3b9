#include "ne/anim/clipstack.h"

#include "ne/anim/slotheaps.h"
#include "ne/core/slotheap.h"
#include "ne/file/pack.h"

#include <new>

CAnimSet::CClipStack *PClipStackNew(CAnimSet *panimset)
{
    void *pv = g_slotheapClipStack.PvAlloc();
    if (!pv)
        return nullptr;
    auto *pcs = new (pv) CAnimSet::CClipStack;
    pcs->m_panimset = panimset;
    return pcs;
}

int32_t IClipStackOf(const CAnimSet::CClipStack *pcs)
{
    return pcs ? g_slotheapClipStack.IndexFromSlot(pcs) : -1;
}

CAnimSet::CClipStack *PClipStackFromIndex(int32_t iclipstack)
{
    return static_cast<CAnimSet::CClipStack *>(g_slotheapClipStack.PSlotFromIndex(iclipstack));
}

void ReleaseClipStack(CAnimSet *panimset, CAnimSet::CClipStack *pcs)
{
    if (!pcs)
        return;
    if (pcs->m_ppack)
        pcs->m_ppack->PopClipStack(panimset, IClipStackOf(pcs));
    pcs->~CClipStack();
    g_slotheapClipStack.Free(pcs);
}
