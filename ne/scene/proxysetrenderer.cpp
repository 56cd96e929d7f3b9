#include "ne/scene/proxysetrenderer.h"

#include "ne/render/commandcontext.h"

uint8_t CProxySetRenderer::s_fRebuildPending = 0;
int32_t CProxySetRenderer::s_cProxySet = 0;

void CProxySetRenderer::Init()
{
    // The buffers and the sync thread come with the proxy-set techniques, which are not loaded yet.
}

void CProxySetRenderer::BeginFrame(uint32_t)
{
    PContext()->m_acmd.clear();
    PContext()->ResetEngineState();
}

void CProxySetRenderer::EndFrame()
{
    // No set records upkeep work yet.
}

void CProxySetRenderer::WaitForJobs()
{
    // The sets run no jobs yet.
}

CCommandContext *CProxySetRenderer::PContext()
{
    static CCommandContext s_ctx;
    return &s_ctx;
}
