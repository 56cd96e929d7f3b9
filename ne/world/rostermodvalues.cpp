#include "ne/world/rostermodvalues.h"

#include "ne/object/volume.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicetype.h"
#include "ne/world/roster.h"

namespace {

// Every referenced class derives from the object root alone, so the root sits at the start of
// the object and the holder word can be registered as a root pointer.
template <class T> void SetWeak(T **pp, T *p)
{
    SetTrackedRef(reinterpret_cast<CBasic **>(pp), reinterpret_cast<CBasic *>(p));
}

// The object elements of a list, in order; nothing for a list of another kind.
template <class F> void ForEachObject(const CSpliceList *plist, F f)
{
    if (!plist || plist->kind != kVarkObject)
        return;
    for (int i = 0; i < plist->count; ++i)
        f(*static_cast<CBasic **>(plist->PvAt(i)));
}

} // namespace

void SRosterModValues::Init(int32_t pri)
{
    Clear();
    m_pri = pri;
    m_traitExtra = -1;
    m_grfAbilityEnabled = 0;
    m_grfAbilityDisabled = 0;
    m_combatantkForced = -1;
    m_relationForced = -1;
    m_buddyLevelForced = -1;
    m_factionOverride = -1;
}

void SRosterModValues::Clear()
{
    m_aryprosterEnemy.Clear();
    m_aryidTag.Free();
    SetWeak(&m_pvolumeCombatSupport, static_cast<CVolume *>(nullptr));
    SetWeak(&m_prosterMountSource, static_cast<CRoster *>(nullptr));
    SetWeak(&m_pshapeMeleeBounds, static_cast<CShape *>(nullptr));
}

void SRosterModValues::CopyFrom(const SRosterModValues &values)
{
    if (&values == this)
        return;
    m_pri = values.m_pri;
    m_aryprosterEnemy.Clear();
    for (CRoster *proster : values.m_aryprosterEnemy)
        m_aryprosterEnemy.Append(proster);
    m_aryidTag.CopyFrom(values.m_aryidTag.begin(), values.m_aryidTag.end());
    SetCombatSupportVolume(values.m_pvolumeCombatSupport);
    SetMountSource(values.m_prosterMountSource);
    SetMeleeBoundsShape(values.m_pshapeMeleeBounds);
    m_traitExtra = values.m_traitExtra;
    m_grfAbilityEnabled = values.m_grfAbilityEnabled;
    m_grfAbilityDisabled = values.m_grfAbilityDisabled;
    m_combatantkForced = values.m_combatantkForced;
    m_relationForced = values.m_relationForced;
    m_buddyLevelForced = values.m_buddyLevelForced;
    m_factionOverride = values.m_factionOverride;
}

void SRosterModValues::SetEnemyRosters(const CSpliceList *plist)
{
    m_aryprosterEnemy.Clear();
    ForEachObject(plist, [this](CBasic *pobj) {
        if (CRoster *proster = PRosterOf(pobj))
            m_aryprosterEnemy.Append(proster);
    });
}

void SRosterModValues::SetTrainingTags(const CSpliceList *plist)
{
    m_aryidTag.Free();
    if (!plist || plist->kind != kVarkOid)
        return;
    for (int i = 0; i < plist->count; ++i)
        m_aryidTag.Append(*static_cast<const uint64_t *>(plist->PvAt(i)));
}

void SRosterModValues::SetCombatSupportVolume(CVolume *pvolume)
{
    SetWeak(&m_pvolumeCombatSupport, pvolume);
}

void SRosterModValues::SetMountSource(CRoster *proster)
{
    SetWeak(&m_prosterMountSource, proster);
}

void SRosterModValues::SetMeleeBoundsShape(CShape *pshape)
{
    SetWeak(&m_pshapeMeleeBounds, pshape);
}

void SRosterModValues::AddEnemyRoster(CRoster *proster)
{
    for (CRoster *p : m_aryprosterEnemy) {
        if (p == proster)
            return;
    }
    m_aryprosterEnemy.Append(proster);
}

void SRosterModValues::AddTrainingTag(uint64_t idTag)
{
    for (uint64_t id : m_aryidTag) {
        if (id == idTag)
            return;
    }
    m_aryidTag.Append(idTag);
}

int32_t *SRosterModValues::PIntField(int32_t rmv)
{
    switch (rmv) {
    case RMVK_EnabledAbilities:
        return &m_grfAbilityEnabled;
    case RMVK_DisabledAbilities:
        return &m_grfAbilityDisabled;
    case RMVK_ExtraTrait:
        return &m_traitExtra;
    case RMVK_CombatantKind:
        return &m_combatantkForced;
    case RMVK_HeroRelationship:
        return &m_relationForced;
    case RMVK_BuddyLevel:
        return &m_buddyLevelForced;
    case RMVK_OverrideFaction:
        return &m_factionOverride;
    default:
        return nullptr;
    }
}

int32_t SRosterModValues::IntField(int32_t rmv) const
{
    const int32_t *pn = const_cast<SRosterModValues *>(this)->PIntField(rmv);
    return pn ? *pn : 0;
}
