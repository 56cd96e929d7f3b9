#include "ne/gfx/queuemgr.h"

#include "extern/standin/d3d12/d3d12.h"
#include "ne/gfx/d3derror.h"

CQueueManager g_queuem;

d3d12::CCommandQueue *CQueueManager::PQueue(int32_t queuek) const
{
    return (queuek >= 0 && queuek < s_cQueuek) ? m_apqueue[queuek] : nullptr;
}

CGpuFence *CQueueManager::PFence(int32_t queuek)
{
    return (queuek >= 0 && queuek < s_cQueuek) ? &m_afence[queuek] : nullptr;
}

void CQueueManager::DrainAndRecycle()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (int queuek = 0; queuek < s_cQueuek; ++queuek) {
        d3d12::CCommandQueue *pqueue = m_apqueue[queuek];
        CGpuFence &fence = m_afence[queuek];
        if (!pqueue || !fence.m_pD3D12Fence)
            continue;
        const uint64_t value = ++fence.m_fencevalueSignalled;
        const d3d12::HRESULT hr = pqueue->Signal(fence.m_pD3D12Fence, value);
        if (hr != d3d12::kOk) {
            // Nothing will reach a value the queue refused; waiting for it would never end.
            ReportD3DFailure("g_queuem.PQueue(queuek)->Signal(m_pD3D12Fence, ++m_fencevalueSignalled)", hr);
            continue;
        }
        WaitForFenceValue(&fence, value);
    }
}

void CQueueManager::Reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (int queuek = 0; queuek < s_cQueuek; ++queuek) {
        m_afence[queuek].Release();
        m_afence[queuek].m_fencevalueSignalled = 0;
        if (m_apqueue[queuek])
            m_apqueue[queuek]->Release();
        m_apqueue[queuek] = nullptr;
        m_arecorded[queuek].clear();
    }
    if (m_pdevice)
        m_pdevice->Release();
    m_pdevice = nullptr;
}

void InitMainGpuQueue(CQueueManager *pqueuem, d3d12::CDevice *pdevice)
{
    pqueuem->Reset();
    if (!pdevice)
        return;
    pdevice->AddRef();
    pqueuem->m_pdevice = pdevice;

    d3d12::CCommandQueue *pqueue = nullptr;
    const d3d12::HRESULT hr = pdevice->CreateCommandQueue(0, &pqueue);
    if (hr != d3d12::kOk) {
        ReportD3DFailure("m_pDevice->CreateCommandQueue(&desc, IID_PPV_ARGS(&m_apQueue[queuek]))", hr);
        return;
    }
    if (!pqueuem->m_afence[s_queuekGraphics].Create(pdevice)) {
        pqueue->Release();
        return;
    }
    pqueuem->m_apqueue[s_queuekGraphics] = pqueue;
}

void WaitGpuIdle()
{
    // No upload work is queued outside the frame yet, so draining the queues is all there is.
    g_queuem.DrainAndRecycle();
}

void CQueueManager::QueueRecorded(int32_t queuek, const void *powner, size_t ccmd)
{
    if (queuek < 0 || queuek >= s_cQueuek)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_arecorded[queuek].push_back({powner, ccmd});
}

size_t CQueueManager::SubmitRecorded(int32_t queuek)
{
    if (queuek < 0 || queuek >= s_cQueuek)
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    // The engine's lists are replayed by the headless GPU as they were recorded; what is
    // observable is their order and count.
    const size_t c = m_arecorded[queuek].size();
    m_cListSubmitted[queuek] += c;
    m_arecorded[queuek].clear();
    return c;
}
