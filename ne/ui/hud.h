#pragma once

#include <cstdint>

// The HUD's look: the loading look while a warp covers the screen, the world's own once the
// warp has ended. Main thread.
class CHud
{
public:
    // After a warp: the HUD takes the world's look again.
    void RefreshLook()
    {
        m_fLoadingLook = 0;
        ++m_cRefreshLook;
    }

    uint8_t m_fLoadingLook = 0;
    int32_t m_cRefreshLook = 0; // looks refreshed
};

extern CHud g_hud;
