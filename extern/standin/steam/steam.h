#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Stand-in for the Steam client. The platform layer reaches it only through a table of entry
// points (accessors for the interfaces below and the start-up and callback functions), as it
// would reach the real client. By default no client runs: IsSteamRunning answers false and
// every accessor yields null, so the game's without-Steam path runs. A local client (one user,
// friends, statistics and achievements kept in a file, a cloud folder, overlay, Steam Deck and
// Big Picture knobs, Steam Input controllers) is installed by tests through InstallLocalClient,
// and by the program when the environment holds QUILLMARCH_STEAM=local.
// Threads: the entry points and interfaces may be called from the main thread and the callback
// pump thread; one lock guards the client's state. Callbacks run on the thread that calls
// RunCallbacks, outside that lock.
namespace steam {

// Base of every callback object: a flags byte (bit 0 set while registered, changed only by the
// client) and the callback id. The client calls one of the two Run operations.
class CCallbackBase
{
public:
    static constexpr uint8_t kfRegistered = 1;

    virtual void Run(void *pvParam, bool fIoFailure, uint64_t hCall) = 0;
    virtual void Run(void *pvParam) = 0;
    virtual int GetCallbackSizeBytes() = 0;

    uint8_t m_nCallbackFlags = 0;
    int m_iCallback = 0;

protected:
    ~CCallbackBase() = default;
};

// Callback ids and payloads the client produces.
constexpr int kidEncryptedAppTicketResponse = 154;
constexpr int kidGetTicketForWebApiResponse = 168;
constexpr int kidPersonaStateChange = 304;
constexpr int kidGameOverlayActivated = 331;
constexpr int kidGameRichPresenceJoinRequested = 337;
constexpr int kidGamepadTextInputDismissed = 714;
constexpr int kidAppResumingFromSuspend = 736;
constexpr int kidUserStatsReceived = 1101;
constexpr int kidUserStatsStored = 1102;
constexpr int kidRemoteStorageLocalFileChange = 1333;
constexpr int kidRemotePlaySessionConnected = 5701;
constexpr int kidRemotePlaySessionDisconnected = 5702;

constexpr int32_t kResultOk = 1;
constexpr int32_t kResultFail = 2;

struct GameOverlayActivated_t
{
    uint8_t m_bActive;
    uint8_t m_abPad[3];
    uint32_t m_nAppId;
};
static_assert(sizeof(GameOverlayActivated_t) == 8);

struct PersonaStateChange_t
{
    uint64_t m_ulSteamId;
    int32_t m_nChangeFlags; // bit 0: the name changed
};
static_assert(sizeof(PersonaStateChange_t) == 16);

struct UserStatsStored_t
{
    uint64_t m_nGameId;
    int32_t m_eResult;
};
static_assert(sizeof(UserStatsStored_t) == 16);

struct UserStatsReceived_t
{
    uint64_t m_nGameId;
    int32_t m_eResult;
    uint64_t m_steamIdUser;
};
static_assert(sizeof(UserStatsReceived_t) == 24);

struct RemotePlaySession_t
{
    uint32_t m_unSessionId;
};

struct EncryptedAppTicketResponse_t
{
    int32_t m_eResult;
};

constexpr int kcbWebApiTicketMax = 2560;
struct GetTicketForWebApiResponse_t
{
    uint32_t m_hAuthTicket;
    int32_t m_eResult;
    int32_t m_cubTicket;
    uint8_t m_rgubTicket[kcbWebApiTicketMax];
};
static_assert(sizeof(GetTicketForWebApiResponse_t) == 2572);

constexpr int kcchConnectMax = 256;
struct GameRichPresenceJoinRequested_t
{
    uint64_t m_steamIdFriend;
    char m_rgchConnect[kcchConnectMax];
};
static_assert(sizeof(GameRichPresenceJoinRequested_t) == 264);

struct GamepadTextInputDismissed_t
{
    bool m_bSubmitted;
    uint8_t m_abPad[3];
    uint32_t m_unSubmittedText; // bytes of the entered text
    uint32_t m_unAppID;
};
static_assert(sizeof(GamepadTextInputDismissed_t) == 12);

// The interfaces, with the operations the game calls.
class ISteamApps
{
public:
    virtual const char *GetCurrentGameLanguage() = 0;

protected:
    ~ISteamApps() = default;
};

class ISteamUser
{
public:
    virtual uint64_t GetSteamID() = 0;
    virtual uint32_t GetAuthTicketForWebApi(const char *pszIdentity) = 0;
    virtual void CancelAuthTicket(uint32_t hTicket) = 0;
    virtual uint64_t RequestEncryptedAppTicket(const void *pvData, int cbData) = 0;
    virtual bool GetEncryptedAppTicket(void *pvTicket, int cbMax, uint32_t *pcbTicket) = 0;

protected:
    ~ISteamUser() = default;
};

class ISteamFriends
{
public:
    virtual const char *GetPersonaName() = 0;
    virtual int GetFriendCount(int flags) = 0;
    virtual uint64_t GetFriendByIndex(int index, int flags) = 0;
    virtual bool HasFriend(uint64_t steamId, int flags) = 0;
    virtual bool RequestUserInformation(uint64_t steamId, bool fNameOnly) = 0;
    virtual const char *GetFriendPersonaName(uint64_t steamId) = 0;
    virtual void ActivateGameOverlayToUser(const char *pszDialog, uint64_t steamId) = 0;
    virtual void ActivateGameOverlayInviteDialogConnectString(const char *pszConnect) = 0;
    virtual void ActivateGameOverlayInviteDialog(uint64_t lobbyId) = 0;
    virtual void ActivateGameOverlayToWebPage(const char *pszUrl, int mode) = 0;
    virtual void ActivateGameOverlayToStore(uint32_t appId, int flag) = 0;

protected:
    ~ISteamFriends() = default;
};

class ISteamUtils
{
public:
    virtual bool IsSteamRunningOnSteamDeck() = 0;
    virtual bool IsOverlayEnabled() = 0;
    // The on-screen keyboard: input mode 1 hides the text (a password), line mode 1 allows
    // several lines. False when it cannot be shown.
    virtual bool ShowGamepadTextInput(int inputMode, int lineMode, const char *pszDescription, uint32_t cchMax,
                                      const char *pszExistingText) = 0;
    // Bytes of the text last submitted, without a terminator.
    virtual uint32_t GetEnteredGamepadTextLength() = 0;
    // Copies the text and its terminator; false when it does not fit or there is none.
    virtual bool GetEnteredGamepadTextInput(char *pchText, uint32_t cbText) = 0;

protected:
    ~ISteamUtils() = default;
};

class ISteamUserStats
{
public:
    virtual bool SetAchievement(const char *pszName) = 0;
    virtual bool ClearAchievement(const char *pszName) = 0;
    virtual bool GetAchievement(const char *pszName, bool *pfAchieved) = 0;
    virtual const char *GetAchievementName(uint32_t index) = 0;
    virtual bool ResetAllStats(bool fAchievementsToo) = 0;
    virtual bool GetStat(const char *pszName, int32_t *pValue) = 0;
    virtual bool GetStat(const char *pszName, float *pValue) = 0;
    virtual bool SetStat(const char *pszName, int32_t value) = 0;
    virtual bool SetStat(const char *pszName, float value) = 0;
    virtual bool StoreStats() = 0;
    virtual bool IndicateAchievementProgress(const char *pszName, uint32_t current, uint32_t max) = 0;
    virtual uint64_t RequestUserStats(uint64_t steamId) = 0;
    virtual bool RequestCurrentStats() = 0;

protected:
    ~ISteamUserStats() = default;
};

// Steam Input's two interfaces (entries 5 and 6) are the platform layer's ISteamControllerApi
// and ISteamInputApi; the local client implements them.

class ISteamRemoteStorage
{
public:
    virtual bool FileWrite(const char *pszName, const void *pvData, int cbData) = 0;
    virtual int GetLocalFileChangeCount() = 0;
    virtual const char *GetLocalFileChange(int index, int *pChangeType, int *pPathType) = 0;
    virtual bool BeginFileWriteBatch() = 0;
    virtual bool EndFileWriteBatch() = 0;

protected:
    ~ISteamRemoteStorage() = default;
};

class ISteamRemotePlay
{
public:
    virtual uint32_t GetSessionCount() = 0;
    virtual uint32_t GetSessionID(int index) = 0;
    virtual const char *GetSessionClientName(uint32_t sessionId) = 0;
    virtual bool BGetSessionClientResolution(uint32_t sessionId, int *pWidth, int *pHeight) = 0;

protected:
    ~ISteamRemotePlay() = default;
};

class ISteamScreenshots
{
public:
    virtual void TriggerScreenshot() = 0;

protected:
    ~ISteamScreenshots() = default;
};

// Entry points, by the index the platform layer's table gives them.
using PfnAccessor = void *(*)();
using PfnBool = bool (*)();
using PfnVoid = void (*)();
using PfnRegisterCallback = void (*)(CCallbackBase *pcb, int idCallback);
using PfnUnregisterCallback = void (*)(CCallbackBase *pcb);
using PfnCallResult = void (*)(CCallbackBase *pcb, uint64_t hCall);
constexpr int kcEntry = 22;
// Writes every entry the client offers into apfn (kcEntry slots); index 12 and 15 stay null.
void FillEntries(void (**apfn)());

// Knobs and starting state of a local client.
struct SLocalClientConfig
{
    uint64_t steamId = 76561197960265729ull;
    std::string personaName = "Player";
    std::string language = "english";
    std::map<uint64_t, std::string> friends;   // Steam id -> persona name
    std::vector<std::string> achievementNames; // by index
    std::string folder;                        // stats file and cloud folder; empty: per-user data
    bool fSteamDeck = false;
    bool fBigPicture = false; // sets SteamTenfoot=1 in the environment while installed
    bool fOverlayEnabled = true;
    bool fInitFails = false;                    // SteamAPI_Init answers false
    bool fStoreFails = false;                   // StoreStats is answered with a failure and writes nothing
    bool fAppTicketFails = false;               // encrypted application tickets are refused
    std::vector<std::string> remotePlayClients; // one session per client name
    int cController = 0;                        // Steam Input controllers connected, handles 1..n
    int inputType = 0;                          // what GetInputTypeForHandle reports for each
};

// What the game asked of the overlay and the binding panel, newest last.
struct SOverlayCall
{
    std::string kind; // "user", "connect", "lobby", "web", "store", "binding"
    std::string text;
    uint64_t value = 0;
};

// Installs a local client, replacing any; RemoveLocalClient makes Steam absent again.
void InstallLocalClient(const SLocalClientConfig &config);
void RemoveLocalClient();
bool FLocalClientInstalled();
// Installs a local client with default knobs when QUILLMARCH_STEAM is "local".
void InstallFromEnvironment();

// Test and harness seam of the local client. All of these do nothing without a client.
// Queues a callback for every object registered with the id; delivered by the next run.
void PostCallback(int idCallback, const void *pvPayload, int cbPayload);
// Records a cloud change (type 1 updated, 2 deleted) and queues its notification.
void PostCloudChange(const char *pszName, int changeType);
// The file the client keeps statistics and achievements in ("name=value" lines).
std::string StatsFilePath();
std::string CloudFolder();
std::vector<SOverlayCall> OverlayCalls();
int CancelledTicketCount();
int StoreCount();
int BeginBatchCount();
int EndBatchCount();
bool FInitialized();
// The action set last activated on the controller; 0 for none.
uint64_t ActiveActionSet(uint64_t hController);
void SetOverlayEnabled(bool fEnabled);

// What the game last asked of the on-screen keyboard.
struct SGamepadTextRequest
{
    int cShown = 0;
    int inputMode = 0;
    int lineMode = 0;
    std::string description;
    uint32_t cchMax = 0;
    std::string existingText;
};
SGamepadTextRequest GamepadTextRequest();
// The player closes the on-screen keyboard, submitting the bytes or not; with fReadFails the
// text cannot be read back. Queues callback 714.
void DismissGamepadText(const std::string &strText, bool fSubmitted, bool fReadFails = false);
void SetStoreFails(bool fFails);
void SetAppTicketFails(bool fFails);
// Encrypted application tickets asked for so far.
int AppTicketRequestCount();

} // namespace steam
