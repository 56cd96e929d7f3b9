#include "ne/cine/cinematicplayer.h"

CCinematicPlayer g_cinematicplayer;

bool CCinematicPlayer::FIsPolycutDone(const CBasic *ppolycut) const
{
    return !ppolycut || m_cPolycut == 0;
}

void CCinematicPlayer::Reset()
{
    m_cPolycut = 0;
    m_fTitleMovie = 0;
}
