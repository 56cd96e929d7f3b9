#pragma once

#include <cstdint>

class CBasic;

// The cinematic player: the polycuts that play and the title movie it keeps. A warp waits until
// it holds no polycut. Main thread.
class CCinematicPlayer
{
public:
    // True when no polycut remains.
    bool FIsIdle() const { return m_cPolycut == 0; }
    bool FIsPolycutDone(const CBasic *ppolycut) const;
    // Drops the title movie and every polycut.
    void Reset();

    int32_t m_cPolycut = 0;
    uint8_t m_fTitleMovie = 0;
};

extern CCinematicPlayer g_cinematicplayer;
