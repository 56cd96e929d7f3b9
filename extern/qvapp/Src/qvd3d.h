#pragma once

#include <cstdint>
#include <functional>

namespace d3d12 {
class CAdapter;
class CDevice;
} // namespace d3d12

// The Direct3D service (service slot 10): the graphics device on the adapter of the chosen
// monitor, the Direct3D 12 support flag that the application's adapter probe sets, and the
// capture of the next presented frame for screenshots. Main thread, except OnFramePresented,
// which the present path calls on the render side.
namespace qv {

// API levels of Init.
constexpr int kApiLevelD3D11 = 2;
constexpr int kApiLevelD3D12 = 3;

struct ScreenshotCallbackParams
{
    const void *pvPixels;
    uint32_t dxgiFormat;
    uint32_t width;
    uint32_t height;
    uint32_t rowPitch; // bytes
};
using ScreenshotCallback = std::function<void(const ScreenshotCallbackParams &)>;

class IQvD3D
{
public:
    virtual ~IQvD3D() = default;
    virtual void ParseCommandLine(const char *pszCommandLine) = 0;
    virtual void Init(int apiLevel, bool fDebugLayer) = 0;
    // Takes that monitor's adapter for the device (replacing an earlier choice).
    virtual void SelectAdapter(uint32_t iMonitor) = 0;
    virtual bool CreateDevice(uint32_t iMonitor) = 0;
    virtual void SetD3D12Supported(bool fSupported) = 0;
    virtual bool FIsD3D12Supported() = 0;
    // The device runs on Direct3D 12.
    virtual bool FIsD3D12() = 0;
    virtual void *PD3D11Device() = 0;
    virtual d3d12::CDevice *PD3D12Device() = 0;
    virtual uint32_t NodeCount() = 0;
    // Keeps the callback for the next presented frame; ignored while one is pending.
    virtual void CaptureNextFrame(ScreenshotCallback callback) = 0;
    virtual bool FCapturePending() = 0;
    // The present path hands each presented frame here; a pending capture runs once.
    virtual void OnFramePresented(const ScreenshotCallbackParams &frame) = 0;
};

IQvD3D *NewD3D();

// The adapter that drives the monitor of that index; null without such a monitor or adapter.
d3d12::CAdapter *PAdapterOfMonitor(uint32_t iMonitor);

} // namespace qv
