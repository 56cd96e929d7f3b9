#pragma once

#include "ne/core/ary.h"
#include "ne/mission/taskgraph.h"

struct STaskGraphImage;

// The conversation layer's records keyed by task path. The task graph asks it whether an
// auto-complete element with the activity flag is held back by a record of the instance's
// path, and hands it each graph that goes live. The records are filled with the
// conversation records that own them. Main thread.
class CPathRecordTable
{
public:
    bool FHoldsPath(const STaskPath &path) const;
    // The table follows the graph that went live.
    void Rebuild(const STaskGraphImage *pimage);

    const STaskGraphImage *m_pimage = nullptr;
    CAry<STaskPath> m_arypath;
};

extern CPathRecordTable g_pathrecordtable;
