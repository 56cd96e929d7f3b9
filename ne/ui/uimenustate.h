#pragma once

#include <cstdint>

class CUi;

// What the UI tells the guard of the options menu: whether the game runs in its in-game UI, what
// keeps a pause menu from opening now, and whether the simple pause menu may open. The UI's
// screens keep these values up to date. Main thread.
struct SUiMenuState
{
    bool fInGame = false;             // the in-game UI runs (not the front end)
    int32_t cPending = 0;             // screens waiting to open
    int32_t state = 0;                // the UI state value; 1 while a screen change is under way
    bool fMissionFailPending = false; // a mission failure waits to be shown
    int32_t cOpen = 0;                // open screens that count as menus
    bool fSecondFlag = false;         // the UI's second flag: while set the full pause menu waits
    bool fSimplePauseAllowed = false; // the simple pause menu may open
};
extern SUiMenuState g_uimenustate;

// Screens waiting to open are forgotten: the menu about to open comes first.
void ResetPendingScreens();
// Starts a menu screen: it opens (and becomes active) unless it is open already.
void StartMenuScreen(CUi *pui);
