#pragma once

#include "ne/core/jobdep.h"
#include "ne/core/jobmgr.h"

#include <utility>

class CTexman;

// The streaming manager's four job batches, held back one behind the other: the snapshot
// releases the measure, the measure the merge, the merge the query batch. Built by SubmitJobs on
// the main thread; waited for and reset by FinishJobs.
struct STexmanJobs
{
    static constexpr int s_cSnapshot = 6;
    static constexpr int s_cMeasure = 5;

    CJobBatchFixed<s_cSnapshot> m_snapshot;
    CJobBatchFixed<s_cMeasure> m_measure;
    CJobBatchFixed<2> m_merge;
    CJobBatchFixed<1> m_queries;
    CJobDependency m_depSnapshot;
    CJobDependency m_depMeasure;
    CJobDependency m_depMerge;
    std::pair<CTexman *, int> m_aargSnapshot[s_cSnapshot];
    std::pair<CTexman *, int> m_aargMeasure[s_cMeasure];
    bool m_fSubmitted = false;
};
