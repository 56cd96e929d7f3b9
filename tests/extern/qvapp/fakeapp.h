#pragma once

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"

#include <mutex>
#include <string>
#include <vector>

namespace qmtest {

// An application object that keeps a configuration in force and records, in order, what the
// window side asked of it. Everything else answers as an idle application would.
class FakeApp final : public qv::IQvApp
{
public:
    struct SCall
    {
        std::string what; // "apply", "quit", "display"
        qv::SQvGraphicsConfig config;
    };

    FakeApp() { qv::InitGraphicsConfig(&config); }

    std::vector<SCall> Calls()
    {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.clear();
    }

    const qv::SQvGraphicsConfig *PGraphicsConfig() override { return &config; }
    void ApplyGraphicsConfig(const qv::SQvGraphicsConfig &c, bool) override { Record("apply", c); }
    void RequestWindowDisplayChange(bool fExclusive, uint32_t stereoMode, bool fHdr) override
    {
        qv::SQvGraphicsConfig c = config;
        c.ExclusiveFullscreen = fExclusive;
        c.StereoMode = stereoMode;
        c.HDR = fHdr;
        Record("display", c);
    }
    void RequestQuit(int) override { Record("quit", config); }
    qv::IQvGameCallbacks *PEngineCallbacks() override { return pengine; }
    const char16_t *PszProductName() override { return u"Quillmarch"; }
    const char *PszVersionText() override { return "v1.2.0003.0004"; }

    bool FIsHalvaneMode() override { return false; }
    bool PreInit(const qv::SQvStartupConfig *, qv::IQvGameCallbacks *) override { return false; }
    void ParseCommandLine(const char *) override {}
    bool Init() override { return false; }
    bool ReadVersionInfo(void *) override { return false; }
    bool CreateGameWindow(void *, uint64_t) override { return false; }
    void Shutdown() override {}
    bool FIsReadyForFrames() override { return false; }
    void SetReadyForFrames(uint8_t) override {}
    bool Update(float) override { return true; }
    void StopWindowThread() override {}
    bool PresentFrame(const void *) override { return false; }
    void ShowFrame(bool) override {}
    void Lock() override {}
    void Unlock() override {}
    void ReleaseWindow() override {}
    void ReleaseWindowOnly() override {}
    const char16_t *PszProductFolderName() override { return u""; }
    const char16_t *PszDocumentsFolder() override { return u""; }
    const char16_t *PszAppDataFolder() override { return u""; }
    const char16_t *PszScreenshotFolder() override { return u""; }
    int64_t GetVersionNumber() override { return 0; }
    const char *PszRunId() override { return ""; }
    bool FIsWine() override { return false; }
    bool FInputBlocked() override { return false; }
    bool FCursorFlag() override { return cursorFlagValue != 0; }
    void SetCursorFlagValue(int32_t value) override { cursorFlagValue = value; }
    bool FAllowDrsVsync() override { return false; }
    void EnforceDisplaySettingsRender(bool) override {}
    bool FDisplayChangePending() override { return false; }
    bool EnforceDisplaySettings() override { return false; }
    bool FIsApplyingConfig() override { return false; }
    void ValidateGraphicsConfig(qv::SQvGraphicsConfig *pOut, const qv::SQvGraphicsConfig &in) override
    {
        *pOut = in;
    }
    void SetRenderWaitDecoupled(bool) override {}
    bool FRenderWaitDecoupled() override { return false; }
    void SetOnDisplayChangeMain(qv::PfnDisplayChange) override {}
    void SetOnDisplayChangeMainDone(qv::PfnDisplayChange) override {}
    void SetOnDisplayChangeRender(qv::PfnDisplayChange) override {}
    void SetWindowVisible(bool) override {}
    uint32_t MonitorCount() override { return 0; }
    const char *PszMonitorName(uint32_t) override { return nullptr; }
    void FitViewport(qv::SQvViewport *pOut, const qv::SQvViewport &in) override { *pOut = in; }
    bool FWindowHasFocus() override { return false; }
    bool FFormatSupported(uint32_t, uint32_t) override { return false; }
    void *PWindowHandle() override { return nullptr; }
    bool FD3D12Supported() override { return true; }
    void GetMonitorGrid(uint32_t *pcColumn, uint32_t *pcRow) override { *pcColumn = *pcRow = 1; }
    bool FStereoEnabled() override { return false; }
    void BeginSwapChainChange() override {}
    void EndSwapChainChange() override {}
    bool FStereoFrameSequential() override { return false; }
    int32_t GetUserValue() override { return 0; }
    void SetUserValue(int32_t) override {}
    bool FDesktopIsMultiMonitor() override { return false; }
    uint32_t DesktopGroupKind() override { return 0; }
    bool FDesktopBezelCorrected() override { return false; }
    bool TakeFlagA(bool) override { return false; }
    bool TakeFlagB(bool) override { return false; }
    int32_t ScaleByShadowQuality(int32_t value) override { return value; }
    int32_t AnisotropyLevel(int32_t defaultLevel) override { return defaultLevel; }
    const qv::SQvSwapChainState *PSwapChainState() override { return nullptr; }
    uint32_t GetFrameValue() override { return 0; }
    int32_t MultiGpuCount() override { return 1; }
    bool FIsBenchmarkMode() override { return false; }
    const qv::SQvStartupConfig *PStartupConfig() override { return nullptr; }
    void SetStartupConfig(const qv::SQvStartupConfig &) override {}
    const char *PszDriverVersionRaw() override { return ""; }
    void GetDriverVersion(std::string *pOut) override { pOut->clear(); }
    const char *PszDriverDescription() override { return ""; }
    const char *PszProcessorName() override { return ""; }
    uint64_t InstalledMemoryMB() override { return 0; }
    uint64_t VideoMemoryMB() override { return 0; }
    const char16_t *PszUserName() override { return u""; }
    const qv::QvOsVersionInfo *POsInfo() override { return nullptr; }
    const char *PszRegion() override { return ""; }
    bool ReportCrashContext(const char *, const char *) override { return false; }
    bool FShowLauncher() override { return false; }
    void SetShowLauncher(bool) override {}
    void CaptureScreenshot() override {}
    bool SaveScreenshotPng(const std::u16string &, const void *, uint32_t, uint32_t, uint32_t,
                           uint32_t) override
    {
        return false;
    }
    void *PStreamlineModule() override { return nullptr; }
    bool FWantsFrameGenConstants(const void *, uint32_t) override { return false; }
    int SetFrameGenConstants(const qv::SQvStreamlineConstants &, void *) override { return -1; }
    void SetRenderHandOver(bool f) override { fRenderHandOver = f; }
    bool FRenderHandOver() override { return fRenderHandOver; }

    qv::SQvGraphicsConfig config;
    qv::IQvGameCallbacks *pengine = nullptr;
    int32_t cursorFlagValue = 0;
    bool fRenderHandOver = false;

private:
    void Record(const char *pszWhat, const qv::SQvGraphicsConfig &c)
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back({pszWhat, c});
    }

    std::mutex lock;
    std::vector<SCall> calls;
};

} // namespace qmtest
