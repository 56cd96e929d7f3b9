#pragma once

#include "ne/core/allocstack.h"
#include "ne/core/hashname.h"
#include "ne/mission/taskgraphimage.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/taskstatescratch.h"
#include "tools/tgc/tgc.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// A manager of the test's own that records what its commit handlers are told, in order.
class CTaskGraphProbe : public CTaskGraphMgr
{
public:
    void OnNodePhaseChanged(const STaskNode *pnode, int phaseOld, int phaseNew, int32_t reason) override
    {
        m_atrace.push_back("phase " + Name(pnode->m_hash) + " " + std::to_string(phaseOld) + ">" +
                           std::to_string(phaseNew));
        CTaskGraphMgr::OnNodePhaseChanged(pnode, phaseOld, phaseNew, reason);
    }
    void OnInstanceStateChanged(const STaskInst *pinst, int stateOld, int stateNew, int32_t reason,
                                CAry<const STaskNode *> *parypnode) override
    {
        m_atrace.push_back("inst " + Name(pinst->m_hash) + " " + std::to_string(stateOld) + ">" +
                           std::to_string(stateNew));
        m_acause.push_back(m_causeCur);
        if (m_pfnOnInstance)
            m_pfnOnInstance(this, pinst);
        CTaskGraphMgr::OnInstanceStateChanged(pinst, stateOld, stateNew, reason, parypnode);
    }
    void OnNodeStatusChanged(const STaskNode *pnode, int statusOld, int statusNew, int32_t reason) override
    {
        m_atrace.push_back("status " + Name(pnode->m_hash) + " " + std::to_string(statusOld) + ">" +
                           std::to_string(statusNew));
        CTaskGraphMgr::OnNodeStatusChanged(pnode, statusOld, statusNew, reason);
    }

    std::string Name(uint64_t hash) const
    {
        const char *psz = PszTaskName(hash);
        return psz ? psz : "?";
    }

    std::vector<std::string> m_atrace;
    std::vector<uint64_t> m_acause; // the commit's cause as each instance handler saw it
    void (*m_pfnOnInstance)(CTaskGraphProbe *pmgr, const STaskInst *pinst) = nullptr;
};

struct STaskGraphFixture : ::testing::Test
{
    // Compiles and binds the text; the graph stays at live level 1.
    void Bind(const char *pszText)
    {
        std::string strError;
        ASSERT_TRUE(TgcCompile(pszText, &m_blob, &strError)) << strError;
        ASSERT_TRUE(m_graph.FLoad(m_blob.data(), m_blob.size()));
        ASSERT_TRUE(m_mgr.Bind(m_graph.PImage(), m_graph.CbImage()));
    }
    // Binds and goes live as a new story game.
    void Live(const char *pszText)
    {
        Bind(pszText);
        m_mgr.GoLive(nullptr, 1);
        m_mgr.m_atrace.clear();
    }

    const STaskInst *I(const char *pszLabel) const
    {
        const uint64_t hash = uint64_t(HashName(pszLabel));
        for (int i = 0; i < m_mgr.m_cinst; ++i) {
            if (m_mgr.m_apinst[i]->m_hash == hash)
                return m_mgr.m_apinst[i];
        }
        ADD_FAILURE() << "no instance " << pszLabel;
        return nullptr;
    }
    const STaskNode *N(const char *pszLabel) const
    {
        return m_mgr.PTaskNodeByName(uint64_t(HashName(pszLabel)));
    }
    int S(const char *pszLabel) const { return m_mgr.RunStateOf(I(pszLabel)); }
    // The committed states of the instances, in index order, as digits.
    std::string States() const
    {
        std::string str;
        for (int i = 0; i < m_mgr.m_cinst; ++i)
            str += char('0' + m_mgr.RunStateByIndex(int16_t(i)));
        return str;
    }
    // Works one requested state out on a scratch and commits it.
    void SetAndCommit(const char *pszLabel, int state)
    {
        CAllocStackFrame frame;
        CTaskStateScratch scratch(&m_mgr);
        m_mgr.SetTaskState(&scratch, I(pszLabel), state, true);
        m_mgr.CommitScratch(scratch, TSEEKK_None, ~0ull);
    }

    std::vector<uint8_t> m_blob;
    CTaskGraphBlob m_graph;
    CTaskGraphProbe m_mgr;
};
