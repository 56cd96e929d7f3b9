#pragma once

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvevent.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvmemreport.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/qvapp/Src/qvsystemchecks.h"
#include "ne/core/platform_thread.h"

#include <memory>
#include <mutex>
#include <string>

// The application object's implementation, split by aspect over several files:
//   qvapp.cpp            construction, destruction, identity, switches, version, folders
//   qvapp_startup.cpp    PreInit, Init, Shutdown, adapter probe, GPU driver
//   qvapp_update.cpp     per-frame update, quit confirmation
//   qvapp_query.cpp      platform queries
//   qvapp_screenshot.cpp screenshots
//   qvapp_streamline.cpp the frame-generation interposer
//   qvapp_window.cpp     message thread and internal render thread
//   qvapp_display.cpp    applying configurations and display changes
//   qvapp_configlog.cpp  the configuration in the log
// Fields belong to the main thread unless their comment says otherwise.
namespace qv {

class IQvSave;
class IQvLog;

// Quit confirmation: none, requested (the engine's dialog is open), confirmed (waiting for the
// save service), ended.
struct SQvQuitState
{
    bool fRequested = false;
    bool fConfirmed = false;
    bool fWaitLogged = false; // the wait for pending saves has been logged
    uint64_t msConfirmed = 0; // when the quit was confirmed
};

// The longest a confirmed quit waits for pending save writes before it ends the game anyway.
constexpr uint64_t kmsQuitSaveWaitMax = 30000;

// One frame of the quit handling: asks the engine while the dialog is open, then waits for the
// save service (at most kmsQuitSaveWaitMax). False when the game is to end now.
bool FQuitKeepsRunning(SQvQuitState *pstate, IQvGameCallbacks *pengine, IQvSave *psave, IQvLog *plog,
                       uint64_t msNow);

// The switches of a command line, each matched as a whole token (case-sensitive).
struct SQvAppSwitches
{
    bool halvaneMode = false;
    int32_t launcherMode = kLauncherDefault;
    bool benchmarkMode = false;
    bool d3dDebug = false;
    bool resetSettings = false;
    bool streamlineAllowed = true;
    bool allowDrsVsync = false;
    bool fsrDebugDraw = false;
};
void ParseAppSwitches(const char *pszCommandLine, SQvAppSwitches *pswitches);

// The packed version: major * 10^10 + minor * 10^8 + build * 10^4 + revision * 100, in 64 bits.
int64_t PackVersionNumber(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision);

// Milliseconds of the monotonic clock.
uint64_t MsNow();

class QvAppImpl final : public IQvApp
{
public:
    QvAppImpl();
    ~QvAppImpl() override;

    bool FIsHalvaneMode() override { return m_switches.halvaneMode; }
    bool PreInit(const SQvStartupConfig *pconfig, IQvGameCallbacks *pengine) override;
    void ParseCommandLine(const char *pszCommandLine) override;
    bool Init() override;
    bool ReadVersionInfo(void *instance) override;
    bool CreateGameWindow(void *pParentWindow, uint64_t modeFlags) override;
    void RequestQuit(int arg) override;
    void Shutdown() override;
    bool FIsReadyForFrames() override { return m_fReadyForFrames; }
    void SetReadyForFrames(uint8_t fReady) override { m_fReadyForFrames = fReady != 0; }
    bool Update(float dt) override;
    void StopWindowThread() override;
    bool PresentFrame(const void *pvPresentRecord) override;
    void ShowFrame(bool fFlag) override;
    // The calling thread is the internal render thread (whose command's poster holds the
    // command lock while it waits).
    static bool FOnInternalRenderThread();
    void Lock() override { m_appLock.lock(); }
    void Unlock() override { m_appLock.unlock(); }
    void ReleaseWindow() override;
    void ReleaseWindowOnly() override;
    IQvGameCallbacks *PEngineCallbacks() override { return m_pengine; }

    const char16_t *PszProductName() override { return m_productName.c_str(); }
    const char16_t *PszProductFolderName() override { return m_productFolderName.c_str(); }
    const char16_t *PszDocumentsFolder() override { return m_documentsFolder.c_str(); }
    const char16_t *PszAppDataFolder() override { return m_appDataFolder.c_str(); }
    const char16_t *PszScreenshotFolder() override { return m_screenshotFolder.c_str(); }
    int64_t GetVersionNumber() override { return m_versionNumber; }
    const char *PszVersionText() override { return m_versionText.c_str(); }
    const char *PszRunId() override { return m_runId.c_str(); }
    bool FIsWine() override { return m_fRunningUnderWine; }
    bool FAllowDrsVsync() override { return m_switches.allowDrsVsync; }
    bool FInputBlocked() override;
    bool FCursorFlag() override { return m_cursorFlagValue != 0; }
    void SetCursorFlagValue(int32_t value) override { m_cursorFlagValue = value; }

    void EnforceDisplaySettingsRender(bool fWait) override;
    const SQvGraphicsConfig *PGraphicsConfig() override { return &m_config; }
    void ApplyGraphicsConfig(const SQvGraphicsConfig &config, bool fForce) override;
    bool FDisplayChangePending() override { return m_fChangePending; }
    bool EnforceDisplaySettings() override;
    bool FIsApplyingConfig() override { return m_fApplyingConfig; }
    void ValidateGraphicsConfig(SQvGraphicsConfig *pOut, const SQvGraphicsConfig &in) override;
    void SetRenderWaitDecoupled(bool fDecoupled) override { m_fRenderWaitDecoupled = fDecoupled; }
    bool FRenderWaitDecoupled() override { return m_fRenderWaitDecoupled; }
    void SetOnDisplayChangeMain(PfnDisplayChange pfn) override { m_pfnDisplayChangeMain = pfn; }
    void SetOnDisplayChangeMainDone(PfnDisplayChange pfn) override { m_pfnDisplayChangeMainDone = pfn; }
    void SetOnDisplayChangeRender(PfnDisplayChange pfn) override { m_pfnDisplayChangeRender = pfn; }
    void RequestWindowDisplayChange(bool fExclusive, uint32_t stereoMode, bool fHdr) override;
    void SetWindowVisible(bool fVisible) override;

    uint32_t MonitorCount() override;
    const char *PszMonitorName(uint32_t index) override;
    void FitViewport(SQvViewport *pOut, const SQvViewport &in) override;
    bool FWindowHasFocus() override;
    bool FFormatSupported(uint32_t format, uint32_t usage) override;
    void *PWindowHandle() override;
    bool FD3D12Supported() override;
    void GetMonitorGrid(uint32_t *pcColumn, uint32_t *pcRow) override;
    bool FStereoEnabled() override { return m_config.StereoMode != 0; }
    void BeginSwapChainChange() override;
    void EndSwapChainChange() override;
    bool FStereoFrameSequential() override { return m_config.StereoMode == 3; }
    int32_t GetUserValue() override { return m_userValue; }
    void SetUserValue(int32_t value) override { m_userValue = value; }
    bool FDesktopIsMultiMonitor() override { return m_desktopMode.isGrid != 0; }
    uint32_t DesktopGroupKind() override { return m_desktopMode.isGrid; }
    bool FDesktopBezelCorrected() override { return m_desktopMode.bezelCorrected; }
    bool TakeFlagA(bool fClear) override;
    bool TakeFlagB(bool fClear) override;
    int32_t ScaleByShadowQuality(int32_t value) override;
    int32_t AnisotropyLevel(int32_t defaultLevel) override;
    const SQvSwapChainState *PSwapChainState() override;
    uint32_t GetFrameValue() override { return m_frameValue; }
    int32_t MultiGpuCount() override;
    bool FIsBenchmarkMode() override { return m_switches.benchmarkMode; }
    const SQvStartupConfig *PStartupConfig() override { return &m_startupConfig; }
    void SetStartupConfig(const SQvStartupConfig &config) override { m_startupConfig = config; }
    const char *PszDriverVersionRaw() override { return m_driverVersion.c_str(); }
    void GetDriverVersion(std::string *pOut) override;
    const char *PszDriverDescription() override { return m_driverDescription.c_str(); }
    const char *PszProcessorName() override { return m_processorName.c_str(); }
    uint64_t InstalledMemoryMB() override;
    uint64_t VideoMemoryMB() override;
    const char16_t *PszUserName() override { return m_userName.c_str(); }
    const QvOsVersionInfo *POsInfo() override { return &m_osInfo; }
    const char *PszRegion() override { return m_region.c_str(); }
    bool ReportCrashContext(const char *pszKey, const char *pszValue) override;
    bool FShowLauncher() override;
    void SetShowLauncher(bool fShow) override;
    void CaptureScreenshot() override;
    bool SaveScreenshotPng(const std::u16string &path, const void *pvPixels, uint32_t width, uint32_t height,
                           uint32_t rowPitch, uint32_t dxgiFormat) override;
    void *PStreamlineModule() override;
    bool FWantsFrameGenConstants(const void *pvView, uint32_t frame) override;
    int SetFrameGenConstants(const SQvStreamlineConstants &constants, void *pvFrameToken) override;
    void SetRenderHandOver(bool fHandOver) override { m_fRenderHandOver = fHandOver; }
    bool FRenderHandOver() override { return m_fRenderHandOver; }

    // Start-up helpers (qvapp_startup.cpp).
    void SetIdentity(const std::u16string &productName, uint32_t major, uint32_t minor, uint32_t build,
                     uint32_t revision);
    // Probes Direct3D 12 on the monitor's adapter and hands the outcome to the D3D service.
    bool ProbeAdapter(uint32_t iMonitor);
    void QueryGPUDriverInfo(uint32_t iMonitor);
    // A modal box with a localised text; the caption is the product name.
    int ShowMessage(const std::u16string &text, uint32_t type);
    bool LoadStreamline();
    // The screenshot file for a local time: "%04d%02d%02d%02d%02d%02d.png", or with "_%d"
    // before ".png" when a file of that name exists (the name is reserved by creating it).
    static std::u16string ReserveScreenshotPath(const std::u16string &folder, const struct tm &local);
    void SaveCapturedFrame(const struct ScreenshotCallbackParams &frame);

    // Window and render threads (qvapp_window.cpp).
    bool SendRenderCommand(int32_t command);
    void StartInternalRenderThread();
    void StopInternalRenderThread();
    void ApplyMaxFrameLatency();
    // Display changes (qvapp_display.cpp).
    bool ApplyRequestedConfig(const SQvGraphicsConfig &config);
    void LogGraphicsConfig(const SQvGraphicsConfig &config);

    // Switches.
    SQvAppSwitches m_switches;
    bool m_fRunningUnderWine = false;

    // Identity.
    std::u16string m_productName;
    std::u16string m_productFolderName;
    std::u16string m_documentsFolder; // ends in "/"; empty when missing
    std::string m_versionText;
    int64_t m_versionNumber = 0;
    std::string m_runId;
    std::u16string m_appDataFolder;
    std::u16string m_screenshotFolder;
    bool m_fDocumentsFolderMissing = false;
    std::u16string m_documentsRoot;
    std::u16string m_userName;
    std::string m_processorName;
    std::string m_region;
    std::string m_driverVersion;
    std::string m_driverDescription;
    QvOsVersionInfo m_osInfo;

    // Window and render threads.
    bool m_fSwapChainReady = false;
    ksd::Platform::ThreadHandle m_threadWindow{};
    std::unique_ptr<QvEvent> m_pevWindowThreadExited; // set by the message thread as it ends
    std::unique_ptr<QvEvent> m_pevDisplayBegin;       // display-change handshake
    std::unique_ptr<QvEvent> m_pevDisplayRenderDone;
    std::unique_ptr<QvEvent> m_pevDisplayMainDone;
    ksd::Platform::ThreadHandle m_threadRender{};
    std::unique_ptr<QvEvent> m_pevCommand; // render-thread command and reply
    std::unique_ptr<QvEvent> m_pevReply;
    std::mutex m_lockCommand; // serialises render-thread commands
    int32_t m_command = 0;    // guarded by m_lockCommand
    uint8_t m_commandResult = 0;
    bool m_fRenderThreadRunning = false;

    std::mutex m_appLock; // behind Lock and Unlock
    IQvGameCallbacks *m_pengine = nullptr;
    bool m_fInitialised = false;
    SQvQuitState m_quit;
    bool m_fCrashInfoDirty = false;
    int32_t m_cursorFlagValue = 0;
    bool m_fTimerPeriodSet = false;
    bool m_fFirstApply = true;

    // Configurations and display changes.
    SQvGraphicsConfig m_config;
    SQvGraphicsConfig m_requestedConfig;
    bool m_fChangeFromWindow = false;
    bool m_fChangePending = false;
    bool m_fApplyingConfig = false;
    bool m_fRenderWaitDecoupled = false;
    PfnDisplayChange m_pfnDisplayChangeMain = nullptr;
    PfnDisplayChange m_pfnDisplayChangeMainDone = nullptr;
    PfnDisplayChange m_pfnDisplayChangeRender = nullptr;
    QvDisplayMode m_desktopMode{};

    uint32_t m_frameValue = 0;   // reported by GetFrameValue
    uint32_t m_frameScratch = 0; // cleared every frame
    bool m_fPendingFlagA = false;
    bool m_fPendingFlagB = false;
    int32_t m_userValue = 0;
    bool m_fReadyForFrames = false;
    SQvStartupConfig m_startupConfig;

    std::unique_ptr<QvMemoryReport> m_pmemoryReport;

    // Direct3D 12 probe and the frame-generation interposer.
    void *m_pfnD3D12CreateDevice = nullptr;
    void *m_d3d12Module = nullptr;
    void *m_streamlineModule = nullptr;
    bool m_fStreamlineFirstRequest = true;
    bool m_fRenderHandOver = false;
};

} // namespace qv
