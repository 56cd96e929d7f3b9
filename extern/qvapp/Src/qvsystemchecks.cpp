#include "extern/qvapp/Src/qvsystemchecks.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "extern/standin/msgbox/msgbox.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/utsname.h>
#include <thread>

namespace qv {

int32_t g_cHardwareThreads = 0;

namespace {

constexpr char kszChannel[] = "QvApp";
constexpr int kExitCodeMissingFeature = -1;
// The oldest kernel the program's system calls need.
constexpr int kMajorMin = 3;
constexpr int kMinorMin = 17;

IQvLog *PLog()
{
    return FServicesCreated() ? GetLog() : nullptr;
}

void *POwnerWindow()
{
    IQvApp *papp = FServicesCreated() ? GetApp() : nullptr;
    return papp ? papp->PWindowHandle() : nullptr;
}

const char16_t *PszCaption()
{
    IQvApp *papp = FServicesCreated() ? GetApp() : nullptr;
    return papp ? papp->PszProductName() : u"";
}

} // namespace

QvOsVersionInfo::QvOsVersionInfo()
{
    utsname name{};
    *this = uname(&name) == 0 ? QvOsVersionInfo(name.sysname, name.release) : QvOsVersionInfo("", "");
    if (IQvSystemInformation *psysinfo = FServicesCreated() ? GetSystemInformation() : nullptr)
        psysinfo->SetString(kSysInfoOsVersion, m_text.c_str());
}

QvOsVersionInfo::QvOsVersionInfo(const char *pszSystem, const char *pszRelease)
{
    // "6.1.0-18-amd64": major, minor and patch level, then the distribution's revision.
    std::sscanf(pszRelease, "%d.%d.%d-%d", &major, &minor, &build, &revision);
    char sz[256];
    std::snprintf(sz, sizeof(sz), "%s %d.%d (build %d.%d)", pszSystem, major, minor, build, revision);
    m_text = sz;
}

QvOsVersionInfo QvOsVersionInfo::FromRelease(const char *pszSystem, const char *pszRelease)
{
    return QvOsVersionInfo(pszSystem, pszRelease);
}

bool QvOsVersionInfo::FInSupportedRange() const
{
    return major > kMajorMin || (major == kMajorMin && minor >= kMinorMin);
}

bool QvOsVersionInfo::FIsSupported() const
{
    if (FInSupportedRange())
        return true;
    if (IQvLog *plog = PLog())
        plog->Log(kszChannel, "Windows version %d.%d build %d.%d not supported", major, minor, build,
                  revision);
    msgbox::Show(POwnerWindow(), LocalizedTextW("Launcher_Unsupported_OS_Message", 1).c_str(), PszCaption(),
                 msgbox::kIconError);
    return false;
}

void CheckProcessorFeatures()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        const unsigned cThread = std::thread::hardware_concurrency();
        if (cThread == 0 && PLog())
            PLog()->Log("QvProcessorInfo", "Failed to retrieve processor information.");
        g_cHardwareThreads = int32_t(cThread ? cThread : 1);
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx") && __builtin_cpu_supports("f16c"))
            return;
        if (IQvLog *plog = PLog())
            plog->Log(kszChannel, "CPU missing F16C feature");
        const std::u16string text = LocalizedTextW("Launcher_CPUFeatureF16CNotPresent_Message", 1) + u" ";
        msgbox::Show(POwnerWindow(), text.c_str(), nullptr, msgbox::kIconError);
        std::_Exit(kExitCodeMissingFeature);
    });
}

} // namespace qv
