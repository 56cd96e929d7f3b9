#pragma once

#include "ne/core/ary.h"
#include "ne/core/frameclock.h"
#include "ne/core/platform_thread.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CStaticLock;
class CWqwebRequest;

// Platform states of the network-platform manager.
enum platstatek : int32_t
{
    PLATSTATEK_NotStarted = -1,
    PLATSTATEK_Starting = 1, // only inside InitSdk
    PLATSTATEK_WaitingForAccount = 2,
    PLATSTATEK_Online = 3,
};

constexpr int kcchSessionId = 36;
constexpr uint64_t kkeyWqMgrReadyDelay = 0xa9be765d374d5643; // seconds (float), default 420

// The one object through which the game uses the console maker's network: it starts the
// maker's PC SDK and follows the player's sign-in. Without the SDK it stays waiting for an
// account and no network feature starts. Main thread.
class CWqMgr
{
public:
    // Configures the web-request worker; the manager starts it once the SDK is up.
    CWqMgr();
    CWqMgr(const CWqMgr &) = delete;
    CWqMgr &operator=(const CWqMgr &) = delete;

    // Start-up phase 2, once.
    void InitSdk();
    // Once per frame, after the cross-play manager's tick.
    void Update();
    // At shutdown, after the account link.
    void Shutdown();

    // Nothing when unchanged.
    void SetPlatformState(int32_t state);

    // A platform invitation accepted outside the game. The co-op mode cannot be entered without
    // a signed-in account on the maker's network, so the invitation is kept for later and
    // announced (PlatformInviteReceived) to the scripts.
    void HandleSagewindInvite(const char (&szSessionId)[kcchSessionId + 1]);

    int32_t m_platformState = PLATSTATEK_NotStarted;
    bool m_fSdkReady = false;                       // never set while the SDK is absent
    char m_szPendingInvite[kcchSessionId + 1] = {}; // session id waiting for the co-op mode
    char m_szSessionId[kcchSessionId + 1] = {};     // the platform session the player is in; empty = none
    int32_t m_pendingInviteState = 0;               // 0 none, 1 waiting, 2 waiting after a failed sign-in
    int32_t m_signInState = 0;                      // the network glue's sign-in state; 6 = signed in
    int32_t m_readyTime = TICK_NEVER;               // game ticks from which the manager is ready

    // The web-request worker and its queue: the main thread queues, the worker takes.
    ksd::Platform::Thread m_threadWebApi;
    std::mutex m_mutexRequest; // guards m_arypRequest
    std::condition_variable m_cvRequest;
    CAry<CWqwebRequest *> m_arypRequest{MEMK_WqToolkit}; // records from g_slotheapWqwebRequest
    int32_t m_atickExtra[2] = {TICK_NEVER, TICK_NEVER};  // static values no code reads yet
    int32_t m_aidExtra[4] = {-1, -1, -1, -1};
};

CWqMgr *PWqMgr();
extern CWqMgr g_wqmgr;

// Guards the web API's push-event callbacks; any thread, including initialisers that run
// before this file's own.
CStaticLock *PWqPushEventLock();
