#pragma once

#include "ne/object/so.h"

#include <cstdint>

constexpr int32_t kcidStoryComponent = 98;
constexpr int32_t kcidStoryComponentLast = 139;

// Story states of a component.
enum : int32_t
{
    STORYSTATE_None = -1, // not in the story
    STORYSTATE_PreActive = 0,
    STORYSTATE_Active = 1,
    STORYSTATE_PostActive = 2,
};

// The base of every mission step: a world object that belongs to a task of a mission and whose
// story state says whether it is ahead of its task, the current step or past it. Components whose
// state may have changed wait in the state queue until the next resolve; every component in the
// story is on the active list, which the story update walks once a frame. Task owners are not
// built yet: a component without one is Active while it is added to the world. Main thread.
class CStoryComponent : public CSo
{
public:
    ~CStoryComponent() override;
    QM_CLASS_IDENTITY(kcidStoryComponent)

    bool FInStory() const { return m_state == STORYSTATE_PreActive || m_state == STORYSTATE_Active; }

    // Queues the component, and its story children after it, for the next resolve.
    void MarkStateDirty();
    // The state the component should be in now.
    int32_t EvaluateState() const;
    // The state its story children take: its own evaluated state.
    virtual int32_t GetChildState(const CStoryComponent *pcompChild) const;

    // Drains the state queue and applies the changes: leavers first, then components becoming
    // PostActive, then those becoming PreActive or Active, each group in queue order.
    static void ResolveStates();
    // The story's frame: resolves the queue, then updates every component on the active list.
    static void UpdateAll();
    // World unload: both lists are emptied.
    static void ResetLists();

    // Added to the world out of the story: queued to be resolved. Removed: out of the story at
    // once. Despawned: out of the queue.
    void OnAdd() override;
    void OnRemove() override;
    void Despawn() override;

    virtual void UpdatePreActive() {}
    virtual void UpdateActive(bool fPostActive) { (void)fPostActive; }
    // Entering the story joins the active list, leaving it leaves the list and the world.
    virtual void OnStateChanged(int32_t stateOld, int32_t stateNew);

    bool FOnActiveList() const;
    bool FQueued() const;

    int32_t m_state = STORYSTATE_None; // "state"
    int32_t m_stateEvaluated = STORYSTATE_None;
    int32_t m_iQueue = -1; // position in the queue while it is resolved
    uint8_t m_fChanging = 0;
    uint8_t m_fForcedOff = 0;

private:
    void UnlinkQueue();
    void UnlinkActive();

    CStoryComponent *m_pcompQueueNext = nullptr;
    CStoryComponent *m_pcompQueuePrev = nullptr;
    CStoryComponent *m_pcompActiveNext = nullptr;
    CStoryComponent *m_pcompActivePrev = nullptr;

    friend struct SStoryList;
};
