#pragma once

#include <cstdint>

// The loading screen. Its state: 0 hidden, 1 loading its package, 2 to 4 shown, 5 finished.
// Main thread.
class CLoadingPulse
{
public:
    static constexpr int32_t kstateHidden = 0;
    static constexpr int32_t kstateShownFirst = 2;
    static constexpr int32_t kstateShownLast = 4;

    bool FShown() const { return m_state >= kstateShownFirst && m_state <= kstateShownLast; }

    int32_t m_state = kstateHidden;
};

extern CLoadingPulse g_loadingpulse;
