#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvdeviceprops.h"
#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvffx.h"
#include "extern/qvapp/Src/qvgamecallbacks.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvlauncher.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvsave.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvswapchain.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/qvapp/Src/qvupscaler.h"
#include "extern/standin/d3d12/d3d12.h"
#include "extern/standin/modules/modules.h"
#include "extern/standin/msgbox/msgbox.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace qv {
namespace {

constexpr char kszChannel[] = "QvApp";
constexpr char kszD3D12Runtime[] = "d3d12.dll";
constexpr uint64_t kcbMiB = 1 << 20;

using PfnD3D12CreateDevice = d3d12::HRESULT (*)(d3d12::CAdapter *, uint32_t, d3d12::Iid, void **);

void Log(const char *pszFormat, ...) __attribute__((format(printf, 1, 2)));
void Log(const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    LogToV(GetLog(), kszChannel, pszFormat, args);
    va_end(args);
}

std::u16string Wide(const std::string &text)
{
    return MultiByteToWide(text.data(), int(text.size()));
}

const QvDisplayModeList *PMonitorRecord(uint32_t iMonitor)
{
    IQvMonitor *pmonitors = GetMonitor();
    return pmonitors && iMonitor < pmonitors->MonitorCount() ? pmonitors->PMonitor(iMonitor) : nullptr;
}

// "PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssssss&REV_rr" of an adapter.
std::string HardwareIdPrefix(const d3d12::SAdapterDesc &desc)
{
    char sz[80];
    std::snprintf(sz, sizeof(sz), "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%08X&REV_%02X", desc.vendorId, desc.deviceId,
                  desc.subSysId, desc.revision);
    return sz;
}

// The id begins with the prefix, compared over the shorter of the two.
bool FHardwareIdMatches(const std::string &id, const std::string &prefix)
{
    return prefix.size() <= id.size() && id.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

int QvAppImpl::ShowMessage(const std::u16string &text, uint32_t type)
{
    return msgbox::Show(PWindowHandle(), text.c_str(), m_productName.c_str(), type);
}

bool QvAppImpl::PreInit(const SQvStartupConfig *pconfig, IQvGameCallbacks *pengine)
{
    m_pengine = pengine;
    m_pmemoryReport->SetEngine(pengine);
    ParseCommandLine(pconfig->commandLine.c_str());
    m_startupConfig = *pconfig;
    m_pfnDisplayChangeMain = pconfig->onDisplayChangeMain;
    m_pfnDisplayChangeMainDone = pconfig->onDisplayChangeMainDone;
    m_pfnDisplayChangeRender = pconfig->onDisplayChangeRender;

    if (!ReadVersionInfo(pconfig->instance))
        return false;
    if (IQvExceptions *pexceptions = GetExceptions())
        pexceptions->Init(*pconfig);
    IQvLog *plog = GetLog();
    if (!plog || !plog->Start())
        return false;
    if (!FIsWindowsVersionSupported(m_osInfo)) {
        Log("OS version check did not succeed.");
        return false;
    }
    Log("PreInit");
    QvProcessorInfo::Query();

    IQvSettings *psettings = GetSettings();
    if (!psettings || !psettings->Init()) {
        Log("Failed to initialize settings.");
        return false;
    }

    // Steam may have come up since WinMain tried.
    if (IQvSteam *psteam = GetSteam(); psteam && !psteam->FIsInitialized())
        psteam->Init(pconfig->steamAppId, pconfig->steamApi);

    if (IQvSave *psave = GetSave(); psave && !psave->Init()) {
        Log("Failed to initialize save system.");
        const std::string folder = psave->GetSaveFolder();
        const std::u16string masked = ReplaceUserNameInPath(Wide(folder), m_userName);
        std::u16string text =
            masked.empty() ? LocalizedTextW("Launcher_NoSavePath_Message", 1)
                           : WStringReplaceAll(LocalizedTextW("Launcher_FailedToCreateSavePath_Message", 1),
                                               u"{SAVE_FOLDER}", masked);
        ShowMessage(text, msgbox::kIconWarning);
        return false;
    }

    if (IQvSwapChain *pswap = GetSwapChain(); pswap && !pswap->Init(m_switches.d3dDebug)) {
        Log("Failed to initialize swapchain.");
        return false;
    }

    IQvMonitor *pmonitors = GetMonitor();
    if (pmonitors)
        pmonitors->EnumerateDisplayModes();
    const uint32_t cMonitor = pmonitors ? pmonitors->MonitorCount() : 0;
    uint32_t iMonitor = 0;
    const uint32_t iMonitorDefault = 0;
    psettings->GetUIntOrDefault("Monitor", kSectionGraphics, &iMonitor, &iMonitorDefault);
    if (cMonitor && iMonitor >= cMonitor)
        iMonitor = cMonitor - 1;

    IQvD3D *pd3d = GetD3D();
    const bool fAllowD3D11 = m_pengine && m_pengine->FAllowGraphicsApi(kGraphicsApiD3D11);
    if (!ProbeAdapter(iMonitor) && !fAllowD3D11) {
        bool fFound = false;
        for (uint32_t i = 0; i < cMonitor && !fFound; ++i) {
            if (ProbeAdapter(i)) {
                iMonitor = i;
                fFound = true;
            }
        }
        if (!fFound) {
            Log("D3D12 not supported");
            d3d12::SAdapterDesc desc;
            const d3d12::CAdapter *padapter = PAdapterOfMonitor(iMonitor);
            if (!padapter || padapter->GetDesc1(&desc) != d3d12::kOk)
                desc.description.clear();
            ShowMessage(LocalizedTextW("Launcher_D3D12NotInstalled_Message", 1) + u" " + desc.description,
                        msgbox::kIconError);
            return false;
        }
    }

    QueryGPUDriverInfo(iMonitor);
    if (m_driverVersion.empty() && m_driverDescription.empty() &&
        ShowMessage(LocalizedTextW("Launcher_NoGpuInstalledDesc", 1),
                    msgbox::kIconWarning | msgbox::kOkCancel) == msgbox::kIdCancel) {
        Log("User cancelled launch on driver popup");
        return false;
    }

    bool fResult = false;
    if (pd3d && pd3d->Init(pd3d->FD3D12Supported() ? kApiLevelD3D12 : kApiLevelD3D11, m_switches.d3dDebug) &&
        pd3d->CreateDevice(iMonitor))
        fResult = pd3d->CheckRequirements(iMonitor);
    m_pmemoryReport->SetAdapter(PAdapterOfMonitor(iMonitor));
    (void)PStreamlineModule();
    // The latency service learns what the chosen monitor's adapter offers before the options do.
    if (IQvReflex *preflex = GetReflex()) {
        preflex->DetectSupport(iMonitor);
        preflex->DetectFrameGenSupport(iMonitor);
    }
    if (fResult) {
        Log("PreInit successful.");
        m_fInitialised = true;
    }
    return fResult;
}

bool QvAppImpl::ProbeAdapter(uint32_t iMonitor)
{
    if (!m_pfnD3D12CreateDevice) {
        if (auto hmod = static_cast<modules::HModule>(PStreamlineModule())) {
            m_pfnD3D12CreateDevice = reinterpret_cast<void *>(modules::GetProc(hmod, "D3D12CreateDevice"));
        } else if (!m_d3d12Module) {
            // By its full path in the system folder, never through a search.
            m_d3d12Module = modules::Load(modules::SystemFolder() + kszD3D12Runtime);
            m_pfnD3D12CreateDevice = reinterpret_cast<void *>(
                modules::GetProc(static_cast<modules::HModule>(m_d3d12Module), "D3D12CreateDevice"));
        }
    }
    bool fSupported = false;
    d3d12::CAdapter *padapter = PAdapterOfMonitor(iMonitor);
    if (m_pfnD3D12CreateDevice && padapter) {
        void *pvDevice = nullptr;
        const auto pfn = reinterpret_cast<PfnD3D12CreateDevice>(m_pfnD3D12CreateDevice);
        if (pfn(padapter, d3d12::kFeatureLevel11_0, d3d12::Iid::Device, &pvDevice) == d3d12::kOk) {
            fSupported = true;
            static_cast<d3d12::CDevice *>(pvDevice)->Release();
        }
    }
    if (IQvD3D *pd3d = GetD3D())
        pd3d->SetD3D12Supported(fSupported);
    return fSupported;
}

void QvAppImpl::QueryGPUDriverInfo(uint32_t iMonitor)
{
    Log("Querying GPU Driver Info...");
    d3d12::SAdapterDesc desc;
    const d3d12::CAdapter *padapter = PAdapterOfMonitor(iMonitor);
    if (!padapter || padapter->GetDesc1(&desc) != d3d12::kOk)
        desc = d3d12::SAdapterDesc{};
    const std::string prefix = HardwareIdPrefix(desc);

    Log("Enumerating available display adapters:");
    std::vector<SQvDeviceProperties> devices;
    EnumerateDeviceProperties("PCI", &devices);
    const SQvDeviceProperties *pactive = nullptr;
    for (const SQvDeviceProperties &device : devices) {
        if (device.deviceClass != "Display")
            continue;
        if (FHardwareIdMatches(device.hardwareId, prefix)) {
            pactive = &device;
            m_driverDescription = device.description;
            Log("\t\t%s (active)", device.description.c_str());
            break;
        }
        Log("\t\t%s", device.description.c_str());
    }
    if (!pactive) {
        Log("Unable to find active GPU");
        Log("Failed to get GPU Driver Info");
        return;
    }
    if (pactive->driverKey.empty())
        return;
    if (pactive->driverVersion.empty()) {
        m_driverVersion.clear();
        Log("Unable to read GPU Driver Version from reqistry");
        Log("Failed to get GPU Driver Info");
        return;
    }
    m_driverVersion = pactive->driverVersion;
    m_fCrashInfoDirty = true;
    Log("Successfully found GPU Driver Info");
}

void QvAppImpl::GetDriverVersion(std::string *pOut)
{
    // The vendors' own driver libraries are absent on this host: the raw text it is.
    *pOut = m_driverVersion;
}

bool QvAppImpl::FD3D12Supported()
{
    IQvD3D *pd3d = GetD3D();
    return pd3d && pd3d->FD3D12Supported();
}

bool QvAppImpl::FShowLauncher()
{
    bool fShow = true;
    const bool fDefault = true;
    if (IQvSettings *psettings = GetSettings())
        psettings->GetBoolOrDefault("ShowLauncher", kSectionRoot, &fShow, &fDefault);
    return fShow;
}

void QvAppImpl::SetShowLauncher(bool fShow)
{
    if (IQvSettings *psettings = GetSettings())
        psettings->SetBool("ShowLauncher", kSectionRoot, fShow);
}

bool QvAppImpl::Init()
{
    m_fRunningUnderWine = std::getenv("WINELOADER") != nullptr;
    IQvSettings *psettings = GetSettings();
    if (!psettings)
        return false;
    bool fFirstRun = true;
    const bool fFirstRunDefault = true;
    psettings->GetBoolOrDefault("FirstRun", kSectionRoot, &fFirstRun, &fFirstRunDefault);
    fFirstRun = fFirstRun || (m_pengine && m_pengine->FForceFirstRun()) || m_switches.resetSettings;

    SQvGraphicsConfig config = m_config;
    ApplyPlatformDisplayDefaults(&config);
    if (!fFirstRun)
        psettings->ReadDisplayRecord(&config, false);
    if (const QvDisplayModeList *pmonitor = PMonitorRecord(config.Monitor);
        pmonitor && pmonitor->hdrSupported && config.HDRPreferred)
        config.HDR = true;
    if (IQvFfx *pffx = GetFfx())
        pffx->Init(m_switches.fsrDebugDraw);
    if (IQvUpscaler *pupscaler = GetUpscaler())
        pupscaler->Init();

    bool fShowLauncher = m_switches.launcherMode == kLauncherForcedOn ||
                         (m_switches.launcherMode == kLauncherDefault && FShowLauncher());
    // Big Picture is played from the couch: no launcher, and the game fills the screen.
    if (IQvSteam *psteam = GetSteam(); psteam && psteam->FIsBigPictureMode()) {
        fShowLauncher = false;
        config.Fullscreen = true;
    }
    if (fFirstRun) {
        if (m_pengine)
            m_pengine->FillFirstRunConfig(&config);
        psettings->WriteDisplayRecord(config, false);
    }
    ValidateGraphicsConfig(&config, config);

    if (m_fDocumentsFolderMissing) {
        const std::u16string text =
            m_documentsRoot.empty()
                ? LocalizedTextW("PCWarning_DocumentsFolderMissing", 0)
                : LocalizedTextW("PCWarning_DirectoryCreationFailedDesc", 0) + m_documentsRoot;
        ShowMessage(text, msgbox::kIconError);
    }
    if (fShowLauncher) {
        IQvLauncher *plauncher = GetLauncher();
        const uint8_t fShowBefore = FShowLauncher() ? 1 : 0;
        uint8_t fShow = fShowBefore;
        const int32_t state = plauncher ? plauncher->RunLauncher(&config, &fShow) : kLauncherStateContinue;
        if (fShow != fShowBefore)
            SetShowLauncher(fShow != 0);
        if (state != kLauncherStateContinue) {
            Log("Launcher state is not continue");
            return false;
        }
    }

    ValidateGraphicsConfig(&m_config, config);
    m_requestedConfig = m_config;
    if (m_pengine)
        m_pengine->OnGraphicsConfigApplied(m_config);
    if (IQvReflex *preflex = GetReflex())
        preflex->Init();

    if (m_config.ProcessWorkingSetSize != 0) {
        // The system offers no way to keep a minimum of memory resident for a process.
        LogChannel(kszChannel, "SetProcessWorkingSetSize %s with size %u MB", "failed",
                   m_config.ProcessWorkingSetSize);
    }

    StartInternalRenderThread();

    std::string driverVersion;
    GetDriverVersion(&driverVersion);
    Log("Driver Desc: %s", m_driverDescription.c_str());
    Log("Driver Version: %s", driverVersion.c_str());
    LogGraphicsConfig(m_config);

    if (IQvSystemInformation *psysinfo = GetSystemInformation()) {
        char sz[128];
        psysinfo->SetString(kSysInfoDriverDescription, m_driverDescription.c_str());
        psysinfo->SetString(kSysInfoDriverVersion, driverVersion.c_str());
        std::snprintf(sz, sizeof(sz), "%u", MonitorCount());
        psysinfo->SetString(kSysInfoMonitorCount, sz);
        if (const QvDisplayModeList *pmonitor = PMonitorRecord(m_config.Monitor)) {
            QvDisplayModeList monitor = *pmonitor;
            const uint32_t hz = QvMonitorRefreshRate(&monitor);
            const uint32_t cx = uint32_t(monitor.desktopRect.right - monitor.desktopRect.left);
            const uint32_t cy = uint32_t(monitor.desktopRect.bottom - monitor.desktopRect.top);
            std::snprintf(sz, sizeof(sz), "%u", hz);
            psysinfo->SetString(kSysInfoRefreshRate, sz);
            std::snprintf(sz, sizeof(sz), "%ux%u", cx, cy);
            psysinfo->SetString(kSysInfoDisplayResolution, sz);
            psysinfo->SetString(kSysInfoHdrCapable, monitor.hdrSupported ? "true" : "false");
            std::string name = monitor.displayName;
            if (const size_t ich = name.find(": ");
                ich != std::string::npos && name.find_first_not_of("0123456789") == ich)
                name.erase(0, ich + 2);
            psysinfo->SetString(kSysInfoMonitorName, name.c_str());
            psysinfo->SetString(kSysInfoMonitorDevice, monitor.deviceString.c_str());
            if (FIsExclusiveFullscreen(m_config))
                std::snprintf(sz, sizeof(sz), "%u x %u (%uHz)", m_config.FullscreenWidth,
                              m_config.FullscreenHeight, m_config.RefreshRate);
            else
                std::snprintf(sz, sizeof(sz), "%u x %u (%uHz)", cx, cy, hz);
            psysinfo->SetString(kSysInfoDisplayMode, sz);
        }
        d3d12::SAdapterDesc desc;
        const d3d12::CAdapter *padapter = PAdapterOfMonitor(m_config.Monitor);
        if (padapter && padapter->GetDesc1(&desc) == d3d12::kOk && desc.dedicatedVideoMemory >= kcbMiB) {
            std::snprintf(sz, sizeof(sz), "%u MB", uint32_t(desc.dedicatedVideoMemory / kcbMiB));
            psysinfo->SetString(kSysInfoVideoMemory, sz);
        }
    }
    if (IQvGameWindow *pwindow = GetGameWindow())
        pwindow->LoadSystemMenuText();
    // Timer resolution needs no raising here: sleeps are as fine as the scheduler allows.
    m_fTimerPeriodSet = false;
    m_fInitialised = true;
    return true;
}

void QvAppImpl::Shutdown()
{
    if (!m_fInitialised)
        return;
    m_fInitialised = false;
    StopInternalRenderThread();
    m_pevDisplayBegin.reset();
    m_pevDisplayRenderDone.reset();
    m_pevDisplayMainDone.reset();
    if (m_pengine)
        m_pengine->OnShutdown();
}

} // namespace qv
