#pragma once

#include "ne/core/jobdep.h"
#include "ne/core/jobmgr.h"
#include "ne/render/commandcontext.h"
#include "ne/render/techniqueref.h"

#include <atomic>
#include <cstdint>

struct SIndexedTechniqueRef
{
    STechniqueRef ref;
    int32_t index;
};

// A technique reference behind a table of one operation that does nothing.
struct STechniqueHolder
{
    const void *pvtable;
    STechniqueRef ref;
};

struct SRenderItem;

// The eight per-frame render-item jobs, each with its own command context and techniques, over
// the pool of render items that draw-list building fills. One global record, built before main.
class CRenderItemJobs
{
public:
    static constexpr int s_cJob = 8;
    static constexpr int s_cItemMax = 32768;

    CRenderItemJobs();
    ~CRenderItemJobs();
    CRenderItemJobs(const CRenderItemJobs &) = delete;
    CRenderItemJobs &operator=(const CRenderItemJobs &) = delete;

    CCommandContext *PContext(int i) { return reinterpret_cast<CCommandContext *>(m_actx[i]); }

    STechniqueRef m_tech0;
    STechniqueRef m_tech1;
    SIndexedTechniqueRef m_techIdx0;
    SIndexedTechniqueRef m_techIdx1;
    STechniqueRef m_tech2;
    SIndexedTechniqueRef m_techIdx2;
    SIndexedTechniqueRef m_techIdx3;
    SIndexedTechniqueRef m_techIdx4;
    STechniqueRef m_tech3;
    STechniqueRef m_tech4;
    STechniqueRef m_tech5;
    STechniqueHolder m_holder0;
    STechniqueHolder m_holder1;
    STechniqueHolder m_holder2;
    STechniqueHolder m_holder3;
    STechniqueRef m_tech6;

    alignas(CCommandContext) unsigned char m_actx[s_cJob][sizeof(CCommandContext)]; // job i records on i
    CJobBatchFixed<s_cJob> m_batch;
    CJobDependency m_dep;
    SRenderItem *m_pItems = nullptr; // null until the front end allocates the pool
    std::atomic<int32_t> m_cItem{0}; // items appended this frame
    bool m_fOverflow = false;        // an item was refused this frame: the pool was full
};

extern CRenderItemJobs g_renderItemJobs;
