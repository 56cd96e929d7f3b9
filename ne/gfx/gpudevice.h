#pragma once

#include "ne/gfx/psocachewriter.h"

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

    d3d12::CDevice *m_pDevice = nullptr;
    CPsoCacheWriter m_psocachewriter;
};

// The one device object. As with the queue manager, the process end reclaims its device.
extern CGpuDevice g_device;

// Start-up phase 1: brings the backend up on the device and main queue made in phase 0. False
// (logged) when either is missing, since no frame could be recorded.
bool FInitGpuBackend();
