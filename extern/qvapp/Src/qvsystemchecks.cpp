#include "extern/qvapp/Src/qvsystemchecks.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvregistry.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "extern/standin/msgbox/msgbox.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/utsname.h>
#include <thread>
#include <utility>

namespace qv {

QvProcessorInfo g_processorInfo;

namespace {

constexpr char kszChannel[] = "QvApp";
constexpr int kExitCodeMissingFeature = -1;
constexpr char kszTopologyRoot[] = "/sys/devices/system/cpu";
constexpr char kszVersionKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// The oldest kernel the program's system calls need.
constexpr SQvOsVersionRange kaSupported[] = {{{3, 17, -1, -1}, {-1, -1, -1, -1}}};

std::string s_topologyRoot = kszTopologyRoot;
bool s_fFeaturesForced = false;
SQvCpuFeatures s_featuresForced{};

void *POwnerWindow()
{
    IQvApp *papp = FServicesCreated() ? GetApp() : nullptr;
    return papp ? papp->PWindowHandle() : nullptr;
}

// Logical processors by (package, core): false when the topology cannot be read.
bool FReadTopology(uint32_t *pcLogical, uint32_t *pcCore)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::set<std::pair<int, int>> cores;
    uint32_t cLogical = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(s_topologyRoot, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
            name.find_first_not_of("0123456789", 3) != std::string::npos)
            continue;
        int package = -1;
        int core = -1;
        std::ifstream(entry.path() / "topology" / "physical_package_id") >> package;
        std::ifstream(entry.path() / "topology" / "core_id") >> core;
        if (package < 0 || core < 0)
            continue; // offline
        ++cLogical;
        cores.insert({package, core});
    }
    if (ec || cLogical == 0)
        return false;
    *pcLogical = cLogical;
    *pcCore = uint32_t(cores.size());
    return true;
}

[[noreturn]] void EndForMissingFeature(const char *pszLine, const char *pszTextKey)
{
    LogChannel(kszChannel, "%s", pszLine);
    const std::u16string text = LocalizedTextW(pszTextKey, 1) + u" ";
    msgbox::Show(POwnerWindow(), text.c_str(), nullptr, msgbox::kIconError);
    std::_Exit(kExitCodeMissingFeature);
}

// The first level at which v and the bound differ decides: -1 below, 1 above, 0 equal. A -1 on
// either side skips the level.
int CompareLevels(const SQvOsVersion &v, const SQvOsVersion &bound)
{
    const int32_t av[] = {v.major, v.minor, v.build, v.ubr};
    const int32_t ab[] = {bound.major, bound.minor, bound.build, bound.ubr};
    for (int i = 0; i < 4; ++i) {
        if (av[i] == -1 || ab[i] == -1 || av[i] == ab[i])
            continue;
        return av[i] < ab[i] ? -1 : 1;
    }
    return 0;
}

} // namespace

void SetProcessorSourceForTest(const char *pszTopologyRoot, const SQvCpuFeatures *pfeatures)
{
    s_topologyRoot = pszTopologyRoot ? pszTopologyRoot : kszTopologyRoot;
    s_fFeaturesForced = pfeatures != nullptr;
    if (pfeatures)
        s_featuresForced = *pfeatures;
    g_processorInfo = QvProcessorInfo{};
}

void QvProcessorInfo::Query()
{
    QvProcessorInfo &info = g_processorInfo;
    if (info.initialised)
        return;
    uint32_t cLogical = 0;
    uint32_t cCore = 0;
    if (!FReadTopology(&cLogical, &cCore)) {
        LogChannel("QvProcessorInfo", "Failed to retrieve processor information.");
        const unsigned cThread = std::thread::hardware_concurrency();
        info.logicalCount = info.coreCount = cThread ? cThread : 1;
        info.multithreading = false;
        return;
    }
    info.logicalCount = cLogical;
    info.coreCount = cCore;
    info.multithreading = cLogical > cCore;
    if (s_fFeaturesForced) {
        info.hasAvx = s_featuresForced.avx;
        info.hasF16c = s_featuresForced.f16c;
    } else {
        __builtin_cpu_init();
        info.hasAvx = __builtin_cpu_supports("avx");
        info.hasF16c = __builtin_cpu_supports("f16c");
    }
    if (!info.hasF16c)
        EndForMissingFeature("CPU missing F16C feature", "Launcher_CPUFeatureF16CNotPresent_Message");
    if (!info.hasAvx)
        EndForMissingFeature("CPU missing AVX feature", "Launcher_CPUFeatureAVXNotPresent_Message");
    info.initialised = true;
}

SQvOsVersion OsVersionFromRelease(const char *pszRelease)
{
    SQvOsVersion v;
    if (pszRelease)
        std::sscanf(pszRelease, "%d.%d.%d-%d", &v.major, &v.minor, &v.build, &v.ubr);
    return v;
}

bool DetectWindowsVersion(QvOsVersionInfo *pversion)
{
    // The version the system call reports, with the update revision the registry adds.
    utsname name{};
    const bool fUname = uname(&name) == 0;
    pversion->api = OsVersionFromRelease(fUname ? name.release : nullptr);
    reg::HKey hk = nullptr;
    const bool fKey = reg::OpenKey(reg::LocalMachine(), kszVersionKey, &hk) == reg::kOk;
    if (fKey) {
        uint32_t ubr = 0;
        if (FQueryRegistryDword(hk, "UBR", &ubr))
            pversion->api.ubr = int32_t(ubr);
        if (pversion->api.ubr < 0)
            LogChannel(kszChannel, "Failed to get CurrentVersion\\UBR from system");
    }
    char sz[512];
    std::snprintf(sz, sizeof(sz), "%s %d.%d (build %d.%d)", fUname ? name.sysname : "Unknown",
                  pversion->api.major, pversion->api.minor, pversion->api.build, pversion->api.ubr);
    pversion->name = sz;
    if (IQvSystemInformation *psysinfo = FServicesCreated() ? GetSystemInformation() : nullptr)
        psysinfo->SetString(kSysInfoOsVersion, pversion->name.c_str());

    // The registry's own record.
    if (!fKey) {
        LogChannel(kszChannel, "Failed to open CurrentVersion key on registry");
        return false;
    }
    SQvOsVersion &r = pversion->registry;
    r = SQvOsVersion{};
    uint32_t major = 0, minor = 0, ubr = 0;
    std::string build;
    const bool fMajorMinor =
        FQueryRegistryDword(hk, "CurrentMajorVersionNumber", &major) && FQueryRegistryDword(hk, "CurrentMinorVersionNumber", &minor);
    const bool fUbr = fMajorMinor && FQueryRegistryDword(hk, "UBR", &ubr);
    const bool fBuild = fMajorMinor && FQueryRegistryText(hk, "CurrentBuild", &build);
    reg::CloseKey(hk);
    if (!fMajorMinor) {
        LogChannel(kszChannel, "Failed to get CurrentVersion\\CurrentMajorVersionNumber or "
                               "CurrentVersion\\CurrentMinorVersionNumber from registry");
        return false;
    }
    r.major = int32_t(major);
    r.minor = int32_t(minor);
    if (fUbr)
        r.ubr = int32_t(ubr);
    else
        LogChannel(kszChannel, "Failed to get CurrentVersion\\UBR from registry");
    char *pchEnd = nullptr;
    const long buildNumber = fBuild ? std::strtol(build.c_str(), &pchEnd, 10) : 0;
    if (!fBuild || pchEnd == build.c_str()) {
        LogChannel(kszChannel, "Failed to get CurrentVersion\\CurrentBuild from registry");
        return false;
    }
    r.build = int32_t(buildNumber);
    return r.build != 0;
}

bool FVersionInTable(const SQvOsVersion &v, std::span<const SQvOsVersionRange> table)
{
    for (const SQvOsVersionRange &row : table)
        if (CompareLevels(v, row.lowest) >= 0 && CompareLevels(v, row.highest) <= 0)
            return true;
    return false;
}

bool FVersionInTable(const SQvOsVersion &v)
{
    return FVersionInTable(v, kaSupported);
}

bool FIsWindowsVersionSupported(const QvOsVersionInfo &version)
{
    const SQvOsVersion &a = version.api;
    const SQvOsVersion &r = version.registry;
    if (FVersionInTable(a))
        return true;
    if (!FVersionInTable(r)) {
        LogChannel(kszChannel, "Windows version %d.%d build %d.%d not supported", a.major, a.minor, a.build,
                   a.ubr);
        IQvApp *papp = FServicesCreated() ? GetApp() : nullptr;
        msgbox::Show(POwnerWindow(), LocalizedTextW("Launcher_Unsupported_OS_Message", 0).c_str(),
                     papp ? papp->PszProductName() : u"", msgbox::kIconError);
        return false;
    }
    LogChannel(
        kszChannel,
        "Windows version detection mismatch: %d.%d build %d.%d (detected); %d.%d build %d.%d (registry)",
        a.major, a.minor, a.build, a.ubr, r.major, r.minor, r.build, r.ubr);
    return true;
}

} // namespace qv
