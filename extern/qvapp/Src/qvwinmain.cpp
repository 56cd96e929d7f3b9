#include "extern/qvapp/Src/qvwinmain.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "ne/boot/enginemain.h"
#include "ne/boot/platforminvite.h"
#include "ne/boot/startservices.h"
#include "ne/core/str.h"

#include <cstring>

namespace qv {
namespace {

constexpr char16_t kwszProductPath[] = u"Corvello\\Quillmarch EMBERFOLD";
constexpr uint32_t kSteamAppId = 1000001;
constexpr int kExitCodeStartupFailed = 1;

} // namespace

void HandleJoinRequest(void *, const void *pvParam)
{
    if (!pvParam)
        return;
    const char *pchConnect = static_cast<const char *>(pvParam) + kibJoinRequestConnect;
    const CStr strConnect(pchConnect, strnlen(pchConnect, kcchJoinRequestConnectMax));
    ParsePlatformJoinRequest(strConnect);
}

} // namespace qv

int WinMain(void *instance, void *prevInstance, const char *pszCommandLine, int showCommand)
{
    using namespace qv;
    SQvSteamApiTable steamApi; // the Steam client is absent on this host: no entry is filled
    SQvStartupConfig config;
    config.instance = instance;
    config.commandLine = pszCommandLine ? pszCommandLine : "";
    config.registryKey = kszProductRegistryKey;
    config.productPath = kwszProductPath;
    config.steamAppId = kSteamAppId;
    config.steamApi = &steamApi;

    int exitCode = kExitCodeStartupFailed;
    if (StartServices()) {
        IQvApp *papp = GetApp();
        if (papp) {
            papp->SetRenderWaitDecoupled(true);
            papp->SetStartupConfig(config);
            papp->ReadVersionInfo(instance);
        }
        if (IQvLog *plog = GetLog())
            plog->Start();
        config.crashTag = PszScrambledStartupString();
        if (IQvExceptions *pexceptions = GetExceptions())
            pexceptions->Init(config);
        exitCode = EngineMain(instance, prevInstance, config.commandLine.c_str(), showCommand);
    }
    config.ClearStrings();
    return exitCode;
}
