#pragma once

class CStr;

// Join requests that reach the engine from a platform invitation, and the start-up text the
// crash handler carries. Main thread.

// False unless Steam runs; then the online configuration's "steam_platform_invite_enabled"
// (default true).
bool FPlatformInvitesEnabled();
// The co-op mode may be played online and platform invites are enabled.
bool FCanUsePlatformInvites();
// Steam's invite dialog for the current co-op session ("-join:" and its id), when invites can
// be used.
void OpenPlatformInviteDialog();

// Only while platform invites are enabled (else dropped silently): accepts "-join:" (any letter case) and a
// 36-character session id of letters, digits and "-"; logs what it received on channel "PlatformInvite" and
// hands the session id to the network-platform manager.
void ParsePlatformJoinRequest(const CStr &strConnect);

// True while the Steam service exists and reports itself initialised.
bool FSteamInitialized();

// A join request given on the command line, taken when Steam runs: the first "-join:" and the
// session id after it.
void HandlePlatformJoinRequest();
// A valid join request has been handed on.
bool FJoinRequestAccepted();
// End of start-up phase 2: the boot sequence's join value, 1 for an accepted join request, else 0.
void DecideStartupJoinValue();
// The command-line part of the above: the first "-join:" (exact case) followed by at least the
// whole join argument's length is handed to ParsePlatformJoinRequest; anything else is ignored
// without a message.
void HandleJoinRequestInCommandLine(const char *pszCommandLine);

// Built at run time from data kept scrambled: 149 characters, or 135 in the short form.
const char *PszScrambledStartupString();
// Chooses the short form; set during start-up.
void SetShortStartupString(bool fShort);
