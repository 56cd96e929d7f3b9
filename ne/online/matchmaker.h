#pragma once

#include "ne/coop/matchconnection.h"
#include "ne/core/platform_thread.h"
#include "ne/core/str.h"
#include "ne/online/platformidentity.h"

#include <cstdint>

// A player's address on a platform; unset: kind -1 with the first 8 bytes of the account id
// and the value zero.
struct SPlayerAddress
{
    uint16_t platk;
    uint8_t abAccountId[kcbAccountId];
    uint64_t value;

    void SetUnset();
};

// The matchmaking request the matchmaking service fills and reports.
struct SMatchRequest
{
    uint64_t hashLevel;
    uint32_t grfRequire;
    uint8_t cPlayer;
    int8_t mode;
    int8_t value;
    int16_t aval[2];
};

struct SMatchMember
{
    SPlayerAddress addr;
    int32_t id;
    int32_t n;
    uint16_t slot;
    uint8_t abData[16];
    bool fNotified;
};

constexpr int kcMatchAddress = 8;
constexpr int kcMatchMember = 10;
constexpr uint64_t kkeyMatchConfigFloat = 0xb2910880516fcc12; // float, default 30

// The one matchmaking object of the co-op mode, built before main. Main thread; its thread
// resolves host names once started.
class CMatchmaker
{
public:
    CMatchmaker();
    virtual ~CMatchmaker() = default;
    CMatchmaker(const CMatchmaker &) = delete;
    CMatchmaker &operator=(const CMatchmaker &) = delete;

    // Copies the second storefront's token, without a terminator, into pch: its length, or -1
    // (reported) when there is none or it does not fit.
    virtual int32_t CopyStorefrontToken(char *pch, int32_t cch);
    virtual void Nop() {}
    // The local platform identity.
    virtual const SPlatformId *PLocalIdentity(int32_t);

    // A failed join lets matchmaking start again (state 2 becomes 4).
    void ResetAfterFailedJoin();

    // The online-configuration value a script native returns.
    float OnlineConfigFloat(int32_t);

    CMatchConnection m_conn;
    int32_t m_tNext = -14400;
    SMatchRequest m_request = {};
    ksd::Platform::Thread m_thread;
    CStr m_str;
    uint64_t m_qwExtra0 = 0;
    uint64_t m_idNone = ~uint64_t(0);
    SPlayerAddress m_addrSelf;
    int32_t m_nOne = 1;
    int32_t m_cMember = 0;
    bool m_fMembersReset = false;
    int32_t m_status = -1;
    int32_t m_anExtra[4] = {};
    SPlayerAddress m_aaddr[kcMatchAddress];
    uint64_t m_qwExtra1 = 0;
    SMatchMember m_amember[kcMatchMember];
    int32_t m_phase = -1;
    uint64_t m_hashResult = ~uint64_t(0); // nil
    int32_t m_resultCode = -1;
    int32_t m_tStart = -14400;
    int32_t m_tEnd = -14400;
    int32_t m_nExtra = 0;
    int32_t m_tickJoinCooldown = -14400; // no join starts before it; -14400 none
};

// The copy and report rule of CMatchmaker::CopyStorefrontToken for a given token text (null
// counts as empty).
int32_t CopyStorefrontTokenText(const char *pszToken, char *pch, int32_t cch);

extern CMatchmaker g_matchmaker;
