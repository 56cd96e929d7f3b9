#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace d3d12 {
class CDescriptorHeap;
class CDevice;
} // namespace d3d12

// The engine's shader-visible view heap: bindless indices of buffers and textures. The first
// 65,536 indices are persistent (kept until freed); the rest is split into two per-frame halves
// handed out linearly and reused when their frame parity comes round again.
class CDescriptorHeap
{
public:
    static constexpr uint32_t s_cPersistent = 65536;
    static constexpr uint32_t s_cDefault = 999000;

    explicit CDescriptorHeap(uint32_t cDescriptor = s_cDefault);
    ~CDescriptorHeap();
    CDescriptorHeap(const CDescriptorHeap &) = delete;
    CDescriptorHeap &operator=(const CDescriptorHeap &) = delete;

    // The device's shader-visible CBV/SRV/UAV heap behind the indices (one reference); a failed
    // creation is logged on "D3D" and leaves the heap without one (false). The index lists are
    // kept: indices handed out earlier stay valid on the new heap.
    bool Create(d3d12::CDevice *pdevice);
    void ReleaseHeap();
    d3d12::CDescriptorHeap *PHeap() const { return m_pD3D12Heap; }
    // Where a view is written for an index; 0 without a heap.
    uint64_t CpuHandle(int32_t index) const;

    // Pops the persistent free list; when empty the next never-used index; -1 when the
    // persistent range is used up. Any thread (the heap's lock).
    int32_t AllocPersistent();
    // The index goes back to the free list once the current frame parity comes round again.
    void FreeDeferred(int32_t index);
    // An index valid for this frame only; -1 when the frame's half is used up. Lock-free.
    int32_t AllocFrame();
    // The next frame starts: its half is reused and the frees deferred for it come back.
    void BeginFrame();

    uint32_t CFrameHalf() const { return m_cFrameHalf; }

private:
    std::mutex m_lock; // guards the free lists
    std::vector<int32_t> m_aiFree;
    std::vector<int32_t> m_aiDeferred[2];
    std::atomic<int32_t> m_iNextPersistent{0};
    std::atomic<uint32_t> m_iFrameCursor{0};
    uint32_t m_cFrameHalf;
    uint32_t m_cDescriptor;
    d3d12::CDescriptorHeap *m_pD3D12Heap = nullptr; // one reference
    uint64_t m_cpuStart = 0;
    uint32_t m_cbIncrement = 0;
    std::atomic<uint32_t> m_parity{0}; // changed by the main thread between frames
};
