#include "extern/standin/steam/steam.h"

#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvsteam.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace steam {
namespace {

constexpr char kszEnvSteam[] = "QUILLMARCH_STEAM";
constexpr char kszEnvTenfoot[] = "SteamTenfoot";
constexpr char kszStatsFile[] = "stats.txt";
constexpr char kszCloudFolder[] = "cloud";
constexpr int kFriendFlagImmediate = 0x4;

struct SQueued
{
    bool fCallResult = false;
    int id = 0;
    uint64_t hCall = 0;
    std::vector<uint8_t> payload;
};

struct SCloudChange
{
    std::string name;
    int changeType = 0;
};

// The local client's whole state; s_lock guards it.
struct SClient
{
    SLocalClientConfig config;
    bool fInitialized = false;
    std::map<std::string, int32_t> statsInt;
    std::map<std::string, float> statsFloat;
    std::set<std::string> achieved;
    std::set<uint64_t> namesRequested;
    std::vector<SCloudChange> cloudChanges; // since the last notification was delivered
    bool fCloudChangesDelivered = false;
    std::vector<SOverlayCall> overlayCalls;
    std::map<std::string, uint64_t> actionSets;
    std::map<uint64_t, uint64_t> activeActionSet;
    std::vector<uint8_t> appTicketData;
    uint32_t nextTicket = 0;
    uint64_t nextCall = 0;
    int cCancelledTicket = 0;
    int cAppTicketRequest = 0;
    int cStore = 0;
    int cBeginBatch = 0;
    int cEndBatch = 0;
    int batchDepth = 0;
    SGamepadTextRequest gamepadText;
    std::string enteredText;
    bool fEnteredTextUnreadable = false;
};

std::mutex s_lock;
std::unique_ptr<SClient> s_pclient;
// Registrations and the delivery queue; s_lock guards them too.
std::map<int, std::vector<CCallbackBase *>> s_registered;
std::map<uint64_t, CCallbackBase *> s_callResults;
std::vector<SQueued> s_queue;
// Held while a run delivers, so an object cannot be unregistered between being found and
// being run; recursive because a handler may unregister on the delivering thread.
std::recursive_mutex s_deliveryLock;

std::string FolderOf(const SLocalClientConfig &config)
{
    if (!config.folder.empty())
        return config.folder;
    const std::string root = qv::UserRoot(qv::UserRootk::Data);
    return root.empty() ? root : root + "/steam/" + std::to_string(config.steamId);
}

template <class T> void QueueLocked(int id, const T &payload, bool fCallResult = false, uint64_t hCall = 0)
{
    SQueued queued;
    queued.fCallResult = fCallResult;
    queued.id = id;
    queued.hCall = hCall;
    const uint8_t *pb = reinterpret_cast<const uint8_t *>(&payload);
    queued.payload.assign(pb, pb + sizeof(T));
    s_queue.push_back(std::move(queued));
}

void LoadStatsLocked(SClient *pclient)
{
    std::ifstream in(FolderOf(pclient->config) + "/" + kszStatsFile);
    std::string line;
    while (std::getline(in, line)) {
        const size_t ichColon = line.find(':');
        const size_t ichEquals = line.rfind('=');
        if (ichColon == std::string::npos || ichEquals == std::string::npos || ichEquals < ichColon)
            continue;
        const std::string kind = line.substr(0, ichColon);
        const std::string name = line.substr(ichColon + 1, ichEquals - ichColon - 1);
        const std::string value = line.substr(ichEquals + 1);
        if (kind == "stat")
            pclient->statsInt[name] = int32_t(std::strtol(value.c_str(), nullptr, 10));
        else if (kind == "statf")
            pclient->statsFloat[name] = std::strtof(value.c_str(), nullptr);
        else if (kind == "ach" && value == "1")
            pclient->achieved.insert(name);
    }
}

// Written whole through a temporary file and a rename, so a crash keeps the older file.
bool FWriteStatsLocked(const SClient &client)
{
    const std::string folder = FolderOf(client.config);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ostringstream text;
    for (const auto &[name, value] : client.statsInt)
        text << "stat:" << name << "=" << value << "\n";
    for (const auto &[name, value] : client.statsFloat)
        text << "statf:" << name << "=" << value << "\n";
    for (const std::string &name : client.achieved)
        text << "ach:" << name << "=1\n";
    const std::string path = folder + "/" + kszStatsFile;
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text.str();
        if (!out.flush())
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool FIsRunning();

bool FCloudNameOk(const char *pszName)
{
    return pszName && *pszName && !std::strchr(pszName, '/') && !std::strchr(pszName, '\\') &&
           std::strcmp(pszName, ".") != 0 && std::strcmp(pszName, "..") != 0;
}

class CApps final : public ISteamApps
{
public:
    const char *GetCurrentGameLanguage() override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        m_language = s_pclient ? s_pclient->config.language : "";
        return m_language.c_str();
    }
    std::string m_language;
};

class CUser final : public ISteamUser
{
public:
    uint64_t GetSteamID() override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        return s_pclient ? s_pclient->config.steamId : 0;
    }
    uint32_t GetAuthTicketForWebApi(const char *) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient)
            return 0;
        GetTicketForWebApiResponse_t response = {};
        response.m_hAuthTicket = ++s_pclient->nextTicket;
        response.m_eResult = kResultOk;
        const uint64_t steamId = s_pclient->config.steamId;
        response.m_cubTicket = int32_t(sizeof(steamId) + sizeof(uint32_t));
        std::memcpy(response.m_rgubTicket, &steamId, sizeof(steamId));
        std::memcpy(response.m_rgubTicket + sizeof(steamId), &response.m_hAuthTicket, sizeof(uint32_t));
        QueueLocked(kidGetTicketForWebApiResponse, response);
        return response.m_hAuthTicket;
    }
    void CancelAuthTicket(uint32_t) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (s_pclient)
            ++s_pclient->cCancelledTicket;
    }
    uint64_t RequestEncryptedAppTicket(const void *pvData, int cbData) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient)
            return 0;
        const uint8_t *pb = static_cast<const uint8_t *>(pvData);
        ++s_pclient->cAppTicketRequest;
        const uint64_t hCall = ++s_pclient->nextCall;
        if (s_pclient->config.fAppTicketFails) {
            // A refused request leaves the last ticket the client made as it was.
            QueueLocked(kidEncryptedAppTicketResponse, EncryptedAppTicketResponse_t{kResultFail}, true,
                        hCall);
            return hCall;
        }
        s_pclient->appTicketData.assign(pb, pb + (pb && cbData > 0 ? cbData : 0));
        QueueLocked(kidEncryptedAppTicketResponse, EncryptedAppTicketResponse_t{kResultOk}, true, hCall);
        return hCall;
    }
    bool GetEncryptedAppTicket(void *pvTicket, int cbMax, uint32_t *pcbTicket) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient)
            return false;
        std::string ticket = "ticket:" + std::to_string(s_pclient->config.steamId) + ":";
        ticket.append(s_pclient->appTicketData.begin(), s_pclient->appTicketData.end());
        if (int(ticket.size()) > cbMax)
            return false;
        std::memcpy(pvTicket, ticket.data(), ticket.size());
        *pcbTicket = uint32_t(ticket.size());
        return true;
    }
};

class CFriends final : public ISteamFriends
{
public:
    const char *GetPersonaName() override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        m_persona = s_pclient ? s_pclient->config.personaName : "";
        return m_persona.c_str();
    }
    int GetFriendCount(int) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        return s_pclient ? int(s_pclient->config.friends.size()) : 0;
    }
    uint64_t GetFriendByIndex(int index, int) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || index < 0 || index >= int(s_pclient->config.friends.size()))
            return 0;
        auto it = s_pclient->config.friends.begin();
        std::advance(it, index);
        return it->first;
    }
    bool HasFriend(uint64_t steamId, int flags) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        return s_pclient && (flags & kFriendFlagImmediate) && s_pclient->config.friends.count(steamId);
    }
    bool RequestUserInformation(uint64_t steamId, bool) override
    {
        // Anyone who is not a friend has a name that arrives later.
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || s_pclient->config.friends.count(steamId))
            return false;
        s_pclient->namesRequested.insert(steamId);
        QueueLocked(kidPersonaStateChange, PersonaStateChange_t{steamId, 1});
        return true;
    }
    const char *GetFriendPersonaName(uint64_t steamId) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        m_name.clear();
        if (s_pclient) {
            auto it = s_pclient->config.friends.find(steamId);
            if (it != s_pclient->config.friends.end())
                m_name = it->second;
            else if (s_pclient->namesRequested.count(steamId))
                m_name = "User " + std::to_string(steamId);
        }
        return m_name.c_str();
    }
    void ActivateGameOverlayToUser(const char *pszDialog, uint64_t steamId) override
    {
        Record("user", pszDialog ? pszDialog : "(null)", steamId);
    }
    void ActivateGameOverlayInviteDialogConnectString(const char *pszConnect) override
    {
        Record("connect", pszConnect, 0);
    }
    void ActivateGameOverlayInviteDialog(uint64_t lobbyId) override { Record("lobby", "", lobbyId); }
    void ActivateGameOverlayToWebPage(const char *pszUrl, int mode) override
    {
        Record("web", pszUrl, uint64_t(mode));
    }
    void ActivateGameOverlayToStore(uint32_t appId, int flag) override
    {
        Record("store", std::to_string(flag), appId);
    }

    static void Record(const char *pszKind, const std::string &text, uint64_t value)
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (s_pclient)
            s_pclient->overlayCalls.push_back({pszKind, text, value});
    }

    std::string m_persona;
    std::string m_name;
};

class CUtils final : public ISteamUtils
{
public:
    bool IsSteamRunningOnSteamDeck() override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        return s_pclient && s_pclient->config.fSteamDeck;
    }
    bool IsOverlayEnabled() override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        return s_pclient && s_pclient->config.fOverlayEnabled;
    }
    bool ShowGamepadTextInput(int inputMode, int lineMode, const char *pszDescription, uint32_t cchMax,
                              const char *pszExistingText) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient)
            return false;
        SGamepadTextRequest &request = s_pclient->gamepadText;
        ++request.cShown;
        request.inputMode = inputMode;
        request.lineMode = lineMode;
        request.description = pszDescription ? pszDescription : "";
        request.cchMax = cchMax;
        request.existingText = pszExistingText ? pszExistingText : "";
        return true;
    }
    uint32_t GetEnteredGamepadTextLength() override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        return s_pclient ? uint32_t(s_pclient->enteredText.size()) : 0;
    }
    bool GetEnteredGamepadTextInput(char *pchText, uint32_t cbText) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || !pchText || s_pclient->fEnteredTextUnreadable || cbText <= s_pclient->enteredText.size())
            return false;
        std::memcpy(pchText, s_pclient->enteredText.c_str(), s_pclient->enteredText.size() + 1);
        return true;
    }
};

class CUserStats final : public ISteamUserStats
{
public:
    bool SetAchievement(const char *pszName) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || !pszName || !*pszName)
            return false;
        s_pclient->achieved.insert(pszName);
        return true;
    }
    bool ClearAchievement(const char *pszName) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        return s_pclient && pszName && s_pclient->achieved.erase(pszName) > 0;
    }
    bool GetAchievement(const char *pszName, bool *pfAchieved) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || !pszName)
            return false;
        *pfAchieved = s_pclient->achieved.count(pszName) > 0;
        return true;
    }
    const char *GetAchievementName(uint32_t index) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || index >= s_pclient->config.achievementNames.size())
            return nullptr;
        return s_pclient->config.achievementNames[index].c_str();
    }
    bool ResetAllStats(bool fAchievementsToo) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient)
            return false;
        s_pclient->statsInt.clear();
        s_pclient->statsFloat.clear();
        if (fAchievementsToo)
            s_pclient->achieved.clear();
        return true;
    }
    bool GetStat(const char *pszName, int32_t *pValue) override
    {
        return FGet(s_pclient ? &s_pclient->statsInt : nullptr, pszName, pValue);
    }
    bool GetStat(const char *pszName, float *pValue) override
    {
        return FGet(s_pclient ? &s_pclient->statsFloat : nullptr, pszName, pValue);
    }
    bool SetStat(const char *pszName, int32_t value) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || !pszName)
            return false;
        s_pclient->statsInt[pszName] = value;
        return true;
    }
    bool SetStat(const char *pszName, float value) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || !pszName)
            return false;
        s_pclient->statsFloat[pszName] = value;
        return true;
    }
    bool StoreStats() override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient)
            return false;
        ++s_pclient->cStore;
        const bool fStored = !s_pclient->config.fStoreFails && FWriteStatsLocked(*s_pclient);
        QueueLocked(kidUserStatsStored, UserStatsStored_t{0, fStored ? kResultOk : kResultFail});
        return true;
    }
    bool IndicateAchievementProgress(const char *pszName, uint32_t, uint32_t) override
    {
        return pszName && *pszName;
    }
    uint64_t RequestUserStats(uint64_t steamId) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient)
            return 0;
        const uint64_t hCall = ++s_pclient->nextCall;
        QueueLocked(kidUserStatsReceived, UserStatsReceived_t{0, kResultOk, steamId}, true, hCall);
        return hCall;
    }
    bool RequestCurrentStats() override { return s_pclient != nullptr; }

private:
    template <class T> static bool FGet(const std::map<std::string, T> *pmap, const char *pszName, T *pValue)
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!pmap || !pszName)
            return false;
        auto it = pmap->find(pszName);
        *pValue = it == pmap->end() ? T(0) : it->second;
        return true;
    }
};

// Steam Input: connected controllers, named action sets and actions with their handles (one
// counter for both kinds), the set active on each controller. Actions read as idle.
class CController final : public qv::ISteamControllerApi
{
public:
    bool Init() override { return FIsRunning(); }
    bool Shutdown() override { return true; }
    void RunFrame() override {}
    int GetConnectedControllers(uint64_t *pHandles) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        const int c = s_pclient ? std::clamp(s_pclient->config.cController, 0, qv::kcSteamControllerMax) : 0;
        for (int i = 0; i < c; ++i)
            pHandles[i] = uint64_t(i + 1);
        return c;
    }
    uint64_t GetActionSetHandle(const char *pszName) override { return Handle(pszName); }
    void ActivateActionSet(uint64_t controller, uint64_t actionSet) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (s_pclient)
            s_pclient->activeActionSet[controller] = actionSet;
    }
    uint64_t GetDigitalActionHandle(const char *pszName) override { return Handle(pszName); }
    qv::SSteamDigitalActionData GetDigitalActionData(uint64_t, uint64_t) override { return {false, false}; }
    int GetDigitalActionOrigins(uint64_t, uint64_t, uint64_t, int32_t *) override { return 0; }
    uint64_t GetAnalogActionHandle(const char *pszName) override { return Handle(pszName); }
    qv::SSteamAnalogActionData GetAnalogActionData(uint64_t, uint64_t) override
    {
        return {0, 0.0f, 0.0f, false};
    }
    int GetAnalogActionOrigins(uint64_t, uint64_t, uint64_t, int32_t *) override { return 0; }
    void StopAnalogActionMomentum(uint64_t, uint64_t) override {}
    void TriggerHapticPulse(uint64_t, int, uint16_t) override {}
    void TriggerVibration(uint64_t, uint16_t, uint16_t) override {}
    void SetLEDColor(uint64_t, uint8_t, uint8_t, uint8_t, uint32_t) override {}
    int GetInputTypeForHandle(uint64_t controller) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        const bool fKnown =
            s_pclient && controller >= 1 && controller <= uint64_t(s_pclient->config.cController);
        return fKnown ? s_pclient->config.inputType : 0;
    }
    bool ShowBindingPanel(uint64_t controller) override
    {
        CFriends::Record("binding", "", controller);
        return true;
    }

private:
    // 0 for an empty name; the same name keeps its handle.
    static uint64_t Handle(const char *pszName)
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || !pszName || !*pszName)
            return 0;
        auto [it, fNew] = s_pclient->actionSets.emplace(pszName, s_pclient->actionSets.size() + 1);
        return it->second;
    }
};

class CInput final : public qv::ISteamInputApi
{
public:
    qv::SSteamMotionData GetMotionData(uint64_t) override
    {
        qv::SSteamMotionData motion = {};
        motion.rotQuatW = 1.0f; // at rest, facing forward
        return motion;
    }
    bool GetDeviceBindingRevision(uint64_t, int *pMajor, int *pMinor) override
    {
        *pMajor = 1;
        *pMinor = 0;
        return FIsRunning();
    }
    void SetHapticorTriggerEffect(uint64_t, const uint8_t *) override {}
};

class CRemoteStorage final : public ISteamRemoteStorage
{
public:
    bool FileWrite(const char *pszName, const void *pvData, int cbData) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || !FCloudNameOk(pszName) || !pvData || cbData < 0)
            return false;
        const std::string folder = FolderOf(s_pclient->config) + "/" + kszCloudFolder;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::ofstream out(folder + "/" + pszName, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char *>(pvData), cbData);
        return bool(out.flush());
    }
    int GetLocalFileChangeCount() override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        return s_pclient ? int(s_pclient->cloudChanges.size()) : 0;
    }
    const char *GetLocalFileChange(int index, int *pChangeType, int *pPathType) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        *pChangeType = 0;
        *pPathType = 0;
        if (!s_pclient || index < 0 || index >= int(s_pclient->cloudChanges.size()))
            return nullptr;
        const SCloudChange &change = s_pclient->cloudChanges[size_t(index)];
        *pChangeType = change.changeType;
        return change.name.empty() ? nullptr : change.name.c_str();
    }
    bool BeginFileWriteBatch() override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || s_pclient->batchDepth > 0)
            return false;
        ++s_pclient->cBeginBatch;
        s_pclient->batchDepth = 1;
        return true;
    }
    bool EndFileWriteBatch() override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || s_pclient->batchDepth == 0)
            return false;
        ++s_pclient->cEndBatch;
        s_pclient->batchDepth = 0;
        return true;
    }
};

class CRemotePlay final : public ISteamRemotePlay
{
public:
    uint32_t GetSessionCount() override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        return s_pclient ? uint32_t(s_pclient->config.remotePlayClients.size()) : 0;
    }
    uint32_t GetSessionID(int index) override { return uint32_t(index + 1); }
    const char *GetSessionClientName(uint32_t sessionId) override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_pclient || sessionId == 0 || sessionId > s_pclient->config.remotePlayClients.size())
            return nullptr;
        return s_pclient->config.remotePlayClients[sessionId - 1].c_str();
    }
    bool BGetSessionClientResolution(uint32_t, int *, int *) override { return false; }
};

class CScreenshots final : public ISteamScreenshots
{
public:
    void TriggerScreenshot() override { CFriends::Record("screenshot", "", 0); }
};

CApps s_apps;
CUser s_user;
CFriends s_friends;
CUtils s_utils;
CUserStats s_userStats;
CController s_controller;
CInput s_input;
CRemoteStorage s_remoteStorage;
CRemotePlay s_remotePlay;
CScreenshots s_screenshots;

bool FReady()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_pclient && s_pclient->fInitialized;
}

template <class I, I *P> void *PvAccessor()
{
    return FReady() ? static_cast<void *>(P) : nullptr;
}

bool FInit()
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_pclient || s_pclient->config.fInitFails)
        return false;
    s_pclient->fInitialized = true;
    return true;
}

void Shutdown()
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_pclient)
        s_pclient->fInitialized = false;
}

bool FIsRunning()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_pclient != nullptr;
}

void RunCallbacks()
{
    std::lock_guard<std::recursive_mutex> delivery(s_deliveryLock);
    std::vector<SQueued> queue;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        queue.swap(s_queue);
    }
    for (SQueued &queued : queue) {
        std::vector<CCallbackBase *> targets;
        {
            std::lock_guard<std::mutex> guard(s_lock);
            if (queued.fCallResult) {
                auto it = s_callResults.find(queued.hCall);
                if (it != s_callResults.end()) {
                    targets.push_back(it->second);
                    it->second->m_nCallbackFlags &= uint8_t(~CCallbackBase::kfRegistered);
                    s_callResults.erase(it);
                }
            } else if (auto it = s_registered.find(queued.id); it != s_registered.end()) {
                targets = it->second;
            }
            if (queued.id == kidRemoteStorageLocalFileChange && s_pclient)
                s_pclient->fCloudChangesDelivered = true;
        }
        for (CCallbackBase *pcb : targets) {
            if (queued.fCallResult)
                pcb->Run(queued.payload.data(), false, queued.hCall);
            else
                pcb->Run(queued.payload.data());
        }
    }
}

void RegisterCallback(CCallbackBase *pcb, int idCallback)
{
    std::lock_guard<std::recursive_mutex> delivery(s_deliveryLock);
    std::lock_guard<std::mutex> guard(s_lock);
    pcb->m_iCallback = idCallback;
    pcb->m_nCallbackFlags |= CCallbackBase::kfRegistered;
    s_registered[idCallback].push_back(pcb);
}

void UnregisterCallback(CCallbackBase *pcb)
{
    std::lock_guard<std::recursive_mutex> delivery(s_deliveryLock);
    std::lock_guard<std::mutex> guard(s_lock);
    pcb->m_nCallbackFlags &= uint8_t(~CCallbackBase::kfRegistered);
    for (auto &[id, list] : s_registered)
        std::erase(list, pcb);
}

void RegisterCallResult(CCallbackBase *pcb, uint64_t hCall)
{
    std::lock_guard<std::recursive_mutex> delivery(s_deliveryLock);
    std::lock_guard<std::mutex> guard(s_lock);
    pcb->m_nCallbackFlags |= CCallbackBase::kfRegistered;
    s_callResults[hCall] = pcb;
}

void UnregisterCallResult(CCallbackBase *pcb, uint64_t hCall)
{
    std::lock_guard<std::recursive_mutex> delivery(s_deliveryLock);
    std::lock_guard<std::mutex> guard(s_lock);
    auto it = s_callResults.find(hCall);
    if (it != s_callResults.end() && it->second == pcb)
        s_callResults.erase(it);
    pcb->m_nCallbackFlags &= uint8_t(~CCallbackBase::kfRegistered);
}

template <class F> void (*Entry(F pfn))()
{
    return reinterpret_cast<void (*)()>(pfn);
}

} // namespace

void FillEntries(void (**apfn)())
{
    apfn[0] = Entry(&PvAccessor<CApps, &s_apps>);
    apfn[1] = Entry(&PvAccessor<CUser, &s_user>);
    apfn[2] = Entry(&PvAccessor<CFriends, &s_friends>);
    apfn[3] = Entry(&PvAccessor<CUtils, &s_utils>);
    apfn[4] = Entry(&PvAccessor<CUserStats, &s_userStats>);
    apfn[5] = Entry(&PvAccessor<CController, &s_controller>);
    apfn[6] = Entry(&PvAccessor<CInput, &s_input>);
    apfn[7] = Entry(&PvAccessor<CRemoteStorage, &s_remoteStorage>);
    apfn[8] = Entry(&PvAccessor<CRemotePlay, &s_remotePlay>);
    apfn[11] = Entry(&PvAccessor<CScreenshots, &s_screenshots>);
    apfn[13] = Entry(&FInit);
    apfn[14] = Entry(&Shutdown);
    apfn[16] = Entry(&FIsRunning);
    apfn[17] = Entry(&RunCallbacks);
    apfn[18] = Entry(&RegisterCallback);
    apfn[19] = Entry(&UnregisterCallback);
    apfn[20] = Entry(&RegisterCallResult);
    apfn[21] = Entry(&UnregisterCallResult);
}

void InstallLocalClient(const SLocalClientConfig &config)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_pclient = std::make_unique<SClient>();
    s_pclient->config = config;
    s_queue.clear();
    LoadStatsLocked(s_pclient.get());
    if (config.fBigPicture)
        setenv(kszEnvTenfoot, "1", 1);
}

void RemoveLocalClient()
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_pclient && s_pclient->config.fBigPicture)
        unsetenv(kszEnvTenfoot);
    s_pclient.reset();
    s_queue.clear();
}

bool FLocalClientInstalled()
{
    return FIsRunning();
}

void InstallFromEnvironment()
{
    const char *psz = std::getenv(kszEnvSteam);
    if (psz && std::strcmp(psz, "local") == 0)
        InstallLocalClient(SLocalClientConfig());
}

void PostCallback(int idCallback, const void *pvPayload, int cbPayload)
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_pclient || cbPayload < 0)
        return;
    SQueued queued;
    queued.id = idCallback;
    const uint8_t *pb = static_cast<const uint8_t *>(pvPayload);
    queued.payload.assign(pb, pb + cbPayload);
    s_queue.push_back(std::move(queued));
}

SGamepadTextRequest GamepadTextRequest()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_pclient ? s_pclient->gamepadText : SGamepadTextRequest();
}

void DismissGamepadText(const std::string &strText, bool fSubmitted, bool fReadFails)
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_pclient)
        return;
    if (fSubmitted)
        s_pclient->enteredText = strText;
    s_pclient->fEnteredTextUnreadable = fReadFails;
    GamepadTextInputDismissed_t dismissed = {};
    dismissed.m_bSubmitted = fSubmitted;
    dismissed.m_unSubmittedText = fSubmitted ? uint32_t(strText.size()) : 0;
    dismissed.m_unAppID = 0;
    QueueLocked(kidGamepadTextInputDismissed, dismissed);
}

void PostCloudChange(const char *pszName, int changeType)
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_pclient)
        return;
    // One notification stands for every change made before it is delivered.
    if (s_pclient->fCloudChangesDelivered) {
        s_pclient->cloudChanges.clear();
        s_pclient->fCloudChangesDelivered = false;
    }
    if (s_pclient->cloudChanges.empty())
        QueueLocked(kidRemoteStorageLocalFileChange, uint8_t(0));
    s_pclient->cloudChanges.push_back({pszName ? pszName : "", changeType});
}

std::string StatsFilePath()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_pclient ? FolderOf(s_pclient->config) + "/" + kszStatsFile : std::string();
}

std::string CloudFolder()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_pclient ? FolderOf(s_pclient->config) + "/" + kszCloudFolder : std::string();
}

std::vector<SOverlayCall> OverlayCalls()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_pclient ? s_pclient->overlayCalls : std::vector<SOverlayCall>();
}

#define QM_STEAM_COUNTER(Name, field)                                                                        \
    int Name()                                                                                               \
    {                                                                                                        \
        std::lock_guard<std::mutex> guard(s_lock);                                                           \
        return s_pclient ? s_pclient->field : 0;                                                             \
    }
QM_STEAM_COUNTER(CancelledTicketCount, cCancelledTicket)
QM_STEAM_COUNTER(AppTicketRequestCount, cAppTicketRequest)
QM_STEAM_COUNTER(StoreCount, cStore)
QM_STEAM_COUNTER(BeginBatchCount, cBeginBatch)
QM_STEAM_COUNTER(EndBatchCount, cEndBatch)
#undef QM_STEAM_COUNTER

bool FInitialized()
{
    return FReady();
}

uint64_t ActiveActionSet(uint64_t hController)
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_pclient)
        return 0;
    auto it = s_pclient->activeActionSet.find(hController);
    return it == s_pclient->activeActionSet.end() ? 0 : it->second;
}

void SetOverlayEnabled(bool fEnabled)
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_pclient)
        s_pclient->config.fOverlayEnabled = fEnabled;
}

void SetStoreFails(bool fFails)
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_pclient)
        s_pclient->config.fStoreFails = fFails;
}

void SetAppTicketFails(bool fFails)
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_pclient)
        s_pclient->config.fAppTicketFails = fFails;
}

} // namespace steam
