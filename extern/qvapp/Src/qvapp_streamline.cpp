#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvmonitor.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsignedlib.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvstreamline.h"
#include "extern/standin/modules/modules.h"

namespace qv {
namespace {

constexpr char kszChannel[] = "QvApp";

constexpr const char *kapszResult[] = {
    "Result::eOk",
    "Result::eErrorIO",
    "Result::eErrorDriverOutOfDate",
    "Result::eErrorOSOutOfDate",
    "Result::eErrorOSDisabledHWS",
    "Result::eErrorDeviceNotCreated",
    "Result::eErrorNoSupportedAdapterFound",
    "Result::eErrorAdapterNotSupported",
    "Result::eErrorNoPlugins",
    "Result::eErrorVulkanAPI",
    "Result::eErrorDXGIAPI",
    "Result::eErrorD3DAPI",
    "Result::eErrorNRDAPI",
    "Result::eErrorNVAPI",
    "Result::eErrorReflexAPI",
    "Result::eErrorNGXFailed",
    "Result::eErrorJSONParsing",
    "Result::eErrorMissingProxy",
    "Result::eErrorMissingResourceState",
    "Result::eErrorInvalidIntegration",
    "Result::eErrorMissingInputParameter",
    "Result::eErrorNotInitialized",
    "Result::eErrorComputeFailed",
    "Result::eErrorInitNotCalled",
    "Result::eErrorExceptionHandler",
    "Result::eErrorInvalidParameter",
    "Result::eErrorMissingConstants",
    "Result::eErrorDuplicatedConstants",
    "Result::eErrorMissingOrInvalidAPI",
    "Result::eErrorCommonConstantsMissing",
    "Result::eErrorUnsupportedInterface",
    "Result::eErrorFeatureMissing",
    "Result::eErrorFeatureNotSupported",
    "Result::eErrorFeatureMissingHooks",
    "Result::eErrorFeatureFailedToLoad",
    "Result::eErrorFeatureWrongPriority",
    "Result::eErrorFeatureMissingDependency",
    "Result::eErrorFeatureManagerInvalidState",
    "Result::eErrorInvalidState",
};

void Log(const char *pszText, const char *pszArg = nullptr)
{
    if (IQvLog *plog = GetLog()) {
        if (pszArg)
            plog->Log(kszChannel, "Error initialising streamline. Error: %s", pszArg);
        else
            plog->Log(kszChannel, "%s", pszText);
    }
}

} // namespace

const char *PszStreamlineResult(int result)
{
    return result >= 0 && size_t(result) < std::size(kapszResult) ? kapszResult[result] : "Unknown";
}

int StreamlineFeatureSupport(uint32_t feature, uint32_t monitor)
{
    IQvApp *papp = GetApp();
    auto hmod = static_cast<modules::HModule>(papp ? papp->PStreamlineModule() : nullptr);
    using PfnIsFeatureSupported = int32_t (*)(uint32_t feature, const SQvStreamlineAdapterInfo *pinfo);
    const auto pfn = reinterpret_cast<PfnIsFeatureSupported>(modules::GetProc(hmod, "slIsFeatureSupported"));
    if (!pfn)
        return kStreamlineNotLoaded;
    IQvMonitor *pmonitor = GetMonitor();
    const SQvStreamlineAdapterInfo info = pmonitor ? pmonitor->AdapterInfoOfMonitor(monitor) : SQvStreamlineAdapterInfo{};
    return pfn(feature, &info);
}

void *QvAppImpl::PStreamlineModule()
{
    if (!m_streamlineModule && m_fStreamlineFirstRequest)
        LoadStreamline();
    m_fStreamlineFirstRequest = false;
    return m_streamlineModule;
}

bool QvAppImpl::FWantsFrameGenConstants(const void *, uint32_t)
{
    IQvReflex *preflex = GetReflex();
    return m_streamlineModule && preflex && preflex->FIsFrameGenSupported() && preflex->FrameGenMode() != 0;
}

int QvAppImpl::SetFrameGenConstants(const SQvStreamlineConstants &constants, void *pvFrameToken)
{
    auto hmod = static_cast<modules::HModule>(m_streamlineModule);
    const auto pfn = reinterpret_cast<PfnStreamlineSetConstants>(modules::GetProc(hmod, "slSetConstants"));
    if (!pfn)
        return kStreamlineNotLoaded;
    return pfn(&constants, pvFrameToken, 0);
}

bool QvAppImpl::LoadStreamline()
{
    IQvSteam *psteam = GetSteam();
    if (!m_switches.streamlineAllowed || (psteam && psteam->FIsSteamDeck())) {
        Log("Streamline was disabled by the application.");
        return false;
    }
    m_streamlineModule = LoadSignedLibrary(kszStreamlineLibrary);
    auto hmod = static_cast<modules::HModule>(m_streamlineModule);
    const auto pfnInit = reinterpret_cast<PfnStreamlineInit>(modules::GetProc(hmod, "slInit"));
    if (!m_streamlineModule || !pfnInit) {
        if (hmod)
            modules::Free(hmod);
        m_streamlineModule = nullptr;
        Log("Streamline lib \"sl.interposer.dll\" could not be found, or its signature could not be "
            "verified.");
        return false;
    }
    const SQvStreamlinePreferences prefs;
    const int result = pfnInit(&prefs, kStreamlineSdkVersion);
    if (result == 0) {
        Log("Streamline was successfully initialized.");
        return true;
    }
    Log(nullptr, PszStreamlineResult(result));
    modules::Free(hmod);
    m_streamlineModule = nullptr;
    return false;
}

} // namespace qv
