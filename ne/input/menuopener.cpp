#include "ne/input/menuopener.h"

#include "ne/boot/platformidentity.h"
#include "ne/cine/screenfade.h"
#include "ne/input/joy.h"
#include "ne/input/usermgr.h"
#include "ne/online/localusers.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicecallback.h"
#include "ne/script/splicelist.h"
#include "ne/ui/openmenus.h"
#include "ne/ui/ui.h"
#include "ne/ui/uikinds.h"
#include "ne/ui/uimenustate.h"
#include "ne/world/gamemode.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <iterator>

SMenuOpener g_menuopener;

namespace {

constexpr int32_t kbtnkGameMenu = 5;
constexpr int32_t kbtnkDevMenu = 53;
constexpr int32_t kbtnkSettingsMenu = 114;
constexpr int32_t kbtnkR1 = 173;
constexpr int32_t kguikLast = 87;
constexpr int32_t kcallbackSetGameMenuOpeningPage = 36;
constexpr int32_t kguikOpeningPageSettings = 35; // the pause menu opens on its settings page
constexpr int kcOpenMenuMax = 64;

// The co-op and start-up menus that keep the options menu closed unless the caller allows them.
constexpr int32_t kaguikBlocking[] = {GUIK_SagewindMenu, GUIK_SagewindCompleteMenu, GUIK_StartupMenu};

bool FUiActive(const CUi *pui)
{
    return pui && pui->m_fActive;
}

bool FAllowed(int32_t guik, const int32_t *aguik, int cguik)
{
    return aguik && std::find(aguik, aguik + cguik, guik) != aguik + cguik;
}

CUi *PUiOfMenu(CBasic *pmenu)
{
    return pmenu && FClassIdIsA(pmenu->ClassId(), kcidUi) ? static_cast<CUi *>(pmenu) : nullptr;
}

// The listed open menus that are active now.
int GetActiveOpenMenus(CUi **apui)
{
    CBasic *apmenu[kcOpenMenuMax];
    const int cmenu = GetOpenMenus(apmenu, kcOpenMenuMax);
    int c = 0;
    for (int i = 0; i < cmenu; ++i)
        if (CUi *pui = PUiOfMenu(apmenu[i]); FUiActive(pui))
            apui[c++] = pui;
    return c;
}

bool FUiBlocksOptions()
{
    const SUiMenuState &ui = g_uimenustate;
    return ui.cPending > 0 || ui.state == 1 || ui.fMissionFailPending ||
           (FAnyScreenFadeActive(g_screenfade) && ui.cOpen < 1);
}

void ReplaceJoy(CJoy **ppjoy, CJoy *pjoy)
{
    if (*ppjoy)
        ReleaseJoy(*ppjoy);
    *ppjoy = pjoy;
}

} // namespace

void CreateMenuOpenerJoys(SMenuOpener *popener)
{
    ReleaseMenuOpenerJoys(popener);
    if (PLocalUserIds()->C() == 0)
        return;
    const int32_t userId = GetMainUserId();
    const int32_t abtnkDev[] = {kbtnkDevMenu};
    const int32_t aabscapkDev[] = {ABSCAPK_Gyro};
    popener->pjoyDevMenu =
        PJoyNewWithMask(&g_usermgr, userId, JOYPRI_DevwinMenu, abtnkDev, 1, aabscapkDev, 1);
    if (popener->pjoyDevMenu) {
        const int32_t abtnkPeek[] = {kbtnkR1};
        popener->pjoyDevMenu->SetPeekMaskFrom(abtnkPeek, 1, nullptr, 0);
    }
    const int32_t abtnkPause[] = {kbtnkGameMenu, kbtnkSettingsMenu};
    popener->pjoyPauseMenu = PJoyNewWithMask(&g_usermgr, userId, JOYPRI_PauseMenu, abtnkPause, 2, nullptr, 0);
}

void ReleaseMenuOpenerJoys(SMenuOpener *popener)
{
    ReplaceJoy(&popener->pjoyDevMenu, nullptr);
    ReplaceJoy(&popener->pjoyPauseMenu, nullptr);
}

void UpdateMenuOpener(SMenuOpener *popener)
{
    if (CJoy *pjoyDev = popener->pjoyDevMenu) {
        // The dev menu itself is not part of this build; its press is still taken.
        (void)pjoyDev->FIsBtnkPressed(kbtnkDevMenu, 0.0f);
        popener->fDevShiftHeld = pjoyDev->FIsBtnkDownPeek(kbtnkR1);
    } else {
        popener->fDevShiftHeld = 0;
    }
    CJoy *pjoyPause = popener->pjoyPauseMenu;
    CUi *apuiActive[kcOpenMenuMax];
    if (popener->fOpenRequestPending) {
        if (pjoyPause) {
            pjoyPause->ClearBtnkPressed(kbtnkGameMenu);
            pjoyPause->ClearBtnkPressed(kbtnkSettingsMenu);
        }
        if (GetActiveOpenMenus(apuiActive) > 0 || OpenOptionsMenu(popener, false))
            popener->fOpenRequestPending = 0;
    }
    if (!pjoyPause || (g_fKeyboardActive && FIsMenuLayerActive()))
        return;
    // Both presses are taken, whichever came.
    const bool fGameMenu = pjoyPause->FIsBtnkPressed(kbtnkGameMenu, 0.0f);
    const bool fSettings = pjoyPause->FIsBtnkPressed(kbtnkSettingsMenu, 0.0f);
    if (!fGameMenu && !fSettings)
        return;
    // A second press closes what is open instead of opening more.
    const int cActive = GetActiveOpenMenus(apuiActive);
    if (cActive > 0) {
        for (int i = 0; i < cActive; ++i)
            apuiActive[i]->Close();
        return;
    }
    OpenOptionsMenu(popener, fSettings);
}

bool OpenOptionsMenu(SMenuOpener *popener, bool fSettings)
{
    const int32_t guik = StartOptionsMenu(popener, true, nullptr, 0);
    if (guik < 0)
        return false;
    ResetPendingScreens();
    CUi *pui = guik <= kguikLast ? PUiOfKind(guik) : nullptr;
    if (!pui || pui->ClassId() < kcidMenu || pui->ClassId() > kcidMenuLast)
        return false;
    if (fSettings && guik == GUIK_PauseMenu) {
        const int32_t guikPage = kguikOpeningPageSettings;
        const void *apvArg[] = {&guikPage};
        RunSpliceCallback(pui, kcallbackSetGameMenuOpeningPage, 2, apvArg);
    }
    StartMenuScreen(pui);
    return true;
}

int32_t StartOptionsMenu(SMenuOpener *popener, bool fLog, const int32_t *aguikAllowed, int cguikAllowed)
{
    (void)popener;
    // The refusal's line goes to the debug print, which writes nothing in this build.
    (void)fLog;
    if (g_worldmgr.FIsLock02Held()) // "NoPause"
        return -1;
    const SUiMenuState &ui = g_uimenustate;
    const bool fCoop = FIsSagewindMode();
    if (ui.fInGame) {
        if (FUiBlocksOptions())
            return -1;
        for (int32_t guik : kaguikBlocking)
            if (FUiActive(PUiOfKind(guik)) && !FAllowed(guik, aguikAllowed, cguikAllowed))
                return -1;
        if (!g_worldmgr.FIsLock80Held() && ui.cOpen < 1 && !ui.fSecondFlag && // "SimplePauseMenu"
            (FAllowed(GUIK_RewardCelebration, aguikAllowed, cguikAllowed) ||
             !FUiActive(PUiOfKind(GUIK_RewardCelebration))))
            return fCoop ? GUIK_SagewindOptionsMenu : GUIK_PauseMenu;
        return fCoop ? -1 : GUIK_PauseMenu;
    }
    if (!fCoop && !g_worldmgr.FIsWarpUnloading() && ui.fSimplePauseAllowed && ui.cOpen > 0)
        return GUIK_SimplePauseMenu;
    return -1;
}

CSpliceList *LocalUserList()
{
    const CAry<int32_t> &ids = *PLocalUserIds();
    return PSpliceListNew(ids.C(), ids.C() > 0 ? &ids[0] : nullptr, kVarkInt, CSpliceList::kModeOwned);
}
