#pragma once

#include <cstdint>

// The story components' frame passes around the first frame-stage list and their world resets;
// each entry counts its calls. The pre-pass is the story update; the world unload empties the
// story's lists. Main thread.
void StoryPrePass();
void StoryFramePass();
void StoryComponentManagerReset(); // world unload
void StoryResetForLoad();          // world reset

struct SStoryFrameCounts
{
    int32_t cPrePass = 0;
    int32_t cFramePass = 0;
    int32_t cManagerReset = 0;
    int32_t cResetForLoad = 0;
};

extern SStoryFrameCounts g_storyframecounts;
