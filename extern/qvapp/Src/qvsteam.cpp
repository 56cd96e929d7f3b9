#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteamimpl.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace qv {
namespace {

constexpr char kszEnableOverlay[] = "-enablesteamoverlay";
constexpr char kszDisableOverlay[] = "-disablesteamoverlay";
constexpr size_t kcchWineVersionMax = 255;
constexpr char kszDefaultLanguage[] = "default";

int64_t Ticks100nsNow()
{
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch())
        .count();
}

void LogSteam(const char *pszMessage)
{
    LogChannel(kszSteamChannel, "%s", pszMessage);
}

} // namespace

namespace Steam {

CallbackBase::~CallbackBase()
{
    if (m_psteam)
        m_psteam->PurgeQueuedCallbacks(this);
}

void CallbackBase::Unregister()
{
    if (!FRegistered())
        return;
    if (auto pfn = PfnSteamEntryOf<steam::PfnUnregisterCallback>(PApi(), kSteamApiUnregisterCallback))
        pfn(this);
}

} // namespace Steam

QvSteamImpl::QvSteamImpl() : m_pfnTicks(&Ticks100nsNow)
{
    m_pump.Configure(kcbSteamPumpStack, 0, 0, 0, nullptr);
    m_pump.Start(&PumpMain, this);
}

QvSteamImpl::~QvSteamImpl()
{
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_fRunning = false;
        m_fWake = true;
    }
    m_wake.notify_one();
    m_pump.Join();
    Steam::CallbackBase *const apcb[] = {&m_cbOverlay,     &m_cbPersona,           &m_cbCloudChange,
                                         &m_cbResuming,    &m_cbRemoteConnected,   &m_cbRemoteDisconnected,
                                         &m_cbStatsStored, &m_statsReceivedResult, &m_appTicketResult,
                                         &m_cbWebApiTicket};
    // Unregister with the client while the table is known, then cut each object's tie to this one.
    for (Steam::CallbackBase *pcb : apcb)
        if (auto pfn = PfnSteamEntryOf<steam::PfnUnregisterCallback>(m_papi, kSteamApiUnregisterCallback);
            pfn && pcb->FRegistered())
            pfn(pcb);
    m_statsReceivedResult.Cancel();
    m_appTicketResult.Cancel();
    if (auto pfn = PfnSteamEntryOf<steam::PfnVoid>(m_papi, kSteamApiShutdown))
        pfn();
    for (SteamQueuedCallback &queued : m_queue)
        Free(queued.pvPayload);
    m_queue.clear();
    for (Steam::CallbackBase *pcb : apcb)
        pcb->Detach();
}

int QvSteamImpl::PumpMain(void *pvSteam)
{
    static_cast<QvSteamImpl *>(pvSteam)->PumpLoop();
    return 0;
}

void QvSteamImpl::PumpLoop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_wakeLock);
            m_wake.wait(lock, [this] { return m_fWake; });
            m_fWake = false;
            if (!m_fRunning)
                return;
        }
        if (auto pfn = PfnSteamEntryOf<steam::PfnVoid>(m_papi, kSteamApiRunCallbacks))
            pfn();
    }
}

void QvSteamImpl::ParseCommandLine(const char *pszCommandLine)
{
    if (!pszCommandLine)
        return;
    if (std::strstr(pszCommandLine, kszEnableOverlay))
        m_fOverlayAllowed = true;
    if (std::strstr(pszCommandLine, kszDisableOverlay))
        m_fOverlayAllowed = false;
}

void QvSteamImpl::Init(uint32_t appId, const SQvSteamApiTable *papi)
{
    m_papi = papi;
    if (!papi) {
        m_initState = kSteamInitOk;
        m_fInitialized = false;
        return;
    }
    if (const char *pszWine = std::getenv("WINELOADER")) {
        if (const char *pszProton = std::strstr(pszWine, "Proton")) {
            std::string version(pszProton, strnlen(pszProton, kcchWineVersionMax));
            version = version.substr(0, version.find('/'));
            LogChannel(kszSteamChannel, "Wine version: \"%s\"", version.c_str());
        }
    }
    LogSteam("Initializing.");
    auto pfnRunning = PfnSteamEntryOf<steam::PfnBool>(papi, kSteamApiIsSteamRunning);
    auto pfnInit = PfnSteamEntryOf<steam::PfnBool>(papi, kSteamApiInit);
    if (!pfnRunning || !pfnRunning()) {
        LogSteam("Not running.");
        m_initState = kSteamInitNotRunning;
    } else if (!pfnInit || !pfnInit()) {
        LogSteam("Failed to initialize.");
        m_initState = kSteamInitFailed;
    } else if (!P<steam::ISteamApps>(kSteamApps)) {
        LogSteam("Failed to initialize (no apps).");
        m_initState = kSteamInitFailed;
    } else if (!P<steam::ISteamUser>(kSteamUser)) {
        LogSteam("Failed to initialize (no user).");
        m_initState = kSteamInitFailed;
    } else {
        m_initState = kSteamInitOk;
    }
    if (!m_fBigPicture) {
        const char *pszTenfoot = std::getenv("SteamTenfoot");
        m_fBigPicture = pszTenfoot && strcasecmp(pszTenfoot, "1") == 0;
    }
    if (!m_fOverlayAllowed)
        setenv("SteamOverlayDisableDX12", "1", 1);
    if (m_fBigPicture)
        LogSteam("Big Picture mode active.");
    if (m_initState != kSteamInitOk) {
        LogSteam(
            "Failed to initialize Steam. Make sure your Steam client is running before launching the game.");
        return;
    }
    LogSteam("Successfully initialized.");
    m_fInitialized = true;
    m_appId = appId;
    if (!m_fSteamDeck) {
        steam::ISteamUtils *putils = P<steam::ISteamUtils>(kSteamUtils);
        m_fSteamDeck = putils && putils->IsSteamRunningOnSteamDeck();
        if (m_fSteamDeck)
            LogSteam("Running on Steam Deck.");
    }
    if (steam::ISteamUser *puser = P<steam::ISteamUser>(kSteamUser))
        m_steamId = puser->GetSteamID();
    if (steam::ISteamFriends *pfriends = P<steam::ISteamFriends>(kSteamFriends)) {
        const char *pszName = pfriends->GetPersonaName();
        m_personaName = pszName ? pszName : "";
    } else {
        m_personaName = CurrentUserName();
        if (m_personaName.empty())
            m_personaName = "?";
    }
    m_cbOverlay.Register(this, &QvSteamImpl::OnOverlayActivated, steam::kidGameOverlayActivated);
    m_cbPersona.Register(this, &QvSteamImpl::OnPersonaStateChange, steam::kidPersonaStateChange);
    m_cbWebApiTicket.Register(this, &QvSteamImpl::OnWebApiTicket, steam::kidGetTicketForWebApiResponse);
    m_cbCloudChange.Register(this, &QvSteamImpl::OnCloudFileChange, steam::kidRemoteStorageLocalFileChange);
    m_cbResuming.Register(this, &QvSteamImpl::OnAppResuming, steam::kidAppResumingFromSuspend);
    m_cbStatsStored.Register(this, &QvSteamImpl::OnStatsStored, steam::kidUserStatsStored);
    if (steam::ISteamRemotePlay *premote = P<steam::ISteamRemotePlay>(kSteamRemotePlay)) {
        const uint32_t cSession = premote->GetSessionCount();
        LogChannel(kszSteamChannel, "Currently connected to %d remote sessions", int(cSession));
        for (uint32_t i = 0; i < cSession; ++i)
            LogRemotePlaySession(premote->GetSessionID(int(i)));
        m_cbRemoteConnected.Register(this, &QvSteamImpl::OnRemotePlayConnected,
                                     steam::kidRemotePlaySessionConnected);
        m_cbRemoteDisconnected.Register(this, &QvSteamImpl::OnRemotePlayDisconnected,
                                        steam::kidRemotePlaySessionDisconnected);
    }
    if (steam::ISteamRemoteStorage *pstorage = P<steam::ISteamRemoteStorage>(kSteamRemoteStorage);
        pstorage && pstorage->EndFileWriteBatch())
        LogChannel("QvSteam",
                   "End previously existing file batch, did the game quit abnormally while saving?");
    RequestUserStats();
}

std::string QvSteamImpl::GetGameLanguage()
{
    steam::ISteamApps *papps = m_fInitialized ? P<steam::ISteamApps>(kSteamApps) : nullptr;
    const char *psz = papps ? papps->GetCurrentGameLanguage() : nullptr;
    return psz ? psz : kszDefaultLanguage;
}

void QvSteamImpl::QueueCallback(Steam::CallbackBase *pcb, const void *pvPayload)
{
    Enqueue(pcb, pvPayload, false, false, 0);
}

void QvSteamImpl::QueueCallResult(Steam::CallbackBase *pcb, const void *pvPayload, bool fIoFailure,
                                  uint64_t hCall)
{
    Enqueue(pcb, pvPayload, true, fIoFailure, hCall);
}

void QvSteamImpl::Enqueue(Steam::CallbackBase *pcb, const void *pvPayload, bool fCallResult, bool fIoFailure,
                          uint64_t hCall)
{
    const size_t cb = size_t(pcb->GetCallbackSizeBytes());
    SteamQueuedCallback queued;
    queued.pcb = pcb;
    queued.pvPayload = Alloc(cb);
    std::memcpy(queued.pvPayload, pvPayload, cb);
    queued.fCallResult = fCallResult;
    queued.fIoFailure = fIoFailure;
    queued.hCall = hCall;
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queue.push_back(queued);
}

void QvSteamImpl::PurgeQueuedCallbacks(Steam::CallbackBase *pcb)
{
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        if (!m_fRunning)
            return;
    }
    std::lock_guard<std::mutex> guard(m_queueLock);
    std::erase_if(m_queue, [pcb](const SteamQueuedCallback &queued) {
        if (queued.pcb != pcb)
            return false;
        Free(queued.pvPayload);
        return true;
    });
    // An object destroyed by a handler of this frame's dispatch gets nothing more either.
    for (SteamQueuedCallback &queued : m_dispatching)
        if (queued.pcb == pcb)
            queued.pcb = nullptr;
}

void QvSteamImpl::Update(float dt)
{
    if (!m_fInitialized)
        return;
    // Handlers run outside the queue's lock, so a handler that asks Steam for more (and a pump
    // run that is still queueing) cannot deadlock against the dispatch.
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_dispatching.swap(m_queue);
    }
    for (size_t i = 0; i < m_dispatching.size(); ++i) {
        SteamQueuedCallback queued = m_dispatching[i];
        if (!queued.pcb)
            continue;
        if (queued.fCallResult)
            queued.pcb->Dispatch(queued.pvPayload, queued.fIoFailure, queued.hCall);
        else
            queued.pcb->Dispatch(queued.pvPayload);
    }
    for (SteamQueuedCallback &queued : m_dispatching)
        Free(queued.pvPayload);
    m_dispatching.clear();
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_fWake = true;
    }
    m_wake.notify_one();
    UpdateStatsTimers(dt);
}

IQvSteam *NewSteam()
{
    return new QvSteamImpl;
}

bool FSteamInitialized()
{
    IQvSteam *psteam = GetSteam();
    return psteam && psteam->FIsInitialized();
}

bool FSteamBigPictureMode()
{
    IQvSteam *psteam = GetSteam();
    return psteam && psteam->FIsBigPictureMode();
}

bool FSteamOverlayActive()
{
    IQvSteam *psteam = GetSteam();
    return psteam && psteam->FIsOverlayActive();
}

bool FSteamRunning()
{
    IQvSteam *psteam = GetSteam();
    return psteam && psteam->FIsInitialized() && psteam->PApiTable();
}

ISteamInputApi *PSteamInputApi()
{
    IQvSteam *psteam = GetSteam();
    return psteam ? psteam->PInputApi() : nullptr;
}

} // namespace qv
