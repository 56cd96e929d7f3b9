#include "ne/render/renderstate.h"

#include "ne/render/commandcontext.h"
#include "ne/render/rendertargetset.h"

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

void SetPendingDepthStencil(CCommandContext *pctx, const SDepthStencilState &depthStencil)
{
    SetPendingGroup(pctx, kgrpDepthStencil, &SRenderState::depthStencil, depthStencil);
}

void SetPendingStencilOps(CCommandContext *pctx, uint32_t opFail, uint32_t opDepthFail, uint32_t opPass)
{
    SRenderState &rsPending = pctx->m_rsPending;
    const SRenderState &rsApplied = pctx->m_rsApplied;
    const uint32_t aop[3] = {opFail, opDepthFail, opPass};
    const auto fHolds = [&aop](const SRenderState &rs) {
        return (rs.grfValid & kgrpStencilOps) && std::memcmp(rs.aStencilOp, aop, sizeof(aop)) == 0;
    };
    if (fHolds(rsPending))
        return;
    if (fHolds(rsApplied))
        pctx->m_grfRenderStateDirty &= ~kgrpStencilOps;
    else
        pctx->m_grfRenderStateDirty |= kgrpStencilOps;
    std::memcpy(rsPending.aStencilOp, aop, sizeof(aop));
    rsPending.grfValid |= kgrpStencilOps;
}

void SetPendingBlend(CCommandContext *pctx, const SBlendDesc &blend)
{
    SetPendingGroup(pctx, kgrpBlend, &SRenderState::blend, blend);
}

void SetStencilWord(CCommandContext *pctx, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    SetPendingStencilWord(pctx, uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24);
}

void ApplyContextStateFlags(CCommandContext *pctx)
{
    pctx->m_rsApplied = pctx->m_rsPending;
    pctx->m_grfRenderStateDirty = 0;
}

void RestoreRenderState(CCommandContext *pctx, const SRenderState &rs)
{
    pctx->m_rsPending = rs;
    BindRenderTargetSet(pctx, rs.prts, rs.prts ? rs.arect : nullptr, -1);
    pctx->m_grfRenderStateDirty = kgrfRenderStateAll;
    ApplyContextStateFlags(pctx);
    const int32_t cColor = rs.prts ? rs.prts->m_cColor : 0;
    pctx->m_grfTargetBound = cColor >= 32 ? ~0u : (1u << cColor) - 1;
}

void ApplyRenderStateDesc(CCommandContext *pctx, const SRenderState &rs)
{
    if (rs.prts && rs.prts != pctx->m_rsPending.prts)
        BindRenderTargetSet(pctx, rs.prts, rs.arect, -1);
    CRenderTargetSet *prts = pctx->m_rsPending.prts;
    int32_t arect[4];
    std::memcpy(arect, pctx->m_rsPending.arect, sizeof(arect));
    if (std::memcmp(&pctx->m_rsPending, &rs, sizeof(rs)) != 0)
        pctx->m_grfRenderStateDirty = kgrfRenderStateAll;
    pctx->m_rsPending = rs;
    pctx->m_rsPending.prts = prts;
    std::memcpy(pctx->m_rsPending.arect, arect, sizeof(arect));
}

void SetFullscreenRenderState(CCommandContext *pctx)
{
    ResetRenderState(&pctx->m_rsPending);
    pctx->m_grfRenderStateDirty = kgrfRenderStateAll;
}
