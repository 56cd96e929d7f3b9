#include "ne/profile/playerprofile.h"

bool FIsSlotNewGamePlus(const CGameState *pgamestate)
{
    return pgamestate && pgamestate->FIsNewGamePlusMode();
}
