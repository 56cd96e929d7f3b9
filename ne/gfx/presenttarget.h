#pragma once

#include <cstdint>

namespace d3d12 {
class CGraphicsCommandList;
class CDescriptorHeap;
} // namespace d3d12

// The image that the frame hands to the swap chain: at the end of every frame it records the
// hand-over of the platform's game image on its own command list, lets the application draw the
// frame into the back buffer, submits the list on the graphics queue and presents. Main thread.
class CPresentTarget
{
public:
    CPresentTarget() = default;
    CPresentTarget(const CPresentTarget &) = delete;
    CPresentTarget &operator=(const CPresentTarget &) = delete;

    // False (nothing shown) without a device, a queue or a swap chain.
    bool Present();
    // The swap chain's output size changed: the descriptors are made again on the next frame.
    void Resize();
    // Releases the target's Direct3D objects (before the swap chain is rebuilt and at shutdown).
    void Reset();
    uint32_t FrameId() const { return m_frameId; }

private:
    bool FEnsureObjects();

    d3d12::CGraphicsCommandList *m_plist = nullptr; // one reference
    d3d12::CDescriptorHeap *m_pheap = nullptr;      // shader-visible; one reference
    uint32_t m_iDescriptor = 0;                     // the target's persistent descriptor index
    uint32_t m_frameId = 0;
};

// The one present target, beside the device.
extern CPresentTarget g_presenttarget;
