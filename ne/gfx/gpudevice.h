#pragma once

#include "ne/gfx/psocachewriter.h"

#include <cstdint>
#include <vector>

class CGpuTexture;
class CTextureView;

namespace d3d12 {
class CDevice;
} // namespace d3d12

// The backend's device-wide state. Filled once on the main thread in start-up phase 1; read by
// every render thread afterwards.
class CGpuDevice
{
public:
    CGpuDevice() = default;
    CGpuDevice(const CGpuDevice &) = delete;
    CGpuDevice &operator=(const CGpuDevice &) = delete;

    // Takes the platform's Direct3D 12 device (one reference); false without one.
    bool Init();
    // Drops the device reference (a re-initialisation and tests).
    void ReleaseDevice();
    d3d12::CDevice *PDevice() const { return m_pDevice; }

    // Takes a view's GPU texture off the view; the texture is destroyed once the GPU work the
    // copy queue was given so far has completed (at once without a copy queue). Main thread.
    void ReleaseViewTexture(CTextureView *pview);
    // Destroys the released textures whose copy-queue work has completed; with fAll every one
    // (shutdown, once the GPU is idle). Returns how many went.
    int RetireDeferredReleases(bool fAll = false);

    struct SDeferredRelease
    {
        CGpuTexture *ptex;
        uint64_t fencevalue; // the copy queue's value to reach first
    };
    std::vector<SDeferredRelease> m_adeferred; // main thread

    d3d12::CDevice *m_pDevice = nullptr;
    CPsoCacheWriter m_psocachewriter;
};

// The one device object. As with the queue manager, the process end reclaims its device.
extern CGpuDevice g_device;

// Start-up phase 1: brings the backend up on the device and main queue made in phase 0. False
// (logged) when either is missing, since no frame could be recorded.
bool FInitGpuBackend();
