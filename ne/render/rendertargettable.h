#pragma once

// The render-target sets that every pass draws into, one per registered row. Main thread.
class CRenderTargetTable
{
};

// The one table, built before start-up.
extern CRenderTargetTable g_rendertargets;

// Before a swap-chain resize: lets go of the textures of the sets bound to the view size.
void ReleaseSizedTargets(CRenderTargetTable *ptable);
// After a swap-chain resize: re-creates the sets bound to the view size at the new size.
void RecreateSizedTargets(CRenderTargetTable *ptable);
