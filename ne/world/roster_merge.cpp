#include "ne/character/step.h"
#include "ne/character/stepmod.h"
#include "ne/object/rosterrole.h"
#include "ne/world/roster.h"
#include "ne/world/rostermod.h"

namespace {

// Sort key: ascending priority with the inactive ones last.
int64_t SortKey(int32_t pri)
{
    return pri == kpriRosterModInactive ? INT64_MAX : int64_t(pri);
}

template <class T> void DropCounted(T **pp)
{
    DropObjectRef(reinterpret_cast<CBasic **>(pp));
}

} // namespace

void CRoster::AttachMod(CRosterMod *pmod)
{
    const int64_t key = SortKey(pmod->m_values.m_pri);
    int i = 0;
    while (i < m_arypmod.C() && SortKey(m_arypmod[i]->m_values.m_pri) <= key)
        ++i;
    m_arypmod.Append(pmod);
    for (int j = m_arypmod.C() - 1; j > i; --j)
        m_arypmod[j] = m_arypmod[j - 1];
    m_arypmod[i] = pmod;
    MergeMods();
}

void CRoster::DetachMod(CRosterMod *pmod)
{
    for (int i = 0; i < m_arypmod.C(); ++i) {
        if (m_arypmod[i] == pmod) {
            m_arypmod.RemoveAt(i);
            break;
        }
    }
    // A roster that is going away does not re-apply to members it is letting go.
    if (!(m_bFlags & kfLoDestroying))
        MergeMods();
}

void CRoster::MergeMods()
{
    SRosterModValues &merged = m_valuesMerged;
    merged.Init(kpriRosterModInactive);
    bool fFirst = true;
    for (CRosterMod *pmod : m_arypmod) {
        const SRosterModValues &v = pmod->m_values;
        if (!v.FActive())
            continue;
        if (fFirst) {
            merged.CopyFrom(v);
            fFirst = false;
            continue;
        }
        for (CRoster *proster : v.m_aryprosterEnemy) {
            if (proster)
                merged.AddEnemyRoster(proster);
        }
        for (uint64_t idTag : v.m_aryidTag)
            merged.AddTrainingTag(idTag);
        if (!merged.m_pvolumeCombatSupport)
            merged.SetCombatSupportVolume(v.m_pvolumeCombatSupport);
        if (!merged.m_prosterMountSource)
            merged.SetMountSource(v.m_prosterMountSource);
        if (!merged.m_pshapeMeleeBounds)
            merged.SetMeleeBoundsShape(v.m_pshapeMeleeBounds);
        if (merged.m_traitExtra == -1)
            merged.m_traitExtra = v.m_traitExtra;
        if (merged.m_combatantkForced == -1)
            merged.m_combatantkForced = v.m_combatantkForced;
        if (merged.m_relationForced == -1)
            merged.m_relationForced = v.m_relationForced;
        if (merged.m_buddyLevelForced == -1)
            merged.m_buddyLevelForced = v.m_buddyLevelForced;
        if (merged.m_factionOverride == -1)
            merged.m_factionOverride = v.m_factionOverride;
        merged.m_grfAbilityEnabled |= v.m_grfAbilityEnabled;
        merged.m_grfAbilityDisabled |= v.m_grfAbilityDisabled;
    }

    for (int i = CSlot(); i < m_aryslotmods.C(); ++i)
        ReleaseSlotMods(i);
    if (m_aryslotmods.C() > CSlot())
        m_aryslotmods.m_c = CSlot();
    while (m_aryslotmods.C() < CSlot())
        m_aryslotmods.Append(SRosterSlotMods{});

    for (int i = 0; i < CSlot(); ++i) {
        ApplyModsToSlot(i);
        if (merged.m_prosterMountSource)
            AssignLinkedRole(i);
    }
}

void CRoster::ReleaseSlotMods(int islot)
{
    SRosterSlotMods &mods = m_aryslotmods[islot];
    DropCounted(&mods.m_pstepmod);
    DropCounted(&mods.m_ptraitctx);
}

void CRoster::ApplyModsToSlot(int islot)
{
    if (islot < 0 || islot >= CSlot())
        return;
    while (m_aryslotmods.C() <= islot)
        m_aryslotmods.Append(SRosterSlotMods{});
    SRosterSlotMods &mods = m_aryslotmods[islot];
    CStep *pstep = PMember(islot);
    if (!pstep) {
        ReleaseSlotMods(islot);
        return;
    }
    const SRosterModValues &v = m_valuesMerged;
    const bool fAbilities = v.m_grfAbilityEnabled != 0 || v.m_grfAbilityDisabled != 0;
    if (mods.m_pstepmod && (!fAbilities || mods.m_pstepmod->PStep() != pstep))
        DropCounted(&mods.m_pstepmod);
    if (mods.m_ptraitctx && (v.m_traitExtra == -1 || mods.m_ptraitctx->PStep() != pstep))
        DropCounted(&mods.m_ptraitctx);
    if (fAbilities || v.m_aryidTag.C() > 0) {
        if (mods.m_pstepmod) {
            mods.m_pstepmod->SetAbilities(v.m_grfAbilityEnabled, v.m_grfAbilityDisabled);
            mods.m_pstepmod->SetTrainingTags(v.m_aryidTag);
        } else {
            mods.m_pstepmod = PStepModNew(pstep, v.m_grfAbilityEnabled, v.m_grfAbilityDisabled, v.m_aryidTag);
        }
    }
    if (v.m_traitExtra != -1 &&
        !(mods.m_ptraitctx && mods.m_ptraitctx->m_kind == 1 && mods.m_ptraitctx->m_key == v.m_traitExtra)) {
        DropCounted(&mods.m_ptraitctx);
        mods.m_ptraitctx = CTraitContext::PCreate(pstep, v.m_traitExtra);
    }
    pstep->RosterOverridesSet(v.m_combatantkForced, v.m_relationForced);
    pstep->KindIndexRefresh();
    pstep->ChannelRefresh();
}

void CRoster::AssignLinkedRole(int islot)
{
    CRoster *prosterLinked = PMountSource();
    CStep *pstep = islot >= 0 && islot < CSlot() ? PMember(islot) : nullptr;
    if (!pstep || !prosterLinked)
        return;
    bool fFree = false;
    CRosterRole *prole = prosterLinked->PLinkedRoleFor(pstep, &fFree);
    if (prole)
        prole->SetMember(pstep);
}
