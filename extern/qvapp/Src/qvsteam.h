#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The Steam service (service slot 17): start-up, callback delivery, overlay, friends, remote
// play, achievements and statistics, tickets, cloud files and file-write batches. Every Steam
// call goes through the entry table WinMain hands to Init; without Steam every operation
// answers as an uninitialised service would (false, empty, 0 or "default").
// Main thread, except QueueCallback and QueueCallResult, which the callback pump thread calls.
namespace qv {

struct SQvSteamApiTable;
namespace Steam {
class CallbackBase;
}

enum SteamInitState : uint32_t
{
    kSteamInitOk = 0,
    kSteamInitNotRunning = 2,
    kSteamInitFailed = 3,
};

// Receives texts meant for the user (the overlay-disabled notice).
class ISteamCallbackSink
{
public:
    virtual ~ISteamCallbackSink() = default;
    virtual bool ShowMessage(const char16_t *pwszText) = 0;
};

// What Steam reports of one digital or analog action on one controller.
struct SSteamDigitalActionData
{
    bool state;
    bool active;
};
struct SSteamAnalogActionData
{
    int32_t mode;
    float x;
    float y;
    bool active;
};
// Orientation quaternion, acceleration and angular velocity as the device reports them.
struct SSteamMotionData
{
    float rotQuatX, rotQuatY, rotQuatZ, rotQuatW;
    float posAccelX, posAccelY, posAccelZ;
    float rotVelX, rotVelY, rotVelZ;
};

constexpr int kcSteamControllerMax = 16;
constexpr int kcSteamOriginMax = 8;
constexpr int kcbHapticorTriggerCommand = 120;

// The controller interface of Steam Input. Handles are 64-bit; 0 means none.
class ISteamControllerApi
{
public:
    virtual ~ISteamControllerApi() = default;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void RunFrame() = 0;
    // Fills up to kcSteamControllerMax handles; returns how many.
    virtual int GetConnectedControllers(uint64_t *pHandles) = 0;
    virtual uint64_t GetActionSetHandle(const char *pszName) = 0;
    virtual void ActivateActionSet(uint64_t controller, uint64_t actionSet) = 0;
    virtual uint64_t GetDigitalActionHandle(const char *pszName) = 0;
    virtual SSteamDigitalActionData GetDigitalActionData(uint64_t controller, uint64_t action) = 0;
    // Fills up to kcSteamOriginMax origins; returns how many.
    virtual int GetDigitalActionOrigins(uint64_t controller, uint64_t actionSet, uint64_t action,
                                        int32_t *pOrigins) = 0;
    virtual uint64_t GetAnalogActionHandle(const char *pszName) = 0;
    virtual SSteamAnalogActionData GetAnalogActionData(uint64_t controller, uint64_t action) = 0;
    virtual int GetAnalogActionOrigins(uint64_t controller, uint64_t actionSet, uint64_t action,
                                       int32_t *pOrigins) = 0;
    virtual void StopAnalogActionMomentum(uint64_t controller, uint64_t action) = 0;
    virtual void TriggerHapticPulse(uint64_t controller, int pad, uint16_t duration) = 0;
    virtual void TriggerVibration(uint64_t controller, uint16_t left, uint16_t right) = 0;
    virtual void SetLEDColor(uint64_t controller, uint8_t red, uint8_t green, uint8_t blue,
                             uint32_t flags) = 0;
    virtual int GetInputTypeForHandle(uint64_t controller) = 0;
    // Steam's binding panel for the controller (0: the one Steam chooses); false when not shown.
    virtual bool ShowBindingPanel(uint64_t controller) = 0;
};

// The newer input interface, for what the controller interface lacks.
class ISteamInputApi
{
public:
    virtual ~ISteamInputApi() = default;
    virtual SSteamMotionData GetMotionData(uint64_t controller) = 0;
    virtual bool GetDeviceBindingRevision(uint64_t controller, int *pMajor, int *pMinor) = 0;
    virtual void SetHapticorTriggerEffect(uint64_t controller, const uint8_t *pCommand) = 0;
};

using PfnPersonaName = std::function<void(const std::string &name)>;
// Ticket bytes (null on failure), their count and whether the request succeeded.
using PfnTicket = std::function<void(const uint8_t *pbTicket, uint32_t cbTicket, bool fOk)>;
using PfnCloudFileListener = std::function<void(const char *pszName, bool fDeleted)>;

// Overlay dialogs of ActivateOverlayToUser.
enum SteamOverlayDialogk : int
{
    kOverlaySteamId = 0,
    kOverlayChat = 1,
    kOverlayJoinTrade = 2,
    kOverlayStats = 3,
    kOverlayAchievements = 4,
    kOverlayFriendAdd = 5,
    kOverlayFriendRemove = 6,
    kOverlayFriendRequestAccept = 7,
    kOverlayFriendRequestIgnore = 8,
};

class IQvSteam
{
public:
    virtual ~IQvSteam() = default;

    virtual bool FIsInitialized() = 0;
    virtual void SetCallbackSink(ISteamCallbackSink *psink) = 0;
    virtual void ParseCommandLine(const char *pszCommandLine) = 0;
    // The table must outlive the service; it is kept whatever the outcome.
    virtual void Init(uint32_t appId, const SQvSteamApiTable *papi) = 0;
    virtual SteamInitState GetInitState() = 0;
    // Delivers the callbacks queued since the last frame, wakes the pump and runs the
    // statistics timers with dt (seconds).
    virtual void Update(float dt) = 0;
    virtual uint64_t GetSteamId64() = 0;
    virtual std::string GetPersonaName() = 0;
    virtual uint32_t GetAppId() = 0;
    virtual std::string GetGameLanguage() = 0;

    virtual void TriggerScreenshot() = 0;
    virtual std::vector<uint64_t> GetFriendIds(int flags) = 0;
    // Calls the completion with the name, now or when it arrives; only the latest completion
    // for one id is kept.
    virtual void RequestPersonaName(uint64_t steamId, PfnPersonaName pfnDone) = 0;
    virtual bool FIsOverlayActive() = 0;
    virtual bool ActivateOverlayToUser(int dialogk, const uint64_t &steamId, bool fShowMessage) = 0;
    virtual bool ActivateOverlayInviteConnectString(const char *pszConnect, bool fShowMessage) = 0;
    virtual bool ActivateOverlayInviteDialog(const uint64_t &lobbyId, bool fShowMessage) = 0;
    virtual bool ActivateOverlayToWebPage(const char *pszUrl, bool fShowMessage) = 0;
    virtual bool ActivateOverlayToStore(const uint32_t &appId, const uint32_t &storeFlag,
                                        bool fShowMessage) = 0;
    virtual bool ShowBindingPanel(uint64_t hController) = 0;
    virtual bool ShowBindingPanelForMainPlayer() = 0;
    virtual bool FIsBigPictureMode() = 0;
    virtual bool FIsSteamDeck() = 0;

    virtual bool SetAchievement(const char *pszName, bool fUnlock) = 0;
    virtual bool FIsAchievementUnlocked(const char *pszName) = 0;
    virtual bool FAwaitingStats() = 0;
    virtual void SetStatProgress(const char *pszStat, int value, int max) = 0;
    virtual bool ModifyStatInt(const char *pszStat, const std::function<int(int)> &pfnModify) = 0;
    virtual bool ModifyStatFloat(const char *pszStat, const std::function<float(float)> &pfnModify) = 0;
    virtual bool RequestStoreStats() = 0;
    virtual void RequestProgressIndication() = 0;
    virtual bool FIsAchievementUnlockedByIndex(int index) = 0;
    virtual void SetAchievementByIndex(int index) = 0;
    virtual void ResetAllStats() = 0;
    virtual bool CloudFileWrite(const char *pszName, const void *pvData, int cbData) = 0;

    // Pump thread: copy the payload into the queue for the next Update.
    virtual void QueueCallResult(Steam::CallbackBase *pcb, const void *pvPayload, bool fIoFailure,
                                 uint64_t hCall) = 0;
    virtual void QueueCallback(Steam::CallbackBase *pcb, const void *pvPayload) = 0;
    // Drops every queued delivery for the callback object.
    virtual void PurgeQueuedCallbacks(Steam::CallbackBase *pcb) = 0;
    // The table Init was given; null before Init. Other services (Steam Input, networking)
    // take their interfaces from it.
    virtual const SQvSteamApiTable *PApiTable() = 0;
    // The Steam Input interfaces of that table; null unless initialised.
    virtual ISteamControllerApi *PControllerApi() = 0;
    virtual ISteamInputApi *PInputApi() = 0;

    // -1 when not initialised.
    virtual int AddCloudFileListener(PfnCloudFileListener pfnListener) = 0;
    virtual void RemoveCloudFileListener(int id) = 0;
    virtual bool BeginFileWriteBatch() = 0;
    virtual bool EndFileWriteBatch() = 0;
    virtual bool RequestEncryptedAppTicket(PfnTicket pfnDone, const void *pvData, uint32_t cbData) = 0;
    // False (and the completion dropped) while a request is pending.
    virtual bool RequestSessionTicket(PfnTicket pfnDone) = 0;
    virtual void CancelSessionTicket() = 0;
};

IQvSteam *NewSteam();

// Through the service table; false (or null) without the Steam service.
bool FSteamInitialized();
bool FSteamBigPictureMode();
bool FSteamOverlayActive();
// Initialised, with an entry table.
bool FSteamRunning();
ISteamInputApi *PSteamInputApi();

} // namespace qv
