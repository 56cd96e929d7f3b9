#pragma once

#include <cstdint>
#include <functional>

namespace d3d12 {
class CAdapter;
class CDevice;
class CResource;
class CCommandQueue;
class CGraphicsCommandList;
class CDescriptorHeap;
} // namespace d3d12
namespace dxgi {
class CSwapChain;
}

// The Direct3D service (service slot 10): owns the graphics device of the whole program. It
// chooses between Direct3D 12 and Direct3D 11, creates the device on the chosen adapter, checks it
// against the game's requirements, owns the driver that draws the finished game image into the
// swap chain's back buffer, captures the game image for screenshots, and turns a removed, hung or
// out-of-memory device into a report and the end of the process. Main thread and the internal
// render thread, one at a time; HandleD3DError from any thread.
namespace qv {

struct SQvGraphicsConfig;
struct QvSurfaceRect;

// API kinds of Init.
constexpr int kApiLevelD3D10 = 1;
constexpr int kApiLevelD3D11 = 2;
constexpr int kApiLevelD3D12 = 3;

constexpr uint32_t kFeatureLevel9_1 = 0x9100;
constexpr uint32_t kFeatureLevel10_0 = 0xA000;
constexpr uint32_t kFeatureLevel11_0 = 0xB000;

// The fatal fault of running out of video memory.
constexpr uint32_t kFaultOutOfVideoMemory = 14;

// The captured image record.
struct ScreenshotCallbackParams
{
    const void *pvPixels;
    uint32_t dxgiFormat;
    uint32_t width;
    uint32_t height;
    uint32_t rowPitch; // bytes
};
using ScreenshotCallback = std::function<void(const ScreenshotCallbackParams &)>;

// The two drivers' interface, in slot order.
class IQvD3DDriver
{
public:
    virtual ~IQvD3DDriver() = default;
    virtual bool Init(bool fDebug) = 0;
    virtual void ReleaseDevice() = 0;
    virtual bool FIsDebug() = 0;
    virtual bool CreateDevice(uint32_t adapter, int32_t *papiKind, int32_t *pfeatureLevel,
                              bool *pfWideImageCapable, bool fExperimental) = 0;
    virtual int32_t MaxFeatureLevel(int32_t *plevel) = 0; // an HRESULT
    virtual bool CheckRequirements(uint32_t adapter) = 0;
    virtual bool CreateBackBufferTargets(dxgi::CSwapChain *pswap, const QvSurfaceRect &size,
                                         const SQvGraphicsConfig &config) = 0;
    virtual void ReleaseBackBufferTargets() = 0;
    virtual void SetGamma(bool fEnabled, float scale, float exponent) = 0;
    virtual bool WaitForIdle() = 0;
    virtual void DrawQuad(float left, float top, float width, float height, const float color[4],
                          bool fCopyGameImage, bool fOutline, bool fFlag) = 0;
    virtual void SetViewportTop(float top) = 0;
    virtual void SetSecondImage(bool fOn) = 0;
    virtual void CopyToSecondImage(uint32_t node) = 0;
    virtual bool FIsD3D12() = 0;
    virtual uint32_t NodeCount() = 0;
    virtual void CopyGameImageToReadback() = 0;
    virtual bool ReadBackCapture(const ScreenshotCallback &callback) = 0;
};

class IQvD3D
{
public:
    virtual ~IQvD3D() = default;
    virtual bool Init(int32_t apiKind, bool fDebug) = 0;
    virtual bool FIsDebugDevice() = 0;
    virtual bool FFeatureLevelOk() = 0;
    virtual bool CreateDevice(uint32_t adapter) = 0;
    virtual bool CreateBackBufferTargets(dxgi::CSwapChain *pswap, const QvSurfaceRect &size,
                                         const SQvGraphicsConfig &config) = 0;
    virtual void ReleaseBackBufferTargets() = 0;
    virtual bool CheckRequirements(uint32_t adapter) = 0;
    virtual bool WaitForGpuIdle() = 0;
    virtual void SetGamma(bool fEnabled, float scale, float exponent) = 0;
    virtual void DrawGameImage(float left, float top, float width, float height, bool fFlag) = 0;
    virtual void DrawRect(float left, float top, float width, float height, const float color[4],
                          bool fOutline, bool fFlag) = 0;
    virtual void SetViewportTop(float top) = 0;
    virtual void SetSecondImage(bool fOn) = 0;
    virtual void CopyToSecondImage(uint32_t node) = 0;
    virtual void *PD3D11Device() = 0;
    virtual void *PD3D11Context() = 0;
    virtual bool FIsD3D12() = 0;
    virtual bool FD3D12Supported() = 0;
    virtual int32_t VendorValue() = 0;
    virtual void SetD3D12Supported(bool fSupported) = 0;
    virtual void SetVendorValue(int32_t value) = 0;
    virtual uint32_t NodeCount() = 0;
    virtual void ParseCommandLine(const char *pszCommandLine) = 0;
    virtual d3d12::CDevice *PD3D12Device() = 0;
    virtual d3d12::CResource *PGameImage(uint32_t node) = 0;
    virtual d3d12::CResource *PCurrentBackBuffer() = 0;
    virtual d3d12::CResource *PSecondImage(uint32_t node) = 0;
    virtual d3d12::CCommandQueue *PCommandQueue(uint32_t node) = 0;
    virtual void SetCommandList(d3d12::CGraphicsCommandList *plist, uint64_t value, uint32_t node) = 0;
    virtual void *PSerializeRootSignature() = 0;
    virtual void SetShaderVisibleHeap(d3d12::CDescriptorHeap *pheap, uint32_t first, uint32_t count,
                                      uint32_t node) = 0;
    virtual void SetSpareValue(uint64_t value) = 0;
    virtual void BeginBackBuffer(bool fFlag) = 0;
    virtual void EndBackBuffer(bool fFlag) = 0;
    virtual void *CallNvApiObject(void *pfn) = 0;
    virtual int32_t ApiKind() = 0;
    // The multi-GPU hint of a Direct3D 11 or 10 resource, through the vendor's driver service
    // when it is present; nothing on Direct3D 12.
    virtual void SetMultiGpuHint(void *presource, uint32_t type) = 0;
    virtual int32_t FeatureLevel() = 0;
    virtual bool FWideGameImage() = 0;
    // The device check after a failed call (hr) or on request (0); ends the process when the
    // device is gone or out of video memory.
    virtual void HandleD3DError(int32_t hr) = 0;
    // Arms the capture of the game image; ignored while one is pending.
    virtual void RequestCapture(ScreenshotCallback callback) = 0;
    virtual int32_t CaptureState() = 0;
    // The fatal faults, one per reason so that reports differ.
    [[noreturn]] virtual void FailInvalidCall() = 0;
    [[noreturn]] virtual void FailHung() = 0;
    [[noreturn]] virtual void FailReset() = 0;
    [[noreturn]] virtual void FailRemoved() = 0;
    [[noreturn]] virtual void FailDriverInternalError() = 0;
    [[noreturn]] virtual void FailOther(int32_t hr) = 0;
};

IQvD3D *NewD3D();

// The adapter that drives the monitor of that index; null without such a monitor or adapter.
d3d12::CAdapter *PAdapterOfMonitor(uint32_t iMonitor);

// Logs a failed Direct3D or DXGI call on "D3D" and hands it to the device check.
void ReportD3DFailure(const char *pszCall, int32_t hr);

// The driver version text as four numbers (each the leading digits of its part; missing parts 0),
// and the count of parts found.
int ParseDriverVersion(const char *pszVersion, uint32_t aPart[4]);
// Whether that driver is older than the vendor's minimum; the minimum as text goes to pszMin.
bool FDriverTooOld(int vendorClass, const char *pszVersion, char *pszMin, size_t cchMin);

} // namespace qv
