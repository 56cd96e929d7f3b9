#pragma once

#include <cstdint>

constexpr int kcbAccountId = 32;

// Platform kinds of player identities.
constexpr uint16_t kplatkConsole0 = 0;
constexpr uint16_t kplatkConsole1 = 1;
constexpr uint16_t kplatkSteam = 2;
constexpr uint16_t kplatkStorefront2 = 3;
constexpr uint16_t kplatkUnset = 0xffff;

// The local player's platform identity, written by the online services at sign-in: a 64-bit id
// for kinds 0 to 2, up to 32 characters of text for kind 3. Main thread.
struct SLocalPlatformIdentity
{
    uint16_t platk;
    uint8_t abAccountId[kcbAccountId];
};

extern SLocalPlatformIdentity g_localPlatformIdentity;
