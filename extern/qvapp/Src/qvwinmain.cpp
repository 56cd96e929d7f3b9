#include "extern/qvapp/Src/qvwinmain.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvexceptions.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/qvapp/Src/qvsteamcallback.h"
#include "extern/standin/steam/steam.h"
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

// WinMain's sink for the Steam service's notices: they are not shown.
class QvStartupSteamSink final : public ISteamCallbackSink
{
public:
    bool ShowMessage(const char16_t *) override { return false; }
};

// Steam's join request, delivered on the main thread by the Steam service's update.
class QvJoinRequestCallback final : public Steam::CallbackBase
{
public:
    QvJoinRequestCallback() : CallbackBase(GetSteam()) {}
    int GetCallbackSizeBytes() override { return int(kcbSteamJoinRequest); }
    void Dispatch(void *pvParam, bool, uint64_t) override { m_pfnHandler(m_pvContext, pvParam); }
    void Dispatch(void *pvParam) override { m_pfnHandler(m_pvContext, pvParam); }

private:
    void *m_pvContext = this;
    void (*m_pfnHandler)(void *, const void *) = &HandleJoinRequest;
};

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
    // The Steam client answers through the stand-in: absent unless QUILLMARCH_STEAM=local (or a
    // test) installs the local client.
    SQvSteamApiTable steamApi;
    steam::InstallFromEnvironment();
    steam::FillEntries(steamApi.apfn);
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
        QvStartupSteamSink sink;
        IQvSteam *psteam = GetSteam();
        if (psteam) {
            psteam->ParseCommandLine(config.commandLine.c_str());
            psteam->SetCallbackSink(&sink);
            psteam->Init(config.steamAppId, config.steamApi); // retried by the application's PreInit
        }
        QvJoinRequestCallback joinRequest;
        if (psteam && psteam->PApiTable())
            if (auto pfn = PfnSteamEntryOf<steam::PfnRegisterCallback>(psteam->PApiTable(),
                                                                       kSteamApiRegisterCallback))
                pfn(&joinRequest, kSteamJoinRequestCallback);
        config.crashTag = PszScrambledStartupString();
        if (IQvExceptions *pexceptions = GetExceptions())
            pexceptions->Init(config);
        exitCode = EngineMain(instance, prevInstance, config.commandLine.c_str(), showCommand);
        // The engine's shutdown may have destroyed the services already; the entry table is
        // WinMain's own and still here.
        if (joinRequest.FRegistered())
            if (auto pfn =
                    PfnSteamEntryOf<steam::PfnUnregisterCallback>(&steamApi, kSteamApiUnregisterCallback))
                pfn(&joinRequest);
        if (IQvSteam *psteamLeft = FServicesCreated() ? GetSteam() : nullptr; psteamLeft == psteam && psteam)
            psteam->PurgeQueuedCallbacks(&joinRequest);
        else
            joinRequest.Detach();
    }
    config.ClearStrings();
    return exitCode;
}
