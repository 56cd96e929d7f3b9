#pragma once

#include <cstdint>

class CUi;

// The UI kinds ("GUIK" values) the world keeps a screen for.
constexpr int32_t kcGuik = 88;
constexpr int32_t GUIK_SkipCutscene = 81;

// The active screen per UI kind (weak: a screen that dies leaves its kind empty), and the shown
// screens whose "IS_PAUSE_MENU" or "IS_OPTIONS_MENU" property is set. Main thread; no lock.

// The screen of the kind, or null (also for a kind outside the table).
CUi *PUiOfKind(int32_t guik);
// Makes the screen (or none) the kind's screen; a kind outside the table is ignored.
void SetUiOfKind(int32_t guik, CUi *pui);
// A pause menu joins the list when shown and leaves it when hidden or no longer a pause menu.
void AddShownPauseMenu(CUi *pui);
void RemoveShownPauseMenu(CUi *pui);
// The live screens in the list.
int CShownPauseMenus();
// The same for the shown menus whose "IS_OPTIONS_MENU" property is set.
void AddShownOptionsMenu(CUi *pui);
void RemoveShownOptionsMenu(CUi *pui);
int CShownOptionsMenus();
