#include "ne/scene/scenetargettable.h"

SSceneTargetTable *g_pSceneTargets = nullptr;

namespace {

// The link that points at ptable (the current-table pointer or a later table's m_pPrev); null
// when ptable is not in the chain.
SSceneTargetTable **PpLinkTo(const SSceneTargetTable *ptable)
{
    for (SSceneTargetTable **pp = &g_pSceneTargets; *pp; pp = &(*pp)->m_pPrev) {
        if (*pp == ptable)
            return pp;
    }
    return nullptr;
}

} // namespace

void PushSceneTargetTable(SSceneTargetTable *ptable)
{
    if (!ptable)
        return;
    PopSceneTargetTable(ptable);
    for (CRenderTargetSet *&prts : ptable->m_aprts)
        prts = nullptr;
    ptable->m_pPrev = g_pSceneTargets;
    g_pSceneTargets = ptable;
}

bool PopSceneTargetTable(SSceneTargetTable *ptable)
{
    SSceneTargetTable **ppLink = ptable ? PpLinkTo(ptable) : nullptr;
    if (!ppLink)
        return false;
    // Popping in push order would otherwise leave a table that has gone out of scope current.
    *ppLink = ptable->m_pPrev;
    return true;
}
