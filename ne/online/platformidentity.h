#pragma once

#include <cstdint>

constexpr int kcbAccountId = 32;

// Platform kinds of player identities.
constexpr uint16_t kplatkConsole0 = 0;
constexpr uint16_t kplatkConsole1 = 1;
constexpr uint16_t kplatkSteam = 2;
constexpr uint16_t kplatkStorefront2 = 3;
constexpr uint16_t kplatkUnset = 0xffff;

// A player's platform identity: a 64-bit id in the first 8 bytes for kinds 0 to 2, up to 32
// characters of text for kind 3; kind 0xffff (-1) is none.
#pragma pack(push, 2)
struct SPlatformId
{
    uint16_t platk;
    uint8_t abAccountId[kcbAccountId];

    // Kind 0xffff with a zero id.
    static SPlatformId None();
    uint64_t IdValue() const; // the first 8 bytes
};

// A member of a platform session: the identity and the account id on the maker's network.
// These exact 42 bytes travel as a platform session's custom data.
struct SSessionMember
{
    SPlatformId id;
    uint64_t accountId;

    static SSessionMember None();
};
#pragma pack(pop)
static_assert(sizeof(SPlatformId) == 34);
static_assert(sizeof(SSessionMember) == 42);

// Equal kinds and, for kind 3, equal text up to 32 characters, else equal 64-bit ids.
bool FEqualPlatformId(const SPlatformId &a, const SPlatformId &b);
// Equal account ids and identities.
bool FEqualSessionMember(const SSessionMember &a, const SSessionMember &b);

// The local player's platform identity, copied in at every sign-in and kept after sign-out.
// Main thread.
extern SPlatformId g_localPlatformIdentity;
