#include "ne/boot/platformidentity.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "ne/boot/platforminvite.h"
#include "ne/core/identity.h"
#include "ne/core/language.h"
#include "ne/input/usermgr.h"

#include <cstdio>

namespace {

constexpr char kszMenuLayer[] = "Menu";
constexpr char kszSessionTrophyName[] = "livingsagewind";

// The Steam service when it exists and is initialised.
qv::IQvSteam *PSteamReady()
{
    qv::IQvSteam *psteam = qv::GetSteam();
    return psteam && psteam->FIsInitialized() ? psteam : nullptr;
}

// The engine's language record asks for the store's game language through its link.
[[maybe_unused]] const bool s_fPlatformLanguageLinked = [] {
    CGameTextLanguage::s_links.pfnPlatformLanguageIndex = &GetPlatformLanguageIndex;
    return true;
}();

} // namespace

const char *PszStoreId()
{
    return PSteamReady() ? "steam" : nullptr;
}

const char *PszStoreName()
{
    return PSteamReady() ? "Steam" : "Unknown Store";
}

bool FIsPlatformOnline()
{
    return PSteamReady() != nullptr;
}

void GetPlatformUserId(std::string *pOut)
{
    qv::IQvSteam *psteam = PSteamReady();
    *pOut = psteam ? "steam:" + std::to_string(psteam->GetSteamId64()) : std::string();
}

void GetPlatformAppIdText(std::string *pOut)
{
    qv::IQvSteam *psteam = PSteamReady();
    *pOut = psteam ? std::to_string(psteam->GetAppId()) : std::string();
}

void GetPlatformUserDisplayName(std::string *pOut)
{
    qv::IQvSteam *psteam = PSteamReady();
    *pOut = psteam ? psteam->GetPersonaName() : std::string();
}

int GetPlatformLanguageIndex()
{
    qv::IQvSteam *psteam = PSteamReady();
    return psteam ? LanguageIndexFromSteamName(psteam->GetGameLanguage().c_str()) : -1;
}

bool RequestPlatformSessionTicket(PfnPlatformTicket pfnDone)
{
    qv::IQvSteam *psteam = qv::GetSteam();
    return psteam && psteam->RequestSessionTicket(std::move(pfnDone));
}

void CancelPlatformSessionTicket()
{
    if (qv::IQvSteam *psteam = qv::GetSteam())
        psteam->CancelSessionTicket();
}

bool RequestPlatformEncryptedTicket(PfnPlatformTicket pfnDone)
{
    qv::IQvSteam *psteam = qv::GetSteam();
    if (!psteam)
        return false;
    const std::string data = psteam->GetPersonaName();
    return psteam->RequestEncryptedAppTicket(std::move(pfnDone), data.data(), uint32_t(data.size()));
}

std::string PlatformAchievementName(int trophy)
{
    if (trophy == 0)
        return kszSessionTrophyName;
    char sz[32];
    std::snprintf(sz, sizeof(sz), "_autoGenTrophy_%04d", trophy);
    return sz;
}

void UnlockPlatformAchievement(int trophy)
{
    qv::IQvSteam *psteam = PSteamReady();
    const std::string name = PlatformAchievementName(trophy);
    if (psteam && !psteam->FIsAchievementUnlocked(name.c_str()))
        psteam->SetAchievement(name.c_str(), true);
}

bool FAchievementsReady()
{
    qv::IQvSteam *psteam = PSteamReady();
    return !psteam || !psteam->FAwaitingStats();
}

void EnterMenuLayer()
{
    if (qv::IQvGameState *pstate = qv::GetGameState())
        pstate->PushLayer(kszMenuLayer);
}

void LeaveMenuLayer()
{
    qv::IQvGameState *pstate = qv::GetGameState();
    if (!pstate)
        return;
    pstate->PopLayer(kszMenuLayer, true);
    // Menus nest: buttons the menu held stay captured until the last of them is gone.
    if (!pstate->FIsLayerActive(kszMenuLayer))
        g_usermgr.ReleaseMenuCapture();
}

bool FIsMenuLayerActive()
{
    qv::IQvGameState *pstate = qv::GetGameState();
    return pstate && pstate->FIsLayerActive(kszMenuLayer);
}

bool FIsWindowsDesktop()
{
    qv::IQvSteam *psteam = qv::GetSteam();
    if (psteam && psteam->FIsSteamDeck())
        return false;
    qv::IQvApp *papp = qv::GetApp();
    return !(papp && papp->FIsWine());
}
