#pragma once

#include <cstdint>

// The process entry of the game: fills the start-up record, starts the platform services, and
// hands control to the engine. Returns the process's exit code.
int WinMain(void *instance, void *prevInstance, const char *pszCommandLine, int showCommand);

namespace qv {

// Steam's rich-presence join request (callback 337): a 64-bit id, then the connect text.
constexpr int kSteamJoinRequestCallback = 337;
constexpr uint32_t kcbSteamJoinRequest = 264;
constexpr uint32_t kibJoinRequestConnect = 8;
constexpr uint32_t kcchJoinRequestConnectMax = 256;

// Hands the connect text of a join request (at most 256 characters) to the engine.
void HandleJoinRequest(void *pvContext, const void *pvParam);

} // namespace qv
