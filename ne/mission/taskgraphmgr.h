#pragma once

#include "ne/core/ary.h"

#include <cstdint>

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

    // Tells the profile whether the tracked mission's kind allows saving; the world's process
    // queue asks for it when the last priority-0 process has ended.
    void ReportSaveKind();

    // The state nibble of the task at a task slot (0 not started, 2 to 7
    // finished); -1 for a slot outside the bound graph's task table.
    int TaskStateOfSlot(int iSlot) const;

    CAry<int32_t> m_arywTaskState; // the task-state word of each task slot; empty until a graph binds
};

CTaskGraphMgr *PTaskGraphMgr();
extern CTaskGraphMgr g_taskgraphmgr;
