#pragma once

#include <cstdint>

// Packs the game downloads from the network service; none are listed until the service offers
// them. Main thread.
class CNetworkPacks
{
public:
    static constexpr int32_t kstateIdle = 0; // nothing queued, running or finishing

    void Reset() { m_cListed = 0; }
    void RequestListed() { m_cFinished = m_cListed; }
    bool FAllFinished() const { return m_cFinished >= m_cListed; }

    int32_t m_state = kstateIdle;
    uint8_t m_fSwitchedOff = 0; // nothing is downloaded, and nothing waits for downloads
    int32_t m_cListed = 0;
    int32_t m_cFinished = 0;
};

extern CNetworkPacks g_networkpacks;
