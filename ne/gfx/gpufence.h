#pragma once

#include <cstdint>

namespace d3d12 {
class CDevice;
class CFence;
} // namespace d3d12

// A Direct3D fence with the last value signalled (or about to be) on it. Owned by whoever
// created it; the queue manager's fences are guarded by the queue manager's lock.
class CGpuFence
{
public:
    // Creates the fence with m_fencevalueSignalled as its initial value; false (logged) when the
    // device refuses.
    bool Create(d3d12::CDevice *pdevice);
    void Release();

    d3d12::CFence *m_pD3D12Fence = nullptr;
    uint64_t m_fencevalueSignalled = 0; // only grows
};

// Blocks the calling thread until the fence's completed value reaches value; returns at once
// when it already has. Callers wait only for values whose signal was accepted by a queue.
void WaitForFenceValue(CGpuFence *pfence, uint64_t value);
