#include "ne/environ/framecut.h"

#include "ne/world/worldmgr.h"

uint8_t g_fFrameCut = 0;

void SetFrameCutFlag()
{
    g_fFrameCut = 1;
}

void ClearFrameCutFlag()
{
    g_fFrameCut = 0;
}

bool FIsFrameCut()
{
    return g_fFrameCut == 1 && g_worldmgr.GetPresentationMode() > 1;
}
