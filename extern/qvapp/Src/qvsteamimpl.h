#pragma once

#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvsteamcallback.h"
#include "ne/core/platform_thread.h"

#include <condition_variable>
#include <map>
#include <mutex>

// The Steam service's object, shared by its three source files (start-up and delivery,
// overlay and friends, statistics and tickets). Private to the platform layer and its tests.
namespace qv {

constexpr char kszSteamChannel[] = "Steam";
constexpr float kSteamStoreDelay = 1.0f;             // seconds
constexpr float kSteamProgressDelay = 4.0f;          // seconds
constexpr float kSteamStoreRetryDelay = 330.0f;      // seconds, after a failed store
constexpr int64_t kAppTicketReuseTicks = 1200000000; // 120 s in 100-nanosecond ticks
constexpr uint64_t kcbSteamPumpStack = 0x20000;      // 128 KiB: the client's callback runs are shallow

// 100-nanosecond ticks of the system clock; replaceable so tests can move time.
using PfnTicks100ns = int64_t (*)();

struct SteamQueuedCallback
{
    Steam::CallbackBase *pcb = nullptr; // null once purged during a dispatch
    void *pvPayload = nullptr;          // qv::Alloc block of the callback's payload size
    bool fCallResult = false;
    bool fIoFailure = false;
    uint64_t hCall = 0;
};

struct SteamPendingProgress
{
    uint32_t current = 0;
    uint32_t max = 0;
};

class QvSteamImpl final : public IQvSteam
{
public:
    QvSteamImpl();
    ~QvSteamImpl() override;

    bool FIsInitialized() override { return m_fInitialized; }
    void SetCallbackSink(ISteamCallbackSink *psink) override { m_psink = psink; }
    void ParseCommandLine(const char *pszCommandLine) override;
    void Init(uint32_t appId, const SQvSteamApiTable *papi) override;
    SteamInitState GetInitState() override { return m_initState; }
    void Update(float dt) override;
    uint64_t GetSteamId64() override { return m_steamId; }
    std::string GetPersonaName() override { return m_personaName; }
    uint32_t GetAppId() override { return m_appId; }
    std::string GetGameLanguage() override;

    void TriggerScreenshot() override;
    std::vector<uint64_t> GetFriendIds(int flags) override;
    void RequestPersonaName(uint64_t steamId, PfnPersonaName pfnDone) override;
    bool FIsOverlayActive() override { return m_fOverlayActive; }
    bool ActivateOverlayToUser(int dialogk, const uint64_t &steamId, bool fShowMessage) override;
    bool ActivateOverlayInviteConnectString(const char *pszConnect, bool fShowMessage) override;
    bool ActivateOverlayInviteDialog(const uint64_t &lobbyId, bool fShowMessage) override;
    bool ActivateOverlayToWebPage(const char *pszUrl, bool fShowMessage) override;
    bool ActivateOverlayToStore(const uint32_t &appId, const uint32_t &storeFlag, bool fShowMessage) override;
    bool ShowBindingPanel(uint64_t hController) override;
    bool ShowBindingPanelForMainPlayer() override;
    bool FIsBigPictureMode() override { return m_fBigPicture; }
    bool FIsSteamDeck() override { return m_fSteamDeck; }

    bool SetAchievement(const char *pszName, bool fUnlock) override;
    bool FIsAchievementUnlocked(const char *pszName) override;
    bool FAwaitingStats() override { return !m_fStatsReceived; }
    void SetStatProgress(const char *pszStat, int value, int max) override;
    bool ModifyStatInt(const char *pszStat, const std::function<int(int)> &pfnModify) override;
    bool ModifyStatFloat(const char *pszStat, const std::function<float(float)> &pfnModify) override;
    bool RequestStoreStats() override;
    void RequestProgressIndication() override;
    bool FIsAchievementUnlockedByIndex(int index) override;
    void SetAchievementByIndex(int index) override;
    void ResetAllStats() override;
    bool CloudFileWrite(const char *pszName, const void *pvData, int cbData) override;

    void QueueCallResult(Steam::CallbackBase *pcb, const void *pvPayload, bool fIoFailure,
                         uint64_t hCall) override;
    void QueueCallback(Steam::CallbackBase *pcb, const void *pvPayload) override;
    void PurgeQueuedCallbacks(Steam::CallbackBase *pcb) override;
    const SQvSteamApiTable *PApiTable() override { return m_papi; }
    ISteamControllerApi *PControllerApi() override;
    ISteamInputApi *PInputApi() override;

    int AddCloudFileListener(PfnCloudFileListener pfnListener) override;
    void RemoveCloudFileListener(int id) override;
    bool BeginFileWriteBatch() override;
    bool EndFileWriteBatch() override;
    bool RequestEncryptedAppTicket(PfnTicket pfnDone, const void *pvData, uint32_t cbData) override;
    bool RequestSessionTicket(PfnTicket pfnDone) override;
    void CancelSessionTicket() override;

    // Handlers, on the main thread through Update.
    void OnOverlayActivated(const steam::GameOverlayActivated_t &payload);
    void OnPersonaStateChange(const steam::PersonaStateChange_t &payload);
    void OnCloudFileChange(const uint8_t &payload);
    void OnAppResuming(const uint8_t &payload);
    void OnRemotePlayConnected(const steam::RemotePlaySession_t &payload);
    void OnRemotePlayDisconnected(const steam::RemotePlaySession_t &payload);
    void OnStatsStored(const steam::UserStatsStored_t &payload);
    void OnWebApiTicket(const steam::GetTicketForWebApiResponse_t &payload);
    void UpdateStatsTimers(float dt);
    bool ShowOverlayDisabledMessage();

    void SetTimeSource(PfnTicks100ns pfn) { m_pfnTicks = pfn; }

private:
    template <class I> I *P(QvSteamApiEntry entry) const { return PSteamInterface<I>(m_papi, entry); }
    // Initialised, the interface present and the overlay enabled (else the disabled message).
    steam::ISteamFriends *POverlayFriends(bool fShowMessage);
    void LogRemotePlaySession(uint32_t sessionId);
    void RequestUserStats();
    static int PumpMain(void *pvSteam);
    void PumpLoop();
    void Enqueue(Steam::CallbackBase *pcb, const void *pvPayload, bool fCallResult, bool fIoFailure,
                 uint64_t hCall);

    // Manual callbacks, owned by this object.
    Steam::Callback<QvSteamImpl, steam::GameOverlayActivated_t> m_cbOverlay{this};
    Steam::Callback<QvSteamImpl, steam::PersonaStateChange_t> m_cbPersona{this};
    Steam::Callback<QvSteamImpl, uint8_t> m_cbCloudChange{this};
    Steam::Callback<QvSteamImpl, uint8_t> m_cbResuming{this};
    Steam::Callback<QvSteamImpl, steam::RemotePlaySession_t> m_cbRemoteConnected{this};
    Steam::Callback<QvSteamImpl, steam::RemotePlaySession_t> m_cbRemoteDisconnected{this};
    Steam::Callback<QvSteamImpl, steam::UserStatsStored_t> m_cbStatsStored{this};

    uint32_t m_appId = 0;
    ISteamCallbackSink *m_psink = nullptr; // not owned
    SteamInitState m_initState = kSteamInitOk;
    bool m_fInitialized = false;
    bool m_fOverlayActive = false;
    bool m_fBigPicture = false;
    bool m_fSteamDeck = false;
    bool m_fOverlayAllowed = true;
    // Every caller waiting for a name is answered, the later ones too.
    std::map<uint64_t, std::vector<PfnPersonaName>> m_pendingPersonaNames;
    uint64_t m_steamId = 0;
    std::string m_personaName;
    std::map<int, PfnCloudFileListener> m_cloudFileListeners;
    int m_nextCloudListenerId = 0;
    int32_t m_writeBatchDepth = 0; // guarded by the save service's lock, its only caller
    bool m_fStatsReceived = false;
    Steam::CallResult<steam::UserStatsReceived_t> m_statsReceivedResult{this};
    Steam::CallResult<steam::EncryptedAppTicketResponse_t> m_appTicketResult{this};
    std::vector<PfnTicket> m_appTicketWaiters; // every caller of the pending request
    int64_t m_lastAppTicketRequest = 0;        // 100-nanosecond ticks
    std::vector<uint8_t> m_cachedAppTicket;
    Steam::Callback<QvSteamImpl, steam::GetTicketForWebApiResponse_t> m_cbWebApiTicket{this};
    PfnTicket m_pfnWebApiTicketDone;
    uint32_t m_webApiTicketHandle = 0;

    std::mutex m_queueLock; // guards m_queue
    std::vector<SteamQueuedCallback> m_queue;
    std::vector<SteamQueuedCallback> m_dispatching; // main thread, while Update dispatches

    std::mutex m_wakeLock; // guards m_fWake and m_fRunning
    std::condition_variable m_wake;
    bool m_fWake = false;
    bool m_fRunning = true;
    ksd::Platform::Thread m_pump;

    float m_clock = 0; // seconds of Update time
    // A request made before the first frame (clock 0) still arms its timer.
    float m_storeArmedAt = 0;
    float m_progressArmedAt = 0;
    bool m_fStoreArmed = false;
    bool m_fProgressArmed = false;
    float m_storeDelay = kSteamStoreDelay;
    float m_progressDelay = kSteamProgressDelay;
    std::map<std::string, SteamPendingProgress> m_pendingProgress;

    const SQvSteamApiTable *m_papi = nullptr;
    PfnTicks100ns m_pfnTicks;
};

} // namespace qv
