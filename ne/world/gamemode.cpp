#include "ne/world/gamemode.h"

uint8_t g_gamemodeCurrent = kGamemodeNone;

bool FIsSagewindMode()
{
    return g_gamemodeCurrent == kGamemodeSagewind;
}

bool FIsNewGamePlusMode()
{
    return g_gamemodeCurrent == kGamemodeNewGamePlus;
}
