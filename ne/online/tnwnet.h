#pragma once

#include "ne/core/frameclock.h"
#include "ne/core/str.h"
#include "ne/online/platformidentity.h"

#include <cstdint>

// Network access states; "online" is any but Offline and Error.
enum tnwaccessk : int32_t
{
    TNWACCESSK_Offline = 0,
    TNWACCESSK_AccessUnknown = 1,
    TNWACCESSK_AgeRestricted = 2,
    TNWACCESSK_SystemVersionRestricted = 3,
    TNWACCESSK_PatchVersionRestricted = 4,
    TNWACCESSK_Error = 5,
    TNWACCESSK_Accessible = 6,
};

// The platform network glue: the player's access state, identity and account on the console
// maker's network. Main thread.
class CTnwNet
{
public:
    // Start-up phase 2, after the network-platform manager's SDK start.
    void Start();
    // Once per frame.
    void Update();

    // Online: signed in or waiting for the answer (neither Offline nor Error).
    bool FOnline() const { return m_accessState != TNWACCESSK_Offline && m_accessState != TNWACCESSK_Error; }
    // The player's identity and account while online; none (kind -1, account 0) otherwise.
    SSessionMember OwnMember() const;

    // The published access state, the sign-in state of the other online services.
    int32_t m_accessState = TNWACCESSK_Offline;
    SPlatformId m_identity = SPlatformId::None(); // the player's platform identity
    uint64_t m_accountId = 0;                     // the player's account on the maker's network
    CStr m_strUserName;                           // the player's name there
    CStr m_strOnlineId;                           // the player's online id, at most 16 characters
    bool m_fAccountReady = false;                 // the account data is known (a token step ran signed in)
    int32_t m_recheckTime = TICK_NEVER;           // game ticks of the next sign-in re-check; now = at once
    // The environment of the maker's services as last published: 0 to 3, -1 unknown.
    int32_t m_environmentCopy = -1;
    // Decimal text of the player's account id for the online configuration: set at sign-in and
    // kept after sign-out; empty before the first sign-in.
    CStr m_strConfigAccountText;
};

CTnwNet *PTnwNet();
