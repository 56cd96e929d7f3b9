#pragma once

#include <cstdint>

// The link between the player's Steam account and an account on the console maker's
// network. It exists only while the Steam service is initialised. Main thread.
class CAccountLink
{
public:
    // Start-up phase 2, only with Steam.
    void Init();
    // Once per frame, only with Steam.
    void Update();
    // At shutdown, only with Steam: back to the reset state, after which nothing happens.
    void Shutdown();

    int32_t m_state = 0; // 1 after Init, -1 after Shutdown
};

CAccountLink *PAccountLink();
