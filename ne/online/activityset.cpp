#include "ne/online/activityset.h"

#include "ne/mission/taskgraphmgr.h"
#include "ne/online/hashnames.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/gamemode.h"
#include "ne/world/worldmgr.h"

namespace {

// HeroDestinationEntered, HeroDestinationExited, MissionStateChanged, HeroAbilityChangeState.
constexpr int32_t s_asignalFollowed[] = {83, 84, 169, 80};

void BuildEntries(std::vector<CActivityEntry> &aryentry, activityentryk kind,
                  const SDataList<SWqActivitySetData::SRecord> &list)
{
    aryentry.clear();
    for (const SWqActivitySetData::SRecord &rec : list) {
        const uint64_t id = rec.m_pszName ? RegisterHashName(rec.m_pszName, false) : ~0ull;
        aryentry.emplace_back(kind, id, &rec);
    }
}

CActivityEntry *PFindIn(std::vector<CActivityEntry> &aryentry, uint64_t id)
{
    for (CActivityEntry &entry : aryentry) {
        if (entry.m_id == id)
            return &entry;
    }
    return nullptr;
}

} // namespace

QM_DEFINE_DATA_FACTORY(SWqActivitySetData, kcidWqActivitySetData)

CActivitySet g_activityset;

CActivityEntry::CActivityEntry(activityentryk kind, uint64_t id, const SWqActivitySetData::SRecord *pdata)
    : m_kind(kind), m_id(id), m_pdata(pdata)
{
    Reset();
}

void CActivityEntry::Reset()
{
    m_fAvailable = m_kind == ACTIVITYENTRYK_Activity && m_pdata ? m_pdata->m_fDefaultAvailable : 0;
    m_fStarted = 0;
    m_outcome = -1;
}

void CActivitySet::Init(SLoadable *pload)
{
    CActivitySet &set = g_activityset;
    if (set.m_pdata)
        return;
    const auto *pdata = static_cast<const SWqActivitySetData *>(pload);
    set.m_pdata = pdata;
    BuildEntries(set.m_aryactivity, ACTIVITYENTRYK_Activity, pdata->m_aactivity);
    BuildEntries(set.m_arytask, ACTIVITYENTRYK_Task, pdata->m_atask);
    BuildEntries(set.m_arysubtask, ACTIVITYENTRYK_SubTask, pdata->m_asubtask);
    for (int32_t signal : s_asignalFollowed)
        set.Subscribe(signal);
}

void CActivitySet::Unload(SLoadable *pload)
{
    CActivitySet &set = g_activityset;
    // A set that Init ignored leaves the one in use alone.
    if (!set.m_pdata || set.m_pdata != pload)
        return;
    set.m_pdata = nullptr;
    set.m_aryactivity.clear();
    set.m_arytask.clear();
    set.m_arysubtask.clear();
    set.m_inodeFocus = -1;
    set.m_fBound = 0;
    set.m_fPublished = 0;
    for (int32_t signal : s_asignalFollowed)
        set.Unsubscribe(signal);
}

void CActivitySet::OnSignal(int32_t, CSignalArgs *)
{
    // Every followed signal leads to refreshes of published entries; nothing is published
    // before the set reports to the platform.
}

CActivityEntry *CActivitySet::PFind(uint64_t id)
{
    if (CActivityEntry *pentry = PFindIn(m_aryactivity, id))
        return pentry;
    if (CActivityEntry *pentry = PFindIn(m_arytask, id))
        return pentry;
    return PFindIn(m_arysubtask, id);
}

uint64_t CActivitySet::ModeActivityId(int32_t mode) const
{
    if (!m_pdata)
        return ~0ull;
    for (const SWqActivitySetData::SModeActivity &modeact : m_pdata->m_amodeactivity) {
        if (modeact.m_mode == mode)
            return modeact.m_id;
    }
    return ~0ull;
}

void CActivitySet::Publish()
{
    if (!m_pdata || g_worldmgr.FIsTitleWorld())
        return;
    m_fPublished = 1;
}

bool CActivitySet::EndPending()
{
    if (m_idPendingLaunch == ~0ull)
        return false;
    const uint64_t id = m_idPendingLaunch;
    m_idPendingLaunch = ~0ull;
    LaunchActivity(id);
    return true;
}

void CActivitySet::LaunchActivity(uint64_t id)
{
    const CActivityEntry *pentry = PFind(id);
    if (!pentry || !pentry->m_fAvailable || pentry->m_iinstStart < 0 ||
        g_gamemodeCurrent == kGamemodeSagewind)
        return;
    const STaskInst *pinst = g_taskgraphmgr.PInst(pentry->m_iinstStart);
    const STaskNode *pnode = pinst ? pinst->PNode() : nullptr;
    if (pnode && pnode != g_taskgraphmgr.m_pnodeTracked)
        g_taskgraphmgr.SetTrackedMission(pnode, true, true);
}
