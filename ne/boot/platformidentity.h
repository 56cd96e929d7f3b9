#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the engine asks of the player's platform account, answered in the engine's own terms
// from the Steam service (no second store exists in this build). Without Steam every function
// gives the no-platform answer: null, empty, -1 or false. Main thread.

// Ticket bytes (null on failure), their count and whether the request succeeded.
using PfnPlatformTicket = std::function<void(const uint8_t *pbTicket, uint32_t cbTicket, bool fOk)>;

// "steam", or null without a platform.
const char *PszStoreId();
// "Steam", or "Unknown Store".
const char *PszStoreName();
bool FIsPlatformOnline();
// "steam:" and the 64-bit Steam id; empty without a platform.
void GetPlatformUserId(std::string *pOut);
// The Steam application id in decimal; empty without a platform.
void GetPlatformAppIdText(std::string *pOut);
void GetPlatformUserDisplayName(std::string *pOut);
// The engine's language index of the store's game language; -1 without a platform.
int GetPlatformLanguageIndex();

// A web-API session ticket; false when none could be requested (the completion is then not
// called).
bool RequestPlatformSessionTicket(PfnPlatformTicket pfnDone);
void CancelPlatformSessionTicket();
// An encrypted application ticket carrying the persona name.
bool RequestPlatformEncryptedTicket(PfnPlatformTicket pfnDone);

// The achievement name of a trophy: "_autoGenTrophy_%04d", or "livingsagewind" for 0.
std::string PlatformAchievementName(int trophy);
// Unlocks the trophy's achievement unless the platform reports it unlocked already.
void UnlockPlatformAchievement(int trophy);
// False while the platform's statistics have not arrived yet.
bool FAchievementsReady();

// The game-state layer "Menu".
void EnterMenuLayer();
void LeaveMenuLayer();
bool FIsMenuLayerActive();
// False on a Steam Deck and under Wine or Proton.
bool FIsWindowsDesktop();
