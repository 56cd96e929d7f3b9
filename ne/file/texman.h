#pragma once

#include "ne/core/ary.h"

#include <cstdint>

class CGlobSet;

// A texture or mesh the manager knows by its 64-bit name hash. So far only its name.
struct STexmanResource
{
    uint64_t hash;
};

// The marks of one level: the textures and meshes a world's stream-asset
// state holds. Main thread.
class CTexmanLevel
{
public:
    // Clears the marks the level's lists name and frees the lists.
    void ClearMarks();
};

// The texture and mesh streaming manager. One global object; main thread
// (the streaming jobs read it only between their submission and FinishJobs).
class CTexman
{
public:
    // Start-up phase 2: the manager's tables.
    void Init();
    // Waits for the streaming jobs of the last step; every change to the
    // tables the jobs read calls it first.
    void FinishJobs();
    // The step of the pack tick: the streaming selection and its jobs.
    void Step();
    // Lets finished reads complete while a pack waits for them.
    void PollReads();
    // A new texture budget from the graphics settings; a budget below the start-up one asks
    // for a defragmentation of the texture heap. The flag stays until the heap is defragmented.
    void NoteMemoryPressure(uint64_t cbBudget);

    // The streaming queue of model instances whose textures and meshes are kept streaming;
    // an instance's queue index says where it sits (-1: not queued).
    void PushQueue(CGlobSet *pinst);
    void RemoveQueue(CGlobSet *pinst);
    // The instance's streaming record follows its display bits.
    void RefreshStreamingRecord(CGlobSet *pinst);

    // The record of a name hash; null when unknown and for the hash -1.
    STexmanResource *PFindResource(uint64_t hash) const;
    // Makes a loaded record known under its hash, replacing an earlier one; null forgets it.
    void SetResource(uint64_t hash, STexmanResource *pres);

    CAry<CGlobSet *> m_apinstQueue{MEMK_Ary};
    CAry<STexmanResource *> m_apres{MEMK_Ary}; // the known records, not owned
    uint64_t m_cbBudgetStartup = 0;            // bytes, set by Init
    uint64_t m_cbBudget = 0;                   // bytes, the budget in force
    bool m_fDefragPending = false;

    CTexmanLevel m_level; // the current world's marks
};

extern CTexman g_texman;
