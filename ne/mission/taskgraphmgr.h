#pragma once

#include "ne/core/ary.h"

#include <cstdint>

class CLo;

// The most ids a task path holds.
constexpr int kcTaskPathMax = 5;

// A task path: task name ids, outermost first.
struct STaskPath
{
    const uint64_t *m_aid = nullptr;
    int m_c = 0;
};

// A static task node of the bound graph, known by its path.
struct STaskNode
{
    uint64_t m_aid[kcTaskPathMax] = {};
    int m_c = 0;
};

// What a task-state subscriber is handed: the live task instance or the
// static node it stands for.
struct STaskThunk
{
    const void *m_ptask = nullptr;
    bool m_fLive = false; // from the task-thunk slot heap; else from the heap
};

// The one task-graph manager of the process, reached through PTaskGraphMgr: it binds the
// missions' compiled task graph and keeps its live state. No graph can be bound yet, so every
// operation below finds nothing to work on. Main thread only, no lock.
class CTaskGraphMgr
{
public:
    // Start-up: the pack request that keeps the current world's mission packs loaded.
    void CreateMissionPackRequest();

    // Per frame, in this order, early in the frame.
    void FlushCompletionRequests(bool fForce);
    void DrainEventQueue();
    void UpdatePolycutPreload();
    void UpdateMissionPackRequest();

    // Per frame, after a simulating world update.
    void EndSimulation();

    // The time of day entered another period: the conditions keyed "TIME_OF_DAY", "IS_DAY"
    // and "IS_NIGHT" are evaluated again.
    void OnTimeOfDayChanged();
    // Tells the profile whether the tracked mission's kind allows saving; the world's process
    // queue asks for it when the last priority-0 process has ended.
    void ReportSaveKind();

    // The state nibble of the task at a task slot (0 not started, 2 to 7
    // finished); -1 for a slot outside the bound graph's task table.
    int TaskStateOfSlot(int iSlot) const;

    // The live task instance of a path of at least generation genMin; none
    // until a graph runs.
    const void *PTaskInstByPath(const STaskPath &path, const void *pvUnused, int genMin) const;
    // The static task node of a path, or null.
    const STaskNode *PTaskNodeByPath(const STaskPath &path) const;
    // Task-state subscribers by path. A subscriber unsubscribes before it
    // dies; a second subscription of the same pair changes nothing.
    void Subscribe(const STaskPath &path, CLo *plo);
    void Unsubscribe(const STaskPath &path, CLo *plo);
    int CSubscriber(const STaskPath &path) const;

    // One subscription.
    struct SSubscription
    {
        STaskNode m_path;
        CLo *m_plo;
    };

    CAry<int32_t> m_arywTaskState; // the task-state word of each task slot; empty until a graph binds
    CAry<STaskNode> m_arynode;     // the bound graph's static task nodes; empty until a graph binds
    CAry<SSubscription> m_arysub;
};

CTaskGraphMgr *PTaskGraphMgr();
// A thunk for a task: from the task-thunk slot heap for a live instance,
// else from the heap; FreeTaskThunk returns it where it came from.
STaskThunk *PTaskThunkNew(const void *ptask, bool fLive);
void FreeTaskThunk(STaskThunk *pthunk);
extern CTaskGraphMgr g_taskgraphmgr;
