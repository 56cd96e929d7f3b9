#pragma once

#include "ne/core/ary.h"

#include <cstdint>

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

    // Start-up phase 2, before the network platform starts.
    void Start();
    // Later in phase 2: the marker the frame update turns into readiness.
    void QueueReadyMarker();

    bool m_fDisabled = false;                  // the build has no trophies
    int32_t m_readyState = -1;                 // -1 constructed, 0 started, 1 marker taken by a frame update
    CAry<SRequest> m_aryRequest{MEMK_Network}; // this frame's requests
};

CTrophyManager *PTrophyManager();
