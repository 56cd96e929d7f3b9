#pragma once

#include <cstdint>

// The loading screen. Its state: 0 hidden, 1 loading its package, 2 to 4 shown, 5 finished.
// Its package is part of the start-up content, so a show request shows at once. Main thread.
class CLoadingPulse
{
public:
    static constexpr int32_t kstateHidden = 0;
    static constexpr int32_t kstateLoading = 1;
    static constexpr int32_t kstateShownFirst = 2;
    static constexpr int32_t kstateShownLast = 4;
    static constexpr int32_t kstateFinished = 5;

    bool FShown() const { return m_state >= kstateShownFirst && m_state <= kstateShownLast; }

    // Shows the screen unless it is shown already.
    void RequestShow();
    // Hides a shown or loading screen.
    void RequestHide();
    // Drops a pending show and hides at once.
    void Abort();

    // The start-up sequence's request: shown while the boot runs.
    void BeginBootRequest();
    void EndBootRequest();

    int32_t m_state = kstateHidden;
    int32_t m_cShowRequest = 0; // show requests made, for the boot's overlay
};

extern CLoadingPulse g_loadingpulse;
