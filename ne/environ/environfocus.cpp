#include "ne/environ/environfocus.h"

#include "ne/world/worldmgr.h"

SEnvironmentFocus g_environmentfocus;

void EnvironmentFocusRefresh(SVec4 *ppos)
{
    g_worldmgr.GetFocusPos(&g_environmentfocus.pos);
    g_environmentfocus.fRequested = 1;
    *ppos = g_environmentfocus.pos;
}

void EnvironmentClearFocusRequests()
{
    g_environmentfocus.fRequested = 0;
}
