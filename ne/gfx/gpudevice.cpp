#include "ne/gfx/gpudevice.h"

#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/d3d12/d3d12.h"
#include "ne/gfx/bufferblockalloc.h"
#include "ne/gfx/bufferviews.h"
#include "ne/gfx/d3derror.h"
#include "ne/gfx/gpuresource.h"
#include "ne/gfx/queuemgr.h"
#include "ne/render/textureview.h"

#include <algorithm>

CGpuDevice g_device;

bool CGpuDevice::Init()
{
    ReleaseDevice();
    qv::IQvD3D *pd3d = qv::GetD3D();
    d3d12::CDevice *pdevice = pd3d ? pd3d->PD3D12Device() : nullptr;
    if (!pdevice)
        return false;
    pdevice->AddRef();
    m_pDevice = pdevice;
    {
        std::lock_guard<std::mutex> lock(m_lockBuffer);
        if (m_apallocator.empty())
            CreateBlockAllocators();
    }
    // Bindless indices are written into the shader-visible heap, the null views first.
    m_heapView.Create(m_pDevice);
    WriteNullViews(this);
    return true;
}

void CGpuDevice::ReleaseDevice()
{
    m_heapView.ReleaseHeap();
    {
        // Blocks belong to the device; ranges still handed out go with them.
        std::lock_guard<std::mutex> lock(m_lockBuffer);
        for (CBufferBlockAllocator *pallocator : m_apallocator) {
            pallocator->ReleaseBlocks(this);
            delete pallocator;
        }
        m_apallocator.clear();
    }
    for (CGpuResource *&presCounter : m_apresCounter) {
        ReleaseBuffer(presCounter);
        delete presCounter;
        presCounter = nullptr;
    }
    if (m_pDevice)
        m_pDevice->Release();
    m_pDevice = nullptr;
}

void CGpuDevice::ReleaseViewTexture(CTextureView *pview)
{
    CGpuTexture *ptex = pview ? pview->PTexture() : nullptr;
    if (!ptex)
        return;
    pview->SetTexture(nullptr);
    uint64_t fencevalue = 0;
    if (g_queuem.PQueue(s_queuekCopy)) {
        std::lock_guard<std::mutex> lock(g_queuem.m_lock);
        fencevalue = g_queuem.PFence(s_queuekCopy)->m_fencevalueSignalled;
    }
    m_adeferred.push_back({ptex, fencevalue});
}

int CGpuDevice::RetireDeferredReleases(bool fAll)
{
    uint64_t fencevalueDone = ~0ull;
    if (!fAll && g_queuem.PQueue(s_queuekCopy)) {
        const d3d12::CFence *pfence = g_queuem.PFence(s_queuekCopy)->m_pD3D12Fence;
        fencevalueDone = pfence ? pfence->CompletedValue() : ~0ull;
    }
    int cRetired = 0;
    auto itKeep = std::remove_if(m_adeferred.begin(), m_adeferred.end(), [&](const SDeferredRelease &rel) {
        if (rel.fencevalue > fencevalueDone)
            return false;
        delete rel.ptex;
        ++cRetired;
        return true;
    });
    m_adeferred.erase(itKeep, m_adeferred.end());
    return cRetired;
}

bool FInitGpuBackend()
{
    if (!g_queuem.PQueue(s_queuekGraphics)) {
        qv::LogChannel(kszChannelD3D, "The GPU backend has no main queue to record on.");
        return false;
    }
    if (!g_device.Init()) {
        qv::LogChannel(kszChannelD3D, "The GPU backend has no Direct3D 12 device.");
        return false;
    }
    return true;
}
