#include "ne/render/renderstate.h"

#include "ne/render/commandcontext.h"

#include <cstring>

void ResetRenderState(SRenderState *prs)
{
    std::memset(static_cast<void *>(prs), 0, sizeof(*prs));
    prs->aflBiasA[0] = 1.0f;
    prs->aflBiasB[0] = 1.0f;
    prs->dw2000 = 1;
}

namespace {

template <class T> void SetPendingGroup(CCommandContext *pctx, uint32_t grp, T SRenderState::*pm, const T &t)
{
    SRenderState &rsPending = pctx->m_rsPending;
    const SRenderState &rsApplied = pctx->m_rsApplied;
    if ((rsPending.grfValid & grp) && rsPending.*pm == t)
        return;
    if ((rsApplied.grfValid & grp) && rsApplied.*pm == t)
        pctx->m_grfRenderStateDirty &= ~grp;
    else
        pctx->m_grfRenderStateDirty |= grp;
    rsPending.*pm = t;
    rsPending.grfValid |= grp;
}

} // namespace

void SetPendingRaster(CCommandContext *pctx, const SRasterState &raster)
{
    SetPendingGroup(pctx, kgrpRaster, &SRenderState::raster, raster);
}

void SetPendingStencilWord(CCommandContext *pctx, uint32_t dwStencil)
{
    SetPendingGroup(pctx, kgrpStencilWord, &SRenderState::dwStencil, dwStencil);
}
