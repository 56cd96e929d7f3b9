#pragma once

#include "ne/core/hashname.h"
#include "ne/mission/taskgraphimage.h"
#include "ne/mission/taskgraphmgr.h"
#include "tools/tgc/tgc.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// A task graph compiled from its text and bound to the process's one manager; the graph is
// reset when the test's scope ends. Tests check FBound before using the manager.
struct SBoundTaskGraph
{
    explicit SBoundTaskGraph(const char *pszText)
    {
        std::vector<uint8_t> blob;
        std::string strError;
        EXPECT_TRUE(TgcCompile(pszText, &blob, &strError)) << strError;
        m_fBound = !blob.empty() && m_graph.FLoad(blob.data(), blob.size()) &&
                   PTaskGraphMgr()->Bind(m_graph.PImage(), m_graph.CbImage());
    }
    ~SBoundTaskGraph() { PTaskGraphMgr()->ResetTaskGraph(); }
    SBoundTaskGraph(const SBoundTaskGraph &) = delete;
    SBoundTaskGraph &operator=(const SBoundTaskGraph &) = delete;

    CTaskGraphBlob m_graph;
    bool m_fBound = false;

    // The path of the bound graph's instance of that name; a failure and the empty path when
    // there is none.
    static STaskPath PathOfInst(const char *psz)
    {
        const STaskInst *pinst = PInstNamed(psz);
        return pinst ? PTaskGraphMgr()->PathOfInst(pinst) : STaskPath();
    }
    // The bound graph's instance of that name; a failure and null when there is none.
    static const STaskInst *PInstNamed(const char *psz)
    {
        const CTaskGraphMgr *pmgr = PTaskGraphMgr();
        for (int i = 0; i < pmgr->m_cinst; ++i)
            if (pmgr->m_apinst[i]->m_hash == uint64_t(HashName(psz)))
                return pmgr->m_apinst[i];
        ADD_FAILURE() << "no instance " << psz;
        return nullptr;
    }
};
