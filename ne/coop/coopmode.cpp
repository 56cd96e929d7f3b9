#include "ne/coop/coopmode.h"

SCoopModeState g_coopmode;
SSagewindRecord *g_psgwrecCurrent = nullptr;

void CoopRegisterRelevantGroup(CLo *const *aplo, int c)
{
    // The manager's group bookkeeping is not built yet; it only learns that a group formed.
    (void)aplo;
    if (c >= 2)
        ++g_coopmode.cRelevantGroups;
}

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
