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
    // Worker side: when due (never run since the last reset, or 600 seconds after the last
    // run) and the last result was taken, writes the access token of the worker's state and
    // hands it to the main thread, which publishes it in its next Update.
    void TokenStep();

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
    // Handshake of a worker result with the main thread: free, being written, published, being
    // read. Moved only with atomic compare-and-swap.
    static constexpr int32_t kwordFree = 0;
    static constexpr int32_t kwordWriting = 1;
    static constexpr int32_t kwordPublished = 2;
    static constexpr int32_t kwordReading = 3;

    int32_t m_workerState = TNWACCESSK_Offline; // the worker's view of the access state
    int32_t m_tokenWord = kwordFree;
    bool m_fTokenDone = true;           // the token step ran since the last reset
    CStr m_strAccessToken;              // worker side: "not-a-token" while accessible, else empty
    int32_t m_environment = -1;         // worker side
    uint64_t m_usNextToken = 0;         // frame clock microseconds after which the token step runs again
    CStr m_strAccessTokenCopy;          // the published token
    bool m_fUserProfilePending = false; // the profile telemetry event is owed

    // Decimal text of the player's account id for the online configuration: set at sign-in and
    // kept after sign-out; empty before the first sign-in.
    CStr m_strConfigAccountText;
};

CTnwNet *PTnwNet();
