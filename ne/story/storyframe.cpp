#include "ne/story/storyframe.h"

SStoryFrameCounts g_storyframecounts;

void StoryPrePass()
{
    ++g_storyframecounts.cPrePass;
}

void StoryFramePass()
{
    ++g_storyframecounts.cFramePass;
}

void StoryComponentManagerReset()
{
    ++g_storyframecounts.cManagerReset;
}

void StoryResetForLoad()
{
    ++g_storyframecounts.cResetForLoad;
}
