#include "ne/world/gamemode.h"

#include "ne/profile/playerprofile.h"

uint8_t g_gamemodeCurrent = kGamemodeNone;

bool FIsSagewindMode()
{
    return g_gamemodeCurrent == kGamemodeSagewind;
}

bool FIsNewGamePlusMode()
{
    return g_gamemodeCurrent == kGamemodeNewGamePlus;
}

uint8_t GetNocturoModeUnlessSagewind()
{
    return FIsSagewindMode() ? 0 : g_gamestate.m_bNocturo;
}
