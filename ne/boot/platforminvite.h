#pragma once

class CStr;

// Join requests that reach the engine from a platform invitation, and the start-up text the
// crash handler carries. Main thread.

// Accepts "-join:" (any letter case) and a 36-character session id of letters, digits and "-";
// logs what it received on channel "PlatformInvite".
void ParsePlatformJoinRequest(const CStr &strConnect);

// Built at run time from data kept scrambled: 149 characters, or 135 in the short form.
const char *PszScrambledStartupString();
// Chooses the short form; set during start-up.
void SetShortStartupString(bool fShort);
