#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvcmdline.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvgraphicscaps.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvreflex.h"
#include "extern/qvapp/Src/qvregistry.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsystemchecks.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/modules/modules.h"
#include "extern/standin/version/version.h"
#include "ne/core/datetime.h"
#include "ne/core/platform_time.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {
namespace {

constexpr char kszUnknownProcessor[] = "Unknown processor";
constexpr char kszProcessorKey[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr char kszUnknownRegion[] = "Unknown";
constexpr char16_t kwszScreenshotFolder[] = u"Screenshots/";
constexpr uint64_t kFileTimeTicksPerNs = 100;
constexpr int64_t kVersionMajorScale = 10000000000; // 10^10
constexpr int64_t kVersionMinorScale = 100000000;   // 10^8
constexpr int64_t kVersionBuildScale = 10000;
constexpr int64_t kVersionRevisionScale = 100;

std::u16string Wide(const std::string &text)
{
    return MultiByteToWide(text.data(), int(text.size()));
}

std::string Narrow(const std::u16string &text)
{
    return WideToMultiByte(text.data(), int(text.size()), kcpUtf8);
}

// "Corvello\Quillmarch EMBERFOLD" as a folder path of this system.
std::u16string FolderPathOf(const std::u16string &productPath)
{
    std::u16string path = productPath;
    for (char16_t &ch : path)
        if (ch == u'\\')
            ch = u'/';
    return path;
}

// The folder when it exists (or could be made) as a directory, else empty.
std::u16string EnsuredOrEmpty(const std::u16string &folder)
{
    return FEnsureFolder(Narrow(folder)) ? folder : std::u16string();
}

// The processor's name as the registry holds it; empty when it does not.
std::string ReadProcessorName()
{
    std::string name;
    reg::HKey hk = nullptr;
    if (reg::OpenKey(reg::LocalMachine(), kszProcessorKey, &hk) == reg::kOk) {
        FQueryRegistryText(hk, "ProcessorNameString", &name);
        reg::CloseKey(hk);
    }
    return name;
}

// The two-letter territory of the user's locale ("en_US.UTF-8" gives "US"); empty when none.
std::string ReadRegion()
{
    for (const char *pszVar : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *psz = std::getenv(pszVar);
        if (!psz || !*psz)
            continue;
        const char *pchUnderscore = std::strchr(psz, '_');
        if (!pchUnderscore)
            return {};
        const char *pch = pchUnderscore + 1;
        const bool fCode = pch[0] >= 'A' && pch[0] <= 'Z' && pch[1] >= 'A' && pch[1] <= 'Z' &&
                           (pch[2] == '\0' || pch[2] == '.' || pch[2] == '@');
        return fCode ? std::string(pch, 2) : std::string();
    }
    return {};
}

std::string FormatRunId(uint64_t fileTime, uint64_t msSinceBoot)
{
    const uint32_t low = uint32_t(fileTime);
    const uint32_t high = uint32_t(fileTime >> 32) ^ uint32_t(msSinceBoot);
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%.4X-%.4X-%.4X-%.4X", low & 0xFFFF, low >> 16, high & 0xFFFF, high >> 16);
    return sz;
}

} // namespace

uint64_t MsNow()
{
    return uint64_t(ksd::Platform::NsFromTicks(ksd::Platform::MonotonicTicks()) / 1000000);
}

int64_t PackVersionNumber(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision)
{
    return int64_t(major) * kVersionMajorScale + int64_t(minor) * kVersionMinorScale +
           int64_t(build) * kVersionBuildScale + int64_t(revision) * kVersionRevisionScale;
}

void ParseAppSwitches(const char *pszCommandLine, SQvAppSwitches *pswitches)
{
    SQvAppSwitches &s = *pswitches;
    const auto fHas = [pszCommandLine](const char *pszSwitch) {
        return FHasSwitch(pszCommandLine, pszSwitch);
    };
    s.halvaneMode |= fHas("-halvane");
    s.benchmarkMode |= fHas("-benchmark");
    if (fHas("-nolauncher"))
        s.launcherMode = kLauncherForcedOff;
    // Asked for by name, the launcher wins over "-nolauncher".
    if (fHas("-launcher"))
        s.launcherMode = kLauncherForcedOn;
    s.d3dDebug |= fHas("-d3ddebug");
    s.resetSettings |= fHas("-resetSettings");
    if (fHas("-noStreamline"))
        s.streamlineAllowed = false;
    s.allowDrsVsync |= fHas("-allowDRSVsync");
    s.fsrDebugDraw |= fHas("-fsrDebugDraw");
}

QvAppImpl::QvAppImpl()
{
    InitGraphicsConfig(&m_config);
    m_requestedConfig = m_config;
    DetectWindowsVersion(&m_osInfo);
    m_pmemoryReport = std::make_unique<QvMemoryReport>(MsNow());
    m_documentsRoot = Wide(UserRoot(UserRootk::Documents));
    m_userName = Wide(CurrentUserName());

    const uint64_t fileTime =
        uint64_t(UnixEpochFileTime()) + ksd::Platform::WallClockNs() / kFileTimeTicksPerNs;
    m_runId = FormatRunId(fileTime, MsNow());

    m_processorName = ReadProcessorName();
    if (m_processorName.empty())
        m_processorName = kszUnknownProcessor;
    if (IQvSystemInformation *psysinfo = GetSystemInformation())
        psysinfo->SetString(kSysInfoProcessor, m_processorName.c_str());
    m_region = ReadRegion();
    if (m_region.empty())
        m_region = kszUnknownRegion;
    m_fCrashInfoDirty = true;
}

QvAppImpl::~QvAppImpl()
{
    if (m_fInitialised)
        Shutdown();
    if (m_streamlineModule) {
        auto hmod = static_cast<modules::HModule>(m_streamlineModule);
        if (auto pfnShutdown = reinterpret_cast<int (*)()>(modules::GetProc(hmod, "slShutdown")))
            pfnShutdown();
        modules::Free(hmod);
        m_streamlineModule = nullptr;
    }
    if (m_d3d12Module)
        modules::Free(static_cast<modules::HModule>(m_d3d12Module));
    m_pmemoryReport.reset();
    m_startupConfig.ClearStrings();
}

void QvAppImpl::ParseCommandLine(const char *pszCommandLine)
{
    if (!pszCommandLine || !*pszCommandLine)
        return;
    ParseAppSwitches(pszCommandLine, &m_switches);
    if (IQvGameWindow *pwindow = GetGameWindow())
        pwindow->ParseCommandLine(pszCommandLine);
    if (IQvD3D *pd3d = GetD3D())
        pd3d->ParseCommandLine(pszCommandLine);
    if (IQvReflex *preflex = GetReflex())
        preflex->ParseCommandLine(pszCommandLine);
    if (IQvExceptions *pexceptions = GetExceptions())
        pexceptions->ParseCommandLine(pszCommandLine);
    if (IQvInput *pinput = GetInput())
        pinput->ParseCommandLine(pszCommandLine);
}

bool QvAppImpl::ReadVersionInfo(void *instance)
{
    const std::string path = modules::ModuleFileName(instance);
    version::SVersionInfo info;
    if (path.empty() || !version::FReadFileVersionInfo(path, &info) || !info.fHasTranslation)
        return false;
    char szBlock[64];
    std::snprintf(szBlock, sizeof(szBlock), "\\StringFileInfo\\%04x%04x\\ProductName", info.language,
                  info.codePage);
    std::u16string productName;
    if (!version::FQueryString(info, szBlock, &productName))
        return false;
    SetIdentity(productName, info.fileVersionMS >> 16, info.fileVersionMS & 0xFFFF, info.fileVersionLS >> 16,
                info.fileVersionLS & 0xFFFF);
    return true;
}

void QvAppImpl::SetIdentity(const std::u16string &productName, uint32_t major, uint32_t minor, uint32_t build,
                            uint32_t revision)
{
    m_productName = productName;
    const std::u16string &productPath = m_startupConfig.productPath;
    m_productFolderName = productName;
    if (!productPath.empty()) {
        const size_t ich = productPath.rfind(u'\\');
        m_productFolderName = ich == std::u16string::npos ? productPath : productPath.substr(ich + 1);
    }

    m_versionNumber = PackVersionNumber(major, minor, build, revision);
    char sz[64];
    std::snprintf(sz, sizeof(sz), "v%i.%i.%04i.%04i", int(major), int(minor), int(build), int(revision));
    m_versionText = sz;

    m_documentsFolder.clear();
    m_fDocumentsFolderMissing = true;
    if (!m_documentsRoot.empty() && !m_productFolderName.empty()) {
        m_documentsFolder = EnsuredOrEmpty(m_documentsRoot + u"/" + m_productFolderName + u"/");
        m_fDocumentsFolderMissing = m_documentsFolder.empty();
    }

    m_appDataFolder.clear();
    const std::string dataRoot = UserRoot(UserRootk::Data);
    if (!productPath.empty() && !dataRoot.empty())
        m_appDataFolder = EnsuredOrEmpty(Wide(dataRoot) + u"/" + FolderPathOf(productPath) + u"/");

    m_screenshotFolder.clear();
    if (!m_documentsFolder.empty())
        m_screenshotFolder = EnsuredOrEmpty(m_documentsFolder + kwszScreenshotFolder);
    m_fCrashInfoDirty = true;
}

bool QvAppImpl::TakeFlagA(bool fClear)
{
    const bool f = m_fPendingFlagA;
    if (fClear)
        m_fPendingFlagA = false;
    return f;
}

bool QvAppImpl::TakeFlagB(bool fClear)
{
    const bool f = m_fPendingFlagB;
    if (fClear)
        m_fPendingFlagB = false;
    return f;
}

void QvAppImpl::ValidateGraphicsConfig(SQvGraphicsConfig *pOut, const SQvGraphicsConfig &in)
{
    ValidateGraphicsConfigFor(GatherGraphicsCaps(), GetLog(), pOut, in, &m_desktopMode);
}

IQvApp *NewApp()
{
    return new QvAppImpl;
}

} // namespace qv
