#include "ne/render/renderframe.h"

#include "ne/gfx/gpudevice.h"
#include "ne/render/gpujob.h"
#include "ne/render/rendercontext.h"
#include "ne/render/textureview.h"

CRenderFrame g_renderframe;

namespace {

constexpr uint32_t kgrfFrameBegun = 0x10;

} // namespace

void CRenderFrame::Init()
{
    g_renderctx.Init();
    m_fInit = 1;
}

void CRenderFrame::Begin(uint32_t flags)
{
    m_grfFrame = flags | kgrfFrameBegun;
    g_device.BeginFrame();
    // Constant blocks and job uploads of this frame come from the other half of the ring.
    TurnUploadRing();
    g_renderctx.BeginFrame(m_grfFrame);
}

void CRenderFrame::Flip()
{
    // Every fork recorded in the frame is finished before the frame is ordered and submitted.
    g_renderctx.WaitForForks();
    if (g_renderctx.m_pctxCurrent)
        BindRenderTargetSet(g_renderctx.m_pctxCurrent, &g_renderctx.m_setView, nullptr, -1);
    g_renderctx.ExecuteFrame(m_grfFrame);
    m_parity ^= 1;
    m_parity2 ^= 1;
    FreeDeferred(m_parity);
    m_grfFrame = 0;
}

void CRenderFrame::DeferRelease(CGpuTexture *ptex)
{
    Defer(1, ptex);
}

void CRenderFrame::DeferReleaseKind0(CGpuTexture *ptex)
{
    Defer(0, ptex);
}

void CRenderFrame::Defer(uint32_t kind, CGpuTexture *ptex)
{
    if (m_fInit && ptex)
        m_aryDeferred[m_parity].push_back({kind, ptex});
}

void CRenderFrame::FreeDeferred(uint32_t parity)
{
    for (const SDeferred &deferred : m_aryDeferred[parity])
        delete deferred.m_ptex;
    m_aryDeferred[parity].clear();
}
