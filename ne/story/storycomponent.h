#pragma once

#include "ne/object/so.h"

#include <cstdint>

constexpr int32_t kcidStoryComponent = 98;

// Story states of a component.
enum : int32_t
{
    STORYSTATE_None = -1, // not in the story
    STORYSTATE_PreActive = 0,
    STORYSTATE_Active = 1,
    STORYSTATE_PostActive = 2,
};

// The base of every mission step: a world object that belongs to a task of a mission and whose
// story state says whether it is ahead of its task, the current step or past it. Main thread.
class CStoryComponent : public CSo
{
public:
    QM_CLASS_IDENTITY(kcidStoryComponent)

    bool FInStory() const { return m_state == STORYSTATE_PreActive || m_state == STORYSTATE_Active; }

    int32_t m_state = STORYSTATE_None; // "state"
};
