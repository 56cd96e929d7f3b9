#include "ne/story/storyframe.h"

#include "ne/mission/taskgraphmgr.h"
#include "ne/story/storycomponent.h"

SStoryFrameCounts g_storyframecounts;

void StoryPrePass()
{
    ++g_storyframecounts.cPrePass;
    CStoryComponent::UpdateAll();
}

void StoryFramePass()
{
    ++g_storyframecounts.cFramePass;
}

void StoryComponentManagerReset()
{
    ++g_storyframecounts.cManagerReset;
    CStoryComponent::ResetLists();
}

void StoryResetForLoad()
{
    ++g_storyframecounts.cResetForLoad;
}

void SetStoryResetFlag()
{
    g_storyframecounts.fReset = 1;
}

int32_t GetRespawnCheckpointTask()
{
    const int32_t iinst = g_storyframecounts.iinstRespawnCheckpoint;
    if (iinst < 0 || !g_taskgraphmgr.PInst(int16_t(iinst)))
        return -1;
    return g_taskgraphmgr.RunStateByIndex(int16_t(iinst)) == 1 ? iinst : -1;
}

void SetRespawnCheckpointTask(int32_t iinst)
{
    g_storyframecounts.iinstRespawnCheckpoint = iinst;
}

void ClearRespawnCheckpoint()
{
    g_storyframecounts.iinstRespawnCheckpoint = -1;
}

void SpawnMissionObjects()
{
    ++g_storyframecounts.cSpawnMission;
}

void SpawnPathManagerObjects()
{
    ++g_storyframecounts.cSpawnPathManager;
}
