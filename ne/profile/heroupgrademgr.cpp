#include "ne/profile/heroupgrademgr.h"

#include "ne/mission/taskgraphmgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/reflect/classfactory.h"

namespace {

CHeroUpgradeManager *s_pmgrHeroUpgrade = nullptr;

} // namespace

extern const uint32_t g_cbCHeroUpgradeManager = sizeof(CHeroUpgradeManager);

void *PvCreateCHeroUpgradeManager(void *pvArena)
{
    return PvCreateBasic<CHeroUpgradeManager>(pvArena);
}

void DestroyCHeroUpgradeManager(void *pv)
{
    DeleteVirtualObject(pv);
}

CHeroUpgradeManager::CHeroUpgradeManager()
{
    s_pmgrHeroUpgrade = this;
}

CHeroUpgradeManager::~CHeroUpgradeManager()
{
    // A second manager that came and went leaves the registered one in place.
    if (s_pmgrHeroUpgrade == this)
        s_pmgrHeroUpgrade = nullptr;
}

CHeroUpgradeManager *PHeroUpgradeMgr()
{
    return s_pmgrHeroUpgrade;
}

int32_t CGameState::GetItemKindCount(int32_t hupk)
{
    const int32_t cEarned = g_taskgraphmgr.GetKindCount(hupk);
    SSaveSlot *pslot = PSlot();
    if (!pslot || hupk < 0 || hupk >= kcHupk)
        return cEarned;
    return cEarned + pslot->m_acHupkBonus[hupk] - pslot->m_acHupkSpent[hupk];
}

void CGameState::ResetHeroUpgradeSlot(int32_t hupk)
{
    SSaveSlot *pslot = PSlot();
    if (!pslot || hupk < 0 || hupk >= kcHupk || pslot->m_acHupkLimit[hupk] == 0)
        return;
    pslot->m_acHupkLimit[hupk] = 0;
    MarkChanged(PROFILESECTIONK_Progress);
    RequestSaveBasic();
}

void CGameState::RefreshItemTotals()
{
    SSaveSlot *pslot = PSlot();
    if (!pslot)
        return;
    bool fChanged = false;
    for (int32_t hupk = 0; hupk < kcHupk; ++hupk) {
        const int32_t c = GetItemKindCount(hupk);
        if (pslot->m_acHupkLimit[hupk] != c) {
            pslot->m_acHupkLimit[hupk] = c;
            fChanged = true;
        }
    }
    if (!fChanged)
        return;
    MarkChanged(PROFILESECTIONK_Progress);
    RequestSaveBasic();
}
