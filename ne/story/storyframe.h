#pragma once

#include <cstdint>

// The story components' frame passes around the first frame-stage list and their world resets;
// each entry counts its calls. The pre-pass is the story update; the world unload empties the
// story's lists. Main thread.
void StoryPrePass();
void StoryFramePass();
void StoryComponentManagerReset(); // world unload
void StoryResetForLoad();          // world reset
// A full reload of the world: the story components start over when they are next built.
void SetStoryResetFlag();
// The story's respawn checkpoint: its task instance while that is live at run state 1, else -1.
int32_t GetRespawnCheckpointTask();
void SetRespawnCheckpointTask(int32_t iinst);
void ClearRespawnCheckpoint();
// The warp's spawn points: the story's mission objects once the mission packs are in, and the
// objects that wait for the path manager once the arrival is placed.
void SpawnMissionObjects();
void SpawnPathManagerObjects();

struct SStoryFrameCounts
{
    int32_t cPrePass = 0;
    int32_t cFramePass = 0;
    int32_t cManagerReset = 0;
    int32_t cResetForLoad = 0;
    uint8_t fReset = 0; // the story components' reset flag
    int32_t iinstRespawnCheckpoint = -1;
    int32_t cSpawnMission = 0;
    int32_t cSpawnPathManager = 0;
};

extern SStoryFrameCounts g_storyframecounts;
