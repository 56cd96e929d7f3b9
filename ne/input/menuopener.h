#pragma once

#include <cstdint>

class CJoy;
class CSpliceList;

// The menu opener: turns the "GameMenu" and "SettingsMenu" button kinds into the pause or the
// options menu, and guards which options menu may open. Main thread.

// UI kinds the guard knows.
constexpr int32_t GUIK_SagewindMenu = 37;
constexpr int32_t GUIK_SagewindOptionsMenu = 49;
constexpr int32_t GUIK_PauseMenu = 57;
constexpr int32_t GUIK_SimplePauseMenu = 58;
constexpr int32_t GUIK_StartupMenu = 63;
constexpr int32_t GUIK_SagewindCompleteMenu = 70;
constexpr int32_t GUIK_RewardCelebration = 83;

struct SMenuOpener
{
    CJoy *pjoyDevMenu = nullptr;   // counted; "DevMenu" captured, "R1" peeked
    CJoy *pjoyPauseMenu = nullptr; // counted; "GameMenu" and "SettingsMenu" captured
    uint8_t fDevShiftHeld = 0;     // "R1" down through the dev menu's peek, this frame
    uint8_t fOpenRequestPending = 0;
};
extern SMenuOpener g_menuopener;

// At start-up: the two controller objects for the main user (none without a local user),
// replacing any earlier ones.
void CreateMenuOpenerJoys(SMenuOpener *popener);
void ReleaseMenuOpenerJoys(SMenuOpener *popener);
// Per frame, right before the world update.
void UpdateMenuOpener(SMenuOpener *popener);
// Opens the options menu StartOptionsMenu allows; false when none may open or its screen is
// missing or no menu.
bool OpenOptionsMenu(SMenuOpener *popener, bool fSettings);
// The options menu (a guik) that may open now, -1 when none; every active kind of the co-op
// and start-up menus must be in the allowed list.
int32_t StartOptionsMenu(SMenuOpener *popener, bool fLog, const int32_t *aguikAllowed, int cguikAllowed);

// The local user ids as a new script list of ints (count 0); null when no list can be had.
CSpliceList *LocalUserList();
