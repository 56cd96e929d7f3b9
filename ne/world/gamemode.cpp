#include "ne/world/gamemode.h"

#include "ne/profile/playerprofile.h"

uint8_t g_gamemodeCurrent = kGamemodeNone;

bool FIsSagewindMode()
{
    return g_gamemodeCurrent == kGamemodeCoop;
}
