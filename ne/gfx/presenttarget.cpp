#include "ne/gfx/presenttarget.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/d3d12/d3d12.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/queuemgr.h"

CPresentTarget g_presenttarget;

namespace {

// The game image and, with stereo output, the right eye's image.
constexpr uint32_t kcDescriptor = 2;

} // namespace

bool CPresentTarget::FEnsureObjects()
{
    d3d12::CDevice *pdevice = g_device.PDevice();
    if (!pdevice)
        return false;
    if (!m_plist && pdevice->CreateCommandList(0, &m_plist) != d3d12::kOk) {
        m_plist = nullptr;
        return false;
    }
    if (!m_pheap && pdevice->CreateDescriptorHeap(d3d12::DescriptorHeapType::CbvSrvUav, kcDescriptor, true, 0,
                                                  &m_pheap) != d3d12::kOk) {
        m_pheap = nullptr;
        return false;
    }
    return true;
}

bool CPresentTarget::Present()
{
    qv::IQvApp *papp = qv::FServicesCreated() ? qv::GetApp() : nullptr;
    qv::IQvD3D *pd3d = qv::FServicesCreated() ? qv::GetD3D() : nullptr;
    d3d12::CCommandQueue *pqueue = g_queuem.PQueue(s_queuekGraphics);
    d3d12::CResource *pimage = pd3d ? pd3d->PGameImage(0) : nullptr;
    if (!papp || !pd3d || !pqueue || !pimage || !FEnsureObjects())
        return false;
    // With stereo output the right eye's image is drawn from as well.
    d3d12::CResource *psecond = pd3d->PSecondImage(0);
    if (m_plist->FClosed())
        m_plist->Reset();
    m_plist->ResourceBarrier(pimage, d3d12::kStateRenderTarget, d3d12::kStatePixelShaderResource);
    if (psecond)
        m_plist->ResourceBarrier(psecond, d3d12::kStateRenderTarget, d3d12::kStatePixelShaderResource);
    if (qv::IQvDXGI *pdxgi = qv::GetDXGI())
        pdxgi->SetPacingIndex(0);
    pd3d->SetCommandList(m_plist, 0, 0);
    pd3d->SetShaderVisibleHeap(m_pheap, m_iDescriptor, kcDescriptor, 0);
    papp->ShowFrame(false);
    m_plist->ResourceBarrier(pimage, d3d12::kStatePixelShaderResource, d3d12::kStateRenderTarget);
    if (psecond)
        m_plist->ResourceBarrier(psecond, d3d12::kStatePixelShaderResource, d3d12::kStateRenderTarget);
    m_plist->Close();
    pd3d->SetCommandList(nullptr, 0, 0);
    d3d12::CGraphicsCommandList *alist[1] = {m_plist};
    if (const d3d12::HRESULT hr = pqueue->ExecuteCommandLists(1, alist); hr != d3d12::kOk) {
        qv::ReportD3DFailure("ExecuteCommandLists", hr);
        return false;
    }
    qv::QvPresentRecord record{};
    record.frameId = m_frameId++;
    record.pcommandList = m_plist;
    return papp->PresentFrame(&record);
}

void CPresentTarget::Resize()
{
    // The view of the game image is copied into the heap on every frame; nothing to rebuild.
}

void CPresentTarget::Reset()
{
    if (m_plist)
        m_plist->Release();
    if (m_pheap)
        m_pheap->Release();
    m_plist = nullptr;
    m_pheap = nullptr;
}
