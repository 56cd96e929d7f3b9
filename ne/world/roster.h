#pragma once

#include "ne/core/ary.h"
#include "ne/core/refary.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/world/rostermodvalues.h"

#include <cstdint>

class CRosterMod;
class CRosterRole;
class CRosterSnapshotComp;
class CStep;
class CStepMod;
class CTraitContext;
class CBasic;
class CSpliceList;
struct SRosterRoleRecord;

constexpr int32_t kcidRoster = 429;
constexpr int32_t kcidRosterData = 1139;

// Slot states.
enum : int32_t
{
    ROSTERSLOT_Alive = 0,
    ROSTERSLOT_Released = 1,
    ROSTERSLOT_Downed = 2,
    ROSTERSLOT_Dead = 3,
};
constexpr int kcRosterSlotState = 4;

// Engine signals and script callbacks of rosters.
constexpr int32_t kSignalDefeatedCountChanged = 39;
constexpr int32_t kSignalDeadCountChanged = 41;
constexpr int32_t kSignalArenaChangedForRoster = 134;
constexpr int32_t kSignalStepAttachedToRoster = 214;
constexpr int32_t EVID_OnAttachStepToRoster = 56;
constexpr int32_t EVID_OnStepUnspawnedByRoster = 57;

// The reflected co-op arena enum.
constexpr int32_t kenumSgwArena = 680;

// A roster's definition: its role records.
struct SRosterData : SLoData
{
    const SRosterRoleRecord *m_arolerec = nullptr;
    int32_t m_crolerec = 0;
};

// What the roster asks of the active cast list. The cast list fills the record while it is
// active and clears it when it goes; null operations mean there is no active cast list.
struct SRosterCastLinks
{
    bool (*pfnFHasMember)(uint64_t idName);
    // A new counted role for the record, or null.
    CRosterRole *(*pfnPNewRoleForName)(CRoster *proster, const SRosterRoleRecord *prec, int irec);
    CLo *(*pfnPSpawnMemberForRole)(CRosterRole *prole, int pass, int addMode);
    // The member entry of the character's definition key, or null.
    const void *(*pfnPFindEntryByHash)(uint64_t idName);
    void (*pfnReleaseObjectOrDeferUnspawn)(CLo *plo, bool fDeferred, int iDistance);
};
extern SRosterCastLinks g_rostercastlinks;

// One per slot: what the merged modifiers put on the slot's member.
struct SRosterSlotMods
{
    CStepMod *m_pstepmod = nullptr;       // counted
    CTraitContext *m_ptraitctx = nullptr; // counted
};

// A group of characters fielded together: role slots filled through the active cast list,
// the state of every slot with counts that drive signals and mission conditions, the merged
// modifiers applied to every member, and the slots replicated to co-op peers. Main thread.
class CRoster final : public CLo
{
public:
    CRoster();
    ~CRoster() override;
    QM_CLASS_IDENTITY(kcidRoster)

    // Building and tearing down.
    // Fills the slots from the definition's role records through the active cast list.
    void RefreshWorldState() override { BuildSlots(); }
    void BuildSlots();
    void InitCounts();
    void Despawn() override;

    // Slots and members.
    int CSlot() const { return m_aryprole.C(); }
    CRosterRole *PRole(int i) const { return m_aryprole[i]; }
    // Appends the role (a reference added) unless it is a slot already; its slot index.
    int AddSlot(CRosterRole *prole);
    CStep *PMember(int i) const;
    void SetSlotState(CRosterRole *prole, int32_t state);
    void Recount();
    void OnMemberAttached(int islot);
    void ReplicateSlotMember(int islot);
    void ReleaseMember(CRosterRole *prole, int value);
    void ReleaseAllMembers(int value);
    void ForceDetachRole(CRosterRole *prole);
    void KillDowned();
    void ResyncStates();
    CLo *SpawnSlotMember(int islot);
    // In the mount-source roster: the role the role's member already holds there, else the
    // first free linkable slot; bit 0 of grf also spawns that slot's member.
    CRosterRole *PFreeLinkedRole(CRosterRole *prole, int grf);

    // Lookups and counts.
    int FindSlotOfRole(const CRosterRole *prole) const;
    int FindSlotOfStep(const CLo *plo) const;
    int FindSlotByRoleName(uint64_t id) const;
    CStep *PFirstMember() const;
    CStep *PFirstActiveMember() const;
    bool FHasMember() const { return PFirstMember() != nullptr; }
    int CountInStates(uint32_t grfState) const;
    int CountInStateRange(int first, int end) const;
    bool FCompareAliveCount(int op, int value) const;
    int TotalCount() const { return CSlot(); }
    int UndefeatedCount() const { return m_acState[ROSTERSLOT_Alive]; }
    int DefeatedCount() const { return CSlot() - m_acState[ROSTERSLOT_Alive]; }
    int DeadCount() const { return m_acState[ROSTERSLOT_Dead]; }
    bool FAreAllDefeated() const { return FCompareAliveCount(4, 0); }
    int SlotFlagOfRole(const CRosterRole *prole) const;
    void SetSlotFlagFromRole(const CRosterRole *prole);

    // Properties.
    int32_t Arena() const { return m_arena; }
    void SetArena(int32_t arena);
    // A received arena: stored and announced as SetArena does, never sent back.
    void TakeArena(int32_t arena);
    // "ENCOUNTER".
    void SetEncounter(CLo *ploEncounter);
    // "OWNING_COMPONENT": a roster component or null.
    void SetOwningComponent(CLo *ploComp);
    CLo *POwningComponent() const { return m_ploOwningComp; }
    void AddRelevantComponent(CBasic *pcomp);
    void RemoveRelevantComponent(CBasic *pcomp);
    const CRefAry<CBasic> &RelevantComponents() const { return m_arypcompRelevant; }
    CRoster *PMountSource() const { return m_valuesMerged.m_prosterMountSource; }
    // A script store of an integer value field of the roster's own values: it reaches the
    // members when the slots are next built.
    void StoreModInt(int32_t rmv, int32_t value);
    // The script accessors of one integer value field of the roster's own values.
    template <int32_t Rmv> int32_t ModInt() const { return m_valuesBase.IntField(Rmv); }
    template <int32_t Rmv> void SetModInt(int32_t value) { StoreModInt(Rmv, value); }
    // "ROSTER_ROLE_LIST" (every role record), "STEP_LIST" (every existing member, in slot
    // order) and "ACTIVE_RELEVANT_COMPONENTS": new lists of objects; null when the list pool
    // is out.
    CSpliceList *PListRoles() const;
    CSpliceList *PListMembers() const;
    CSpliceList *PListRelevantComponents() const;
    int64_t GetSpliceClassKind() const override;

    // Modifiers (rostermerge.cpp).
    // The attached modifiers in priority order.
    const CAry<CRosterMod *> &Mods() const { return m_arypmod; }
    const SRosterModValues &MergedValues() const { return m_valuesMerged; }
    // Inserts the modifier in priority order, or takes it out; the roster then re-merges.
    void AttachMod(CRosterMod *pmod);
    void DetachMod(CRosterMod *pmod);
    void MergeMods();
    void ApplyModsToSlot(int islot);
    void AssignLinkedRole(int islot);
    const SRosterSlotMods &SlotMods(int islot) const { return m_aryslotmods[islot]; }

    // The roster's snapshot component, or null.
    CRosterSnapshotComp *PSnapshotComp() const;
    // This machine writes the roster's replicated state.
    bool FIsHost() const;

    const SRosterData *PData() const;

    // Fields, in their order.
    // Modifier merger.
    CAry<CRosterMod *> m_arypmod{MEMK_Ary}; // sorted by priority
    SRosterModValues m_valuesMerged{kpriRosterModInactive};
    CAry<SRosterSlotMods> m_aryslotmods{MEMK_Ary};
    SRosterModValues m_valuesBase{kpriRosterModRoster};
    CRosterMod *m_pmodOwn = nullptr;       // counted
    CRosterMod *m_pmodComponent = nullptr; // counted
    CLo *m_ploEncounter = nullptr;         // weak
    CRefPtrArray<CRosterRole> m_aryprole{MEMK_Object};
    int32_t m_acState[kcRosterSlotState] = {};
    uint8_t m_fSlotsBuilt = 0;
    int32_t m_arena = 0;            // "SGWARENA" value, -1 none
    CLo *m_ploOwningComp = nullptr; // weak: a roster component
    CRefAry<CBasic> m_arypcompRelevant{MEMK_Object};

    // In this roster as a linked one: the role plo already holds, else the first alive
    // linkable slot assigned to nobody or to plo (*pfFree set then); null when none.
    CRosterRole *PLinkedRoleFor(const CLo *plo, bool *pfFree) const;

private:
    void ReleaseSlotMods(int islot);
    // Subscribes to (or unsubscribes from) the task paths of the component's two task indices.
    void SetComponentTaskSubscriptions(const CLo *ploComp, bool fSubscribe);
    void FireArenaChanged(int32_t arenaNew, int32_t arenaOld);
};

// The roster of a world object, or null.
CRoster *PRosterOf(CBasic *pobj);
