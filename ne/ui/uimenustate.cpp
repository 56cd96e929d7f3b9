#include "ne/ui/uimenustate.h"

#include "ne/ui/ui.h"

SUiMenuState g_uimenustate;

void ResetPendingScreens()
{
    g_uimenustate.cPending = 0;
}

void StartMenuScreen(CUi *pui)
{
    if (pui)
        pui->Open();
}
