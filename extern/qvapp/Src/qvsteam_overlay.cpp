#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteamimpl.h"

#include <cinttypes>
#include <cstring>

namespace qv {
namespace {

// 0x104: an immediate friend, or information about the user is being requested.
constexpr int kFriendFlagsKnown = 0x104;
constexpr int32_t kPersonaChangeName = 1;
constexpr uint64_t kgrfClearOnOverlay = kgrfClearKeys | kgrfClearMouseButtons | kgrfClearWheel |
                                        kgrfClearPadButtons | kgrfClearPadAxes | kgrfClearPadMotors;
static_assert(kgrfClearOnOverlay == 0x7B);

const char *PszOverlayDialog(int dialogk)
{
    static const char *const s_apsz[] = {"steamid",
                                         "chat",
                                         "jointrade",
                                         "stats",
                                         "achievements",
                                         "friendadd",
                                         "friendremove",
                                         "friendrequestaccept",
                                         "friendrequestignore"};
    return dialogk >= 0 && dialogk < int(std::size(s_apsz)) ? s_apsz[dialogk] : nullptr;
}

} // namespace

bool QvSteamImpl::ShowOverlayDisabledMessage()
{
    if (!m_psink)
        return false;
    m_psink->ShowMessage(LocalizedTextW("menu_steamoverlaydisabled", 1).c_str());
    return true;
}

steam::ISteamFriends *QvSteamImpl::POverlayFriends(bool fShowMessage)
{
    steam::ISteamFriends *pfriends = m_fInitialized ? P<steam::ISteamFriends>(kSteamFriends) : nullptr;
    if (!pfriends)
        return nullptr;
    steam::ISteamUtils *putils = P<steam::ISteamUtils>(kSteamUtils);
    if (putils && !putils->IsOverlayEnabled()) {
        if (fShowMessage)
            ShowOverlayDisabledMessage();
        return nullptr;
    }
    return pfriends;
}

void QvSteamImpl::TriggerScreenshot()
{
    if (steam::ISteamScreenshots *pshots = P<steam::ISteamScreenshots>(kSteamScreenshots))
        pshots->TriggerScreenshot();
}

std::vector<uint64_t> QvSteamImpl::GetFriendIds(int flags)
{
    std::vector<uint64_t> ids;
    steam::ISteamFriends *pfriends = m_fInitialized ? P<steam::ISteamFriends>(kSteamFriends) : nullptr;
    if (!pfriends)
        return ids;
    const int c = pfriends->GetFriendCount(flags);
    for (int i = 0; i < c; ++i)
        ids.push_back(pfriends->GetFriendByIndex(i, flags));
    return ids;
}

void QvSteamImpl::RequestPersonaName(uint64_t steamId, PfnPersonaName pfnDone)
{
    steam::ISteamFriends *pfriends = m_fInitialized ? P<steam::ISteamFriends>(kSteamFriends) : nullptr;
    if (!pfriends) {
        char sz[256];
        std::snprintf(sz, sizeof(sz), "%" PRId64, int64_t(steamId));
        pfnDone(sz);
        return;
    }
    if (!pfriends->HasFriend(steamId, kFriendFlagsKnown) && pfriends->RequestUserInformation(steamId, true)) {
        m_pendingPersonaNames[steamId].push_back(std::move(pfnDone));
        return;
    }
    const char *pszName = pfriends->GetFriendPersonaName(steamId);
    pfnDone(pszName ? pszName : "");
}

void QvSteamImpl::OnPersonaStateChange(const steam::PersonaStateChange_t &payload)
{
    if (!(payload.m_nChangeFlags & kPersonaChangeName))
        return;
    auto it = m_pendingPersonaNames.find(payload.m_ulSteamId);
    steam::ISteamFriends *pfriends = P<steam::ISteamFriends>(kSteamFriends);
    if (it == m_pendingPersonaNames.end() || !pfriends)
        return;
    const char *pszName = pfriends->GetFriendPersonaName(payload.m_ulSteamId);
    const std::string name = pszName ? pszName : "";
    std::vector<PfnPersonaName> waiters = std::move(it->second);
    m_pendingPersonaNames.erase(it);
    for (PfnPersonaName &pfnDone : waiters)
        pfnDone(name);
}

bool QvSteamImpl::ActivateOverlayToUser(int dialogk, const uint64_t &steamId, bool fShowMessage)
{
    steam::ISteamFriends *pfriends = POverlayFriends(fShowMessage);
    if (pfriends)
        pfriends->ActivateGameOverlayToUser(PszOverlayDialog(dialogk), steamId);
    return pfriends != nullptr;
}

bool QvSteamImpl::ActivateOverlayInviteConnectString(const char *pszConnect, bool fShowMessage)
{
    steam::ISteamFriends *pfriends = POverlayFriends(fShowMessage);
    if (pfriends)
        pfriends->ActivateGameOverlayInviteDialogConnectString(pszConnect);
    return pfriends != nullptr;
}

bool QvSteamImpl::ActivateOverlayInviteDialog(const uint64_t &lobbyId, bool fShowMessage)
{
    steam::ISteamFriends *pfriends = POverlayFriends(fShowMessage);
    if (pfriends)
        pfriends->ActivateGameOverlayInviteDialog(lobbyId);
    return pfriends != nullptr;
}

bool QvSteamImpl::ActivateOverlayToWebPage(const char *pszUrl, bool fShowMessage)
{
    steam::ISteamFriends *pfriends = POverlayFriends(fShowMessage);
    if (pfriends)
        pfriends->ActivateGameOverlayToWebPage(pszUrl, 0);
    return pfriends != nullptr;
}

bool QvSteamImpl::ActivateOverlayToStore(const uint32_t &appId, const uint32_t &storeFlag, bool fShowMessage)
{
    steam::ISteamFriends *pfriends = POverlayFriends(fShowMessage);
    if (pfriends)
        pfriends->ActivateGameOverlayToStore(appId, int(storeFlag));
    return pfriends != nullptr;
}

ISteamControllerApi *QvSteamImpl::PControllerApi()
{
    return m_fInitialized ? P<ISteamControllerApi>(kSteamController) : nullptr;
}

ISteamInputApi *QvSteamImpl::PInputApi()
{
    return m_fInitialized ? P<ISteamInputApi>(kSteamInput) : nullptr;
}

bool QvSteamImpl::ShowBindingPanel(uint64_t hController)
{
    ISteamControllerApi *pcontroller = PControllerApi();
    if (!pcontroller)
        return false;
    steam::ISteamUtils *putils = P<steam::ISteamUtils>(kSteamUtils);
    if (putils && !putils->IsOverlayEnabled()) {
        ShowOverlayDisabledMessage();
        return false;
    }
    pcontroller->ShowBindingPanel(hController);
    return true;
}

bool QvSteamImpl::ShowBindingPanelForMainPlayer()
{
    // A Steam Input pad names its controller handle in the first 8 bytes of its identity; any
    // other device (or none) opens the panel for handle 0.
    uint64_t hController = 0;
    IQvInput *pinput = GetInput();
    Input::QvGamepad *ppad = pinput ? pinput->PDeviceOfPlayer(pinput->MainPlayer()) : nullptr;
    if (ppad && ppad->kind == Input::kPadSteamInput) {
        uint8_t abIdentity[16] = {};
        ppad->GetIdentity(abIdentity);
        std::memcpy(&hController, abIdentity, sizeof(hController));
    }
    return ShowBindingPanel(hController);
}

void QvSteamImpl::OnOverlayActivated(const steam::GameOverlayActivated_t &payload)
{
    m_fOverlayActive = payload.m_bActive == 1;
    // Whatever was held when the overlay came up must not stay held underneath it.
    if (IQvInput *pinput = m_fOverlayActive ? GetInput() : nullptr)
        pinput->RequestClear(kgrfClearOnOverlay);
}

void QvSteamImpl::OnAppResuming(const uint8_t &)
{
    LogChannel(kszSteamChannel, "OnAppResumingFromSuspend");
}

void QvSteamImpl::LogRemotePlaySession(uint32_t sessionId)
{
    steam::ISteamRemotePlay *premote = P<steam::ISteamRemotePlay>(kSteamRemotePlay);
    if (!premote)
        return;
    const char *pszName = premote->GetSessionClientName(sessionId);
    int width = 0;
    int height = 0;
    if (premote->BGetSessionClientResolution(sessionId, &width, &height))
        LogChannel(kszSteamChannel, "Remote play %s session connected %dx%d", pszName ? pszName : "", width,
                   height);
    else
        LogChannel(kszSteamChannel, "Remote play %s session connected ?x?", pszName ? pszName : "");
}

void QvSteamImpl::OnRemotePlayConnected(const steam::RemotePlaySession_t &payload)
{
    LogRemotePlaySession(payload.m_unSessionId);
}

void QvSteamImpl::OnRemotePlayDisconnected(const steam::RemotePlaySession_t &payload)
{
    steam::ISteamRemotePlay *premote = P<steam::ISteamRemotePlay>(kSteamRemotePlay);
    const char *pszName = premote ? premote->GetSessionClientName(payload.m_unSessionId) : nullptr;
    LogChannel(kszSteamChannel, "Remote play %s session disconnected", pszName ? pszName : "");
}

} // namespace qv
