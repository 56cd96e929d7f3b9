#include "ne/coop/coopmode.h"

SCoopModeState g_coopmode;
SSagewindRecord *g_psgwrecCurrent = nullptr;

int32_t CoopPlayerSlotsState()
{
    return g_coopmode.slotsState;
}

bool FCoopCharactersSettled()
{
    return !g_coopmode.fManager || g_coopmode.fCharactersSettled;
}

bool FCoopPhotoModeAllowed()
{
    return !g_coopmode.fManager || g_coopmode.fPhotoModeAllowed;
}
