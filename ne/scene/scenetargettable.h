#pragma once

class CRenderTargetSet;

// The render-target sets every scene pass reads its targets from, one table per frame on the main
// thread's stack. Tables chain through the one that was current before them, so a push and its pop
// bracket the frame's passes. Main thread only, no lock.
constexpr int kcSceneTargetSlot = 16;

struct SSceneTargetTable
{
    CRenderTargetSet *m_aprts[kcSceneTargetSlot];
    SSceneTargetTable *m_pPrev; // the table that was current when this one was pushed
};
static_assert(sizeof(SSceneTargetTable) == 136);

// The current table; null while no frame has pushed one.
extern SSceneTargetTable *g_pSceneTargets;

// Clears the table's slots, remembers the current table in it and makes it current. A table that
// is already in the chain is taken out first, so the chain never loops.
void PushSceneTargetTable(SSceneTargetTable *ptable);

// Takes the table out of the chain: the current table becomes the one it remembered when it was
// current, otherwise its successor in the chain skips over it, so pops in any order leave the
// chain as it was before the pushes. False, and nothing changes, for a table not in the chain.
bool PopSceneTargetTable(SSceneTargetTable *ptable);
