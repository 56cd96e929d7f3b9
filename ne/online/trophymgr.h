#pragma once

#include "ne/core/ary.h"
#include "ne/core/platform_thread.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CStaticLock;

// The one place that unlocks trophies. Start-up decides whether this build has trophies at
// all and queues the marker that the first frame update takes as "ready". Main thread.
class CTrophyManager
{
public:
    struct SRequest
    {
        int32_t kind; // 0 start-up marker, 1 unlock
        int32_t trophy;
    };

    // Configures the reporting worker; it is started only where trophies can be reported.
    CTrophyManager();
    CTrophyManager(const CTrophyManager &) = delete;
    CTrophyManager &operator=(const CTrophyManager &) = delete;

    // Start-up phase 2, before the network platform starts.
    void Start();
    // Later in phase 2: the marker the frame update turns into readiness.
    void QueueReadyMarker();
    // Queues the unlock of a trophy for this frame's reporting; nothing while disabled.
    void Unlock(int32_t trophy);

    // One-shot requests after a save was loaded: bit 0 the task graph re-grants its trophies at
    // the next warp, bit 1 the challenge manager runs its callback once.
    void RequestResync() { m_grfResync = kgrfResyncAll; }
    bool FResyncPending(int bit) const { return bit >= 0 && bit < 64 && ((m_grfResync >> bit) & 1); }
    void ClearResync(int bit)
    {
        if (bit >= 0 && bit < 64)
            m_grfResync &= ~(1ull << bit);
    }
    static constexpr uint64_t kgrfResyncAll = 3;

    bool m_fDisabled = false;                  // the build has no trophies
    int32_t m_readyState = -1;                 // -1 constructed, 0 started, 1 marker taken by a frame update
    CAry<SRequest> m_aryRequest{MEMK_Network}; // this frame's requests

    // The reporting worker: the main thread hands it unlocks under m_mutexWorker.
    ksd::Platform::Thread m_threadWorker;
    std::mutex m_mutexWorker;
    std::condition_variable m_cvWorker;
    int32_t m_acExtra[2] = {}; // static values no code reads yet
    int32_t m_cExtra = 5;
    uint64_t m_grfResync = 0;
};

CTrophyManager *PTrophyManager();
extern CTrophyManager g_trophymgr;

// The two locks of trophy unlocks (0 and 1); any thread, including initialisers that run
// before this file's own.
CStaticLock *PTrophyUnlockLock(int i);
