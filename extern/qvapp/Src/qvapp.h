#pragma once

#include "extern/qvapp/Src/qvstartupconfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The platform layer's application object (service slot 0): the process-level state of the
// port (switches, product identity, folders, the graphics configuration in force), the start-up
// phases, the window and render threads, display changes, and the per-frame update that tells
// the engine whether to keep running. Created and destroyed by the service table; every
// operation belongs to the main thread unless its comment says otherwise.
namespace qv {

struct SQvGraphicsConfig;
struct SQvStreamlineConstants;
class IQvGameCallbacks;
struct QvOsVersionInfo;

// launcherMode values.
constexpr int32_t kLauncherDefault = 0;
constexpr int32_t kLauncherForcedOn = 1;  // "-launcher"
constexpr int32_t kLauncherForcedOff = 2; // "-nolauncher"

// The area FitViewport fits a 16:9 image into.
struct SQvViewport
{
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
    float minDepth; // copied unchanged
    float maxDepth;
    float aspect; // in: the target's pixel aspect; out: the area's aspect ratio
};

// The pixel formats a screenshot arrives in.
constexpr uint32_t kDxgiFormatR10G10B10A2 = 24;
constexpr uint32_t kDxgiFormatR8G8B8A8 = 28;

class IQvApp
{
public:
    virtual ~IQvApp() = default;
    virtual bool FIsHalvaneMode() = 0;
    // The first start-up phase: machine checks and the services the renderer needs.
    virtual bool PreInit(const SQvStartupConfig *pconfig, IQvGameCallbacks *pengine) = 0;
    virtual void ParseCommandLine(const char *pszCommandLine) = 0;
    // The second start-up phase: configuration, launcher, system settings, render thread.
    virtual bool Init() = 0;
    virtual bool ReadVersionInfo(void *instance) = 0;
    // Starts the message thread with the window, builds the swap chain, hands the renderer its
    // device. The two values reach the game window unchanged.
    virtual bool CreateGameWindow(void *pParentWindow, uint64_t modeFlags) = 0;
    virtual void RequestQuit(int arg) = 0;
    virtual void Shutdown() = 0;
    virtual bool FIsReadyForFrames() = 0;
    virtual void SetReadyForFrames(uint8_t fReady) = 0;
    // The run flag: false ends the game.
    virtual bool Update(float dt) = 0;
    virtual void StopWindowThread() = 0;
    // The GPU backend's 80-byte description of a frame, presented on the render thread.
    virtual bool PresentFrame(const void *pvPresentRecord) = 0;
    // The frame flip: the swap chain draws the game image, bars and fades into the back buffer.
    virtual void ShowFrame(bool fFlag) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void ReleaseWindow() = 0;
    virtual void ReleaseWindowOnly() = 0;
    virtual IQvGameCallbacks *PEngineCallbacks() = 0;

    // Identity. Folders end in a separator; empty when they could not be made.
    virtual const char16_t *PszProductName() = 0;
    virtual const char16_t *PszProductFolderName() = 0;
    virtual const char16_t *PszDocumentsFolder() = 0;
    virtual const char16_t *PszAppDataFolder() = 0;
    virtual const char16_t *PszScreenshotFolder() = 0;
    virtual int64_t GetVersionNumber() = 0;
    virtual const char *PszVersionText() = 0;
    virtual const char *PszRunId() = 0;
    virtual bool FIsWine() = 0;
    // "-allowDRSVsync": frame generation keeps vertical sync and dynamic resolution.
    virtual bool FAllowDrsVsync() = 0;
    // The game window lacks the focus or the Steam overlay is shown.
    virtual bool FInputBlocked() = 0;
    // The cursor flag: a stored 32-bit value, set when not 0 (starts 0). While it is set in
    // fullscreen the input service measures its cursor on the whole back buffer.
    virtual bool FCursorFlag() = 0;
    virtual void SetCursorFlagValue(int32_t value) = 0;

    // Graphics configuration and display changes.
    virtual void EnforceDisplaySettingsRender(bool fWait) = 0;
    virtual const SQvGraphicsConfig *PGraphicsConfig() = 0;
    virtual void ApplyGraphicsConfig(const SQvGraphicsConfig &config, bool fForce) = 0;
    virtual bool FDisplayChangePending() = 0;
    virtual bool EnforceDisplaySettings() = 0;
    virtual bool FIsApplyingConfig() = 0;
    virtual void ValidateGraphicsConfig(SQvGraphicsConfig *pOut, const SQvGraphicsConfig &in) = 0;
    virtual void SetRenderWaitDecoupled(bool fDecoupled) = 0;
    virtual bool FRenderWaitDecoupled() = 0;
    virtual void SetOnDisplayChangeMain(PfnDisplayChange pfn) = 0;
    virtual void SetOnDisplayChangeMainDone(PfnDisplayChange pfn) = 0;
    virtual void SetOnDisplayChangeRender(PfnDisplayChange pfn) = 0;
    virtual void RequestWindowDisplayChange(bool fExclusive, uint32_t stereoMode, bool fHdr) = 0;
    virtual void SetWindowVisible(bool fVisible) = 0;

    // Platform queries.
    virtual uint32_t MonitorCount() = 0;
    // Null when the index is not below the count.
    virtual const char *PszMonitorName(uint32_t index) = 0;
    virtual void FitViewport(SQvViewport *pOut, const SQvViewport &in) = 0;
    virtual bool FWindowHasFocus() = 0;
    virtual bool FFormatSupported(uint32_t format, uint32_t usage) = 0;
    virtual void *PWindowHandle() = 0;
    virtual bool FD3D12Supported() = 0;
    virtual void GetMonitorGrid(uint32_t *pcColumn, uint32_t *pcRow) = 0;
    virtual bool FStereoEnabled() = 0;
    // Bracket a swap-chain resize or recreation; forwarded to the engine's callbacks.
    virtual void BeginSwapChainChange() = 0;
    virtual void EndSwapChainChange() = 0;
    virtual bool FStereoFrameSequential() = 0;
    virtual int32_t GetUserValue() = 0;
    virtual void SetUserValue(int32_t value) = 0;
    // The desktop mode that validation found.
    virtual bool FDesktopIsMultiMonitor() = 0;
    virtual uint32_t DesktopGroupKind() = 0;
    virtual bool FDesktopBezelCorrected() = 0;
    virtual bool TakeFlagA(bool fClear) = 0;
    virtual bool TakeFlagB(bool fClear) = 0;
    virtual int32_t ScaleByShadowQuality(int32_t value) = 0;
    virtual int32_t AnisotropyLevel(int32_t defaultLevel) = 0;
    virtual const SQvSwapChainState *PSwapChainState() = 0;
    virtual uint32_t GetFrameValue() = 0;
    virtual int32_t MultiGpuCount() = 0;
    virtual bool FIsBenchmarkMode() = 0;
    virtual const SQvStartupConfig *PStartupConfig() = 0;
    virtual void SetStartupConfig(const SQvStartupConfig &config) = 0;
    virtual const char *PszDriverVersionRaw() = 0;
    virtual void GetDriverVersion(std::string *pOut) = 0;
    virtual const char *PszDriverDescription() = 0;
    virtual const char *PszProcessorName() = 0;
    virtual uint64_t InstalledMemoryMB() = 0;
    virtual uint64_t VideoMemoryMB() = 0;
    virtual const char16_t *PszUserName() = 0;
    virtual const QvOsVersionInfo *POsInfo() = 0;
    virtual const char *PszRegion() = 0;
    // Hands a value to the crash handler; true when it changed.
    virtual bool ReportCrashContext(const char *pszKey, const char *pszValue) = 0;
    virtual bool FShowLauncher() = 0;
    virtual void SetShowLauncher(bool fShow) = 0;
    // Saves the next presented frame as a PNG file in the screenshot folder.
    virtual void CaptureScreenshot() = 0;
    virtual bool SaveScreenshotPng(const std::u16string &path, const void *pvPixels, uint32_t width,
                                   uint32_t height, uint32_t rowPitch, uint32_t dxgiFormat) = 0;
    // The frame-generation interposer, loaded on the first request; null when absent or refused.
    virtual void *PStreamlineModule() = 0;
    // Whether the view's camera constants are wanted for this frame: the interposer is loaded and
    // the latency service runs frame generation this frame.
    virtual bool FWantsFrameGenConstants(const void *pvView, uint32_t frame) = 0;
    // Hands the frame's camera constants with the latency service's frame token to the
    // interposer (viewport 0); its result code, or kStreamlineNotLoaded without it.
    virtual int SetFrameGenConstants(const SQvStreamlineConstants &constants, void *pvFrameToken) = 0;
    // The render-thread hand-over: while set, the render frame's token is that of frame id - 1,
    // else of frame id - 2.
    virtual void SetRenderHandOver(bool fHandOver) = 0;
    virtual bool FRenderHandOver() = 0;
};

IQvApp *NewApp();

} // namespace qv
