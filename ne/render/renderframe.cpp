#include "ne/render/renderframe.h"

#include "ne/gfx/gpudevice.h"
#include "ne/gfx/presenttarget.h"
#include "ne/render/gpujob.h"
#include "ne/render/textureview.h"

CRenderFrame g_renderframe;

void CRenderFrame::Init()
{
    // Completion slots and frame memory come with the first recorded work; none exists yet.
    m_fInit = 1;
}

void CRenderFrame::Begin(uint32_t)
{
    // Nothing is recorded yet; the device's per-frame memory and deferred releases still turn.
    g_device.BeginFrame();
    // Constant blocks and job uploads of this frame come from the other half of the ring.
    TurnUploadRing();
}

void CRenderFrame::Flip()
{
    // No scene is recorded yet: the frame is the game image as it stands, shown and presented.
    g_presenttarget.Present();
    m_parity ^= 1;
    FreeDeferred(m_parity);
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
