#include "ne/world/rostermod.h"

#include "ne/reflect/classrec.h"
#include "ne/world/roster.h"

extern const uint32_t g_cbCRosterMod = sizeof(CRosterMod);

CRosterMod::CRosterMod(CRoster *proster, const SRosterModValues &values)
{
    m_values.CopyFrom(values);
    SetOwner(proster);
}

CRosterMod::~CRosterMod()
{
    SetOwner(nullptr);
}

void CRosterMod::SetOwner(CRoster *proster)
{
    if (proster == m_proster)
        return;
    if (m_proster)
        m_proster->DetachMod(this);
    SetTrackedRef(reinterpret_cast<CBasic **>(&m_proster), proster);
    if (proster)
        proster->AttachMod(this);
}

void CRosterMod::RefreshOwner()
{
    if (m_proster)
        m_proster->MergeMods();
}

void CRosterMod::StoreModInt(int32_t rmv, int32_t value)
{
    if (int32_t *pn = m_values.PIntField(rmv)) {
        *pn = value;
        RefreshOwner();
    }
}

CRosterMod *PRosterModNew(CRoster *proster, const SRosterModValues &values)
{
    CRosterMod *pmod = new CRosterMod(proster, values);
    ++pmod->refcount;
    return pmod;
}

void ReleaseRosterMod(CRosterMod **ppmod)
{
    DropObjectRef(reinterpret_cast<CBasic **>(ppmod));
}

void CreateRosterMod(CRoster *proster, CRosterMod **ppmodOut, int32_t grfEnabled, int32_t grfDisabled,
                     int32_t traitExtra, int32_t combatantk, const CSpliceList *plistEnemy, CVolume *pvolume,
                     int32_t relation, int32_t buddyLevel, CRoster *prosterMount,
                     const CSpliceList *plistTags, int32_t pri)
{
    SRosterModValues values(pri);
    CRosterMod *pmod = PRosterModNew(proster, values);
    *ppmodOut = pmod;
    SRosterModValues &v = pmod->m_values;
    // Each field in turn, the roster re-merging after each as a script store would.
    v.m_grfAbilityEnabled = grfEnabled;
    pmod->RefreshOwner();
    v.m_grfAbilityDisabled = grfDisabled;
    pmod->RefreshOwner();
    v.m_traitExtra = traitExtra;
    pmod->RefreshOwner();
    v.m_combatantkForced = combatantk;
    pmod->RefreshOwner();
    v.SetEnemyRosters(plistEnemy);
    pmod->RefreshOwner();
    v.SetCombatSupportVolume(pvolume);
    pmod->RefreshOwner();
    v.m_relationForced = relation;
    pmod->RefreshOwner();
    v.m_buddyLevelForced = buddyLevel;
    pmod->RefreshOwner();
    v.SetMountSource(prosterMount);
    pmod->RefreshOwner();
    v.SetTrainingTags(plistTags);
    pmod->RefreshOwner();
}
