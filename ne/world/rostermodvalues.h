#pragma once

#include "ne/core/ary.h"
#include "ne/core/refary.h"

#include <cstdint>

class CRoster;
class CShape;
class CVolume;
class CSpliceList;

// Priorities of the parties that change a roster's members; lower merges first.
constexpr int32_t kpriRosterModInactive = -1;
constexpr int32_t kpriRosterModScript = 1; // modifier contexts and script-made modifiers
constexpr int32_t kpriRosterModComponent = 2;
constexpr int32_t kpriRosterModRoster = 3;

// The integer value fields, as script stores name them.
enum rmvk : int32_t
{
    RMVK_EnabledAbilities,  // "ENABLED_ABILITIES"
    RMVK_DisabledAbilities, // "DISABLED_ABILITIES"
    RMVK_ExtraTrait,        // "EXTRA_TRAIT"
    RMVK_CombatantKind,     // "FORCE_COMBATANT_KIND"
    RMVK_HeroRelationship,  // "FORCE_HERO_RELATIONSHIP"
    RMVK_BuddyLevel,        // "FORCE_BUDDY_LEVEL"
    RMVK_OverrideFaction,   // "FORCE_OVERRIDE_FACTION"
    RMVK_Max,
};

// One party's wishes for the members of a roster. The three single references and the enemy
// rosters are weak, so the record must stay where it is while it holds any: it lives inside
// its owner and is copied field by field. Main thread.
struct SRosterModValues
{
    SRosterModValues() { Init(kpriRosterModInactive); }
    explicit SRosterModValues(int32_t pri) { Init(pri); }
    ~SRosterModValues() { Clear(); }
    SRosterModValues(const SRosterModValues &) = delete;
    SRosterModValues &operator=(const SRosterModValues &) = delete;

    // Every field unset: both lists empty, no references, -1 for the trait and the four enum
    // values, no abilities.
    void Init(int32_t pri);
    // Copies every field, the priority included.
    void CopyFrom(const SRosterModValues &values);
    // Lets go of the references and the lists.
    void Clear();

    // "FORCE_ENEMY_TO_ROSTERS": the list's rosters in order (non-rosters are skipped).
    void SetEnemyRosters(const CSpliceList *plist);
    // "training_tags": the ids of the list in order (a list of other values gives none).
    void SetTrainingTags(const CSpliceList *plist);
    void SetCombatSupportVolume(CVolume *pvolume);
    void SetMountSource(CRoster *proster);
    void SetMeleeBoundsShape(CShape *pshape);
    // Appends when not yet present.
    void AddEnemyRoster(CRoster *proster);
    void AddTrainingTag(uint64_t idTag);

    bool FActive() const { return m_pri != kpriRosterModInactive; }
    // The field of that kind; null outside the range.
    int32_t *PIntField(int32_t rmv);
    // The field's value; 0 outside the range.
    int32_t IntField(int32_t rmv) const;

    int32_t m_pri = kpriRosterModInactive;
    CRefAry<CRoster> m_aryprosterEnemy{MEMK_Mission};
    CVolume *m_pvolumeCombatSupport = nullptr; // weak
    CRoster *m_prosterMountSource = nullptr;   // weak: the linked roster
    CShape *m_pshapeMeleeBounds = nullptr;     // weak
    int32_t m_traitExtra = -1;                 // trait key, -1 none
    int32_t m_grfAbilityEnabled = 0;           // step abilities
    int32_t m_grfAbilityDisabled = 0;
    int32_t m_combatantkForced = -1;
    int32_t m_relationForced = -1; // towards the hero
    int32_t m_buddyLevelForced = -1;
    int32_t m_factionOverride = -1;
    CAry<uint64_t> m_aryidTag{MEMK_Mission}; // training-tag ids
};
