#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvexceptions_impl.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/standin/crashclient/crashclient.h"
#include "extern/standin/modules/modules.h"

#include <filesystem>
#include <unistd.h>

namespace qv {
namespace {

constexpr char kszCrashFolderName[] = "crs/";
constexpr size_t kcbClientPathMax = 1024;

// The crash-report client, loaded at most once per process and kept until it ends. A forked
// child is a process of its own and loads it afresh.
struct SCrashClient
{
    pid_t pidLoaded = 0; // the process that tried the load; 0 before any try
    modules::HModule hmod = nullptr;
};

SCrashClient &CrashClient()
{
    static SCrashClient s_client;
    return s_client;
}

// The folder of the program image, ending in "/"; empty when it cannot be found.
std::string ProgramFolderOf(const void *pvInstance)
{
    const std::string path = modules::ModuleFileName(pvInstance);
    const size_t ichSlash = path.rfind('/');
    if (ichSlash == std::string::npos)
        return {};
    std::string folder = path.substr(0, ichSlash + 1);
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) ? folder : std::string();
}

} // namespace

std::string CrashFolderPath()
{
    IQvApp *papp = GetApp();
    std::string folder = papp ? Utf8OfWide(papp->PszAppDataFolder()) : std::string();
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder + kszCrashFolderName;
}

void QvExceptionsImpl::StartCrashClient(const SQvStartupConfig &config)
{
    const std::string programFolder = ProgramFolderOf(config.instance);
    const std::string crashFolder = CrashFolderPath();
    if (programFolder.empty() || !FEnsureFolder(crashFolder))
        return;

    RefreshCrashMetadata();
    IQvApp *papp = GetApp();
    const std::string region = papp && papp->PszRegion() ? papp->PszRegion() : "";
    const std::string product = papp ? Utf8OfWide(papp->PszProductName()) : std::string();
    IQvLog *plog = GetLog();
    const std::string logPath = plog ? Utf8OfWide(plog->GetLogPath()) : std::string();
    const char *apszAttachment[] = {logPath.c_str(), nullptr};

    SCrashClient &client = CrashClient();
    if (client.pidLoaded != getpid()) {
        client.pidLoaded = getpid();
        client.hmod = nullptr;
        if (programFolder.size() + sizeof(crashclient::kszLibraryName) <= kcbClientPathMax)
            client.hmod = modules::Load(programFolder + crashclient::kszLibraryName);
    }
    const auto pfnStart = reinterpret_cast<crashclient::PfnStartHandler>(
        modules::GetProc(client.hmod, crashclient::kszStartHandler));
    if (pfnStart)
        pfnStart(programFolder.c_str(), crashFolder.c_str(), config.crashTag.c_str(), region.c_str(),
                 product.c_str(), nullptr, apszAttachment, nullptr, nullptr, 0, false, nullptr, false,
                 crashclient::kStartLimit);
}

void QvExceptionsImpl::NotifyCrashClient(const SQvExceptionPointers &ex)
{
    const SCrashClient &client = CrashClient();
    if (client.pidLoaded != getpid())
        return;
    const auto pfnNotify = reinterpret_cast<crashclient::PfnNotifyHandler>(
        modules::GetProc(client.hmod, crashclient::kszNotifyHandler));
    if (pfnNotify)
        pfnNotify(&ex);
}

} // namespace qv
