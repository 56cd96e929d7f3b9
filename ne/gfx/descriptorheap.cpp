#include "ne/gfx/descriptorheap.h"

#include "extern/standin/d3d12/d3d12.h"
#include "ne/gfx/d3derror.h"

CDescriptorHeap::CDescriptorHeap(uint32_t cDescriptor)
    : m_cFrameHalf(cDescriptor > s_cPersistent ? (cDescriptor - s_cPersistent) / 2 : 0),
      m_cDescriptor(cDescriptor)
{
}

CDescriptorHeap::~CDescriptorHeap()
{
    // The process end reclaims the device's heap with the device.
    m_pD3D12Heap = nullptr;
}

bool CDescriptorHeap::Create(d3d12::CDevice *pdevice)
{
    ReleaseHeap();
    if (!pdevice)
        return false;
    d3d12::CDescriptorHeap *pheap = nullptr;
    if (const d3d12::HRESULT hr = pdevice->CreateDescriptorHeap(d3d12::DescriptorHeapType::CbvSrvUav,
                                                                m_cDescriptor, true, 0, &pheap);
        hr != d3d12::kOk) {
        ReportD3DFailure("pDevice->CreateDescriptorHeap(&m_desc, IID_PPV_ARGS(&m_pD3D12Heap))", hr);
        return false;
    }
    m_pD3D12Heap = pheap;
    m_cpuStart = pheap->CpuStart();
    m_cbIncrement = pdevice->GetDescriptorHandleIncrementSize(d3d12::DescriptorHeapType::CbvSrvUav);
    return true;
}

void CDescriptorHeap::ReleaseHeap()
{
    if (m_pD3D12Heap)
        m_pD3D12Heap->Release();
    m_pD3D12Heap = nullptr;
    m_cpuStart = 0;
    m_cbIncrement = 0;
}

uint64_t CDescriptorHeap::CpuHandle(int32_t index) const
{
    if (!m_pD3D12Heap || index < 0 || uint32_t(index) >= m_cDescriptor)
        return 0;
    return m_cpuStart + uint64_t(index) * m_cbIncrement;
}

int32_t CDescriptorHeap::AllocPersistent()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_aiFree.empty()) {
        const int32_t index = m_aiFree.back();
        m_aiFree.pop_back();
        return index;
    }
    if (m_iNextPersistent.load() >= int32_t(s_cPersistent))
        return -1;
    return m_iNextPersistent.fetch_add(1);
}

void CDescriptorHeap::FreeDeferred(int32_t index)
{
    if (index < 0 || index >= int32_t(s_cPersistent))
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_aiDeferred[m_parity].push_back(index);
}

int32_t CDescriptorHeap::AllocFrame()
{
    const uint32_t i = m_iFrameCursor.fetch_add(1);
    if (i >= m_cFrameHalf)
        return -1;
    return int32_t(s_cPersistent + m_parity * m_cFrameHalf + i);
}

void CDescriptorHeap::BeginFrame()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_parity ^= 1;
    m_iFrameCursor.store(0);
    m_aiFree.insert(m_aiFree.end(), m_aiDeferred[m_parity].begin(), m_aiDeferred[m_parity].end());
    m_aiDeferred[m_parity].clear();
}
