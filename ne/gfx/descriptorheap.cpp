#include "ne/gfx/descriptorheap.h"

CDescriptorHeap::CDescriptorHeap(uint32_t cDescriptor)
    : m_cFrameHalf(cDescriptor > s_cPersistent ? (cDescriptor - s_cPersistent) / 2 : 0)
{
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
