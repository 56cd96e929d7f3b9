#include "ne/mission/taskgraphmgr.h"

#include "ne/converse/rewardtables.h"
#include "ne/core/hashname.h"
#include "ne/mission/taskgraph.h"

#include <algorithm>
#include <iterator>

// The reward split over the pools and the carry-over ledger. No reward table is loaded yet, so
// there is nothing to split and no ledger to build. The potential totals of the graph.

void CTaskGraphMgr::ComputeRewardSplit() {}

void CTaskGraphMgr::BuildLedger() {}

namespace {

constexpr int32_t kcurrencyExperienceMain = 0;
constexpr int32_t kcurrencyExperienceOskel = 1;
constexpr uint32_t knodekSystemic = 26; // counts for both worlds
constexpr uint32_t knodekNoExperience = 27;

} // namespace

bool CTaskGraphMgr::ComputePotentialTotals()
{
    if (m_fPotentialComputed)
        return true;
    if (!m_pimage || !FExperienceTableLoaded())
        return false;
    std::fill(std::begin(m_acurrencyPotential), std::end(m_acurrencyPotential), 0);
    const auto add = [this](int32_t currency, int32_t amount) {
        if (currency >= 0 && currency < kcCurrencyPotential)
            m_acurrencyPotential[currency] += amount;
    };
    for (int16_t i = 0; i < m_cinst; ++i) {
        const STaskInst &inst = *m_apinst[i];
        if (!(inst.m_grfElemKind & (1ull << TASKELEMK_Reward)))
            continue;
        for (int iElem = 0; iElem < inst.m_celem; ++iElem) {
            const STaskElement &elem = *inst.m_apelem[iElem];
            if (elem.m_kind == TASKELEMK_Reward)
                add(elem.m_nSecond, elem.m_n);
        }
    }
    const int64_t idOskel = HashName("oskel");
    for (int16_t i = 0; i < m_cnode; ++i) {
        const STaskNode &node = *m_apnode[i];
        if (node.m_fAlias || node.m_nodek == knodekNoExperience)
            continue;
        const int32_t xp = GetRewardKindAmount(int32_t(node.m_idReward));
        if (node.m_nodek == knodekSystemic) {
            add(kcurrencyExperienceMain, xp);
            add(kcurrencyExperienceOskel, xp);
            continue;
        }
        const char *pszWorld;
        const int64_t idWorld = GetWorldOriginOfPath(PathOfNode(&node), &pszWorld);
        add(idWorld == idOskel ? kcurrencyExperienceOskel : kcurrencyExperienceMain, xp);
    }
    m_fPotentialComputed = 1;
    return true;
}

int32_t CTaskGraphMgr::PotentialTotal(int32_t hupk) const
{
    return m_fPotentialComputed && hupk >= 0 && hupk < kcCurrencyPotential ? m_acurrencyPotential[hupk] : 0;
}

int32_t CTaskGraphMgr::GetKindCount(int32_t hupk) const
{
    return hupk >= 0 && hupk < kcCurrencyPotential ? m_acurrencyEarned[hupk] : 0;
}
