#include "ne/story/storyframe.h"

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
