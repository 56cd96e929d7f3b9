#pragma once

#include <cstdint>

// The mission task graph's frame passes that the world runs around its frame-stage lists, and
// its world resets. Each counts its calls until the graph's side of them is built. Main thread.
void WaypointSetRefresh();          // after the first list
void MissionFramePassB(bool fFull); // after the first list
void MissionLateFramePass();        // before the late lists
void MissionTrackerReset();         // world unload
void MissionGraphResetA();          // world unload
void MissionGraphResetB();          // world unload
void MissionResetForLoad();         // world reset
// Around a warp: the hero destinations are cleared as the old world unloads; they, the
// waypoints' set, the destination objects and the objectives are refreshed once it has ended,
// and the wind direction recomputed from its angle.
void HeroDestinationsClear();
void HeroDestinationsRefresh();
void HeroDestinationObjectsRefresh();
void ObjectivesRefresh();
void WindDirectionRefresh();

struct SMissionFrameCounts
{
    int32_t cWaypointRefresh = 0;
    int32_t cFramePassB = 0;
    int32_t cLatePass = 0;
    int32_t cTrackerReset = 0;
    int32_t cGraphResetA = 0;
    int32_t cGraphResetB = 0;
    int32_t cResetForLoad = 0;
    int32_t cHeroDestClear = 0;
    int32_t cHeroDestRefresh = 0;
    int32_t cHeroDestObjectsRefresh = 0;
    int32_t cObjectivesRefresh = 0;
    int32_t cWindRefresh = 0;
};

extern SMissionFrameCounts g_missionframecounts;
