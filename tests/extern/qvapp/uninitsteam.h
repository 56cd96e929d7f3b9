#pragma once

#include "extern/qvapp/Src/qvsteam.h"

namespace qmtest {

// A Steam service that answers every operation as an uninitialised one does; fakes derive from
// it and override what their test needs.
class UninitialisedSteam : public qv::IQvSteam
{
public:
    bool FIsInitialized() override { return false; }
    void SetCallbackSink(qv::ISteamCallbackSink *) override {}
    void ParseCommandLine(const char *) override {}
    void Init(uint32_t, const qv::SQvSteamApiTable *) override {}
    qv::SteamInitState GetInitState() override { return qv::kSteamInitOk; }
    void Update(float) override {}
    uint64_t GetSteamId64() override { return 0; }
    std::string GetPersonaName() override { return std::string(); }
    uint32_t GetAppId() override { return 0; }
    std::string GetGameLanguage() override { return "default"; }
    void TriggerScreenshot() override {}
    std::vector<uint64_t> GetFriendIds(int) override { return {}; }
    void RequestPersonaName(uint64_t steamId, qv::PfnPersonaName pfnDone) override
    {
        pfnDone(std::to_string(int64_t(steamId)));
    }
    bool FIsOverlayActive() override { return false; }
    bool ActivateOverlayToUser(int, const uint64_t &, bool) override { return false; }
    bool ActivateOverlayInviteConnectString(const char *, bool) override { return false; }
    bool ActivateOverlayInviteDialog(const uint64_t &, bool) override { return false; }
    bool ActivateOverlayToWebPage(const char *, bool) override { return false; }
    bool ActivateOverlayToStore(const uint32_t &, const uint32_t &, bool) override { return false; }
    bool ShowBindingPanel(uint64_t) override { return false; }
    bool ShowBindingPanelForMainPlayer() override { return false; }
    bool FIsBigPictureMode() override { return false; }
    bool FIsSteamDeck() override { return false; }
    bool SetAchievement(const char *, bool) override { return false; }
    bool FIsAchievementUnlocked(const char *) override { return false; }
    bool FAwaitingStats() override { return true; }
    void SetStatProgress(const char *, int, int) override {}
    bool ModifyStatInt(const char *, const std::function<int(int)> &) override { return false; }
    bool ModifyStatFloat(const char *, const std::function<float(float)> &) override { return false; }
    bool RequestStoreStats() override { return true; }
    void RequestProgressIndication() override {}
    bool FIsAchievementUnlockedByIndex(int) override { return false; }
    void SetAchievementByIndex(int) override {}
    void ResetAllStats() override {}
    bool CloudFileWrite(const char *, const void *, int) override { return false; }
    void QueueCallResult(qv::Steam::CallbackBase *, const void *, bool, uint64_t) override {}
    void QueueCallback(qv::Steam::CallbackBase *, const void *) override {}
    void PurgeQueuedCallbacks(qv::Steam::CallbackBase *) override {}
    const qv::SQvSteamApiTable *PApiTable() override { return nullptr; }
    qv::ISteamControllerApi *PControllerApi() override { return nullptr; }
    qv::ISteamInputApi *PInputApi() override { return nullptr; }
    int AddCloudFileListener(qv::PfnCloudFileListener) override { return -1; }
    void RemoveCloudFileListener(int) override {}
    bool BeginFileWriteBatch() override { return false; }
    bool EndFileWriteBatch() override { return false; }
    bool RequestEncryptedAppTicket(qv::PfnTicket, const void *, uint32_t) override { return false; }
    bool RequestSessionTicket(qv::PfnTicket) override { return false; }
    void CancelSessionTicket() override {}
};

} // namespace qmtest
