#include "ne/ui/uiframe.h"

#include "ne/ui/hudregions.h"

SUiFrameCounts g_uiframecounts;

void UiFramePass()
{
    ++g_uiframecounts.cFramePass;
}

void UiWorldListsReset()
{
    g_hudregions.m_aitem.clear();
    ++g_uiframecounts.cWorldListsReset;
}

void UiResetForLoad()
{
    ++g_uiframecounts.cResetForLoad;
}

void UiTimersReset()
{
    ++g_uiframecounts.cTimersReset;
}
