#include "ne/converse/rewardtables.h"

#include "ne/mission/taskgraphmgr.h"
#include "ne/reflect/classfactory.h"

#include <algorithm>
#include <iterator>

namespace {

const SLootTableData *s_plootCurrent = nullptr;
int32_t s_aamountExperience[kcRewardKind] = {};
bool s_fExperienceLoaded = false;

} // namespace

QM_DEFINE_DATA_FACTORY(SLootTableData, kcidLootTableData)

QM_DEFINE_DATA_FACTORY(SExperienceTableData, kcidExperienceTableData)

void SLootTableData::Activate(SLoadable *pload)
{
    if (!s_plootCurrent)
        s_plootCurrent = static_cast<SLootTableData *>(pload);
}

void SLootTableData::Deactivate(SLoadable *)
{
    s_plootCurrent = nullptr;
}

const SLootTableData *PLootTableCurrent()
{
    return s_plootCurrent;
}

void SExperienceTableData::Activate(SLoadable *pload)
{
    const auto *pdata = static_cast<SExperienceTableData *>(pload);
    std::fill(std::begin(s_aamountExperience), std::end(s_aamountExperience), 0);
    s_fExperienceLoaded = false;
    for (int32_t i = 0; pdata->m_aamount && i < pdata->m_camount; ++i) {
        const SRewardAmount &amount = pdata->m_aamount[i];
        if (amount.m_kind >= 0 && amount.m_kind < kcRewardKind)
            s_aamountExperience[amount.m_kind] = amount.m_amount;
    }
    s_fExperienceLoaded = true;
    // The graph's potential totals need the amounts; a graph bound earlier gets them now.
    g_taskgraphmgr.ComputePotentialTotals();
}

void SExperienceTableData::Deactivate(SLoadable *)
{
    s_fExperienceLoaded = false;
}

bool FExperienceTableLoaded()
{
    return s_fExperienceLoaded;
}

int32_t GetRewardKindAmount(int32_t kind)
{
    if (!s_fExperienceLoaded || kind < 0 || kind >= kcRewardKind)
        return 0;
    return s_aamountExperience[kind];
}
