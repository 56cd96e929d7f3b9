#include "ne/environ/framecut.h"

uint8_t g_fFrameCut = 0;

void SetFrameCutFlag()
{
    g_fFrameCut = 1;
}

void ClearFrameCutFlag()
{
    g_fFrameCut = 0;
}
