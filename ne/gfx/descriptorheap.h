#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The engine's shader-visible view heap: bindless indices of buffers and textures. The first
// 65,536 indices are persistent (kept until freed); the rest is split into two per-frame halves
// handed out linearly and reused when their frame parity comes round again.
class CDescriptorHeap
{
public:
    static constexpr uint32_t s_cPersistent = 65536;
    static constexpr uint32_t s_cDefault = 65536 + 2 * 32768;

    explicit CDescriptorHeap(uint32_t cDescriptor = s_cDefault);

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
    std::atomic<uint32_t> m_parity{0}; // changed by the main thread between frames
};
