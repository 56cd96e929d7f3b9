#include "ne/mission/missionframe.h"

SMissionFrameCounts g_missionframecounts;

void WaypointSetRefresh()
{
    ++g_missionframecounts.cWaypointRefresh;
}

void MissionFramePassB(bool)
{
    ++g_missionframecounts.cFramePassB;
}

void MissionLateFramePass()
{
    ++g_missionframecounts.cLatePass;
}

void MissionTrackerReset()
{
    ++g_missionframecounts.cTrackerReset;
}

void MissionGraphResetA()
{
    ++g_missionframecounts.cGraphResetA;
}

void MissionGraphResetB()
{
    ++g_missionframecounts.cGraphResetB;
}

void MissionResetForLoad()
{
    ++g_missionframecounts.cResetForLoad;
}

void HeroDestinationsClear()
{
    ++g_missionframecounts.cHeroDestClear;
}

void HeroDestinationsRefresh()
{
    ++g_missionframecounts.cHeroDestRefresh;
}

void HeroDestinationObjectsRefresh()
{
    ++g_missionframecounts.cHeroDestObjectsRefresh;
}

void ObjectivesRefresh()
{
    ++g_missionframecounts.cObjectivesRefresh;
}

void WindDirectionRefresh()
{
    ++g_missionframecounts.cWindRefresh;
}
