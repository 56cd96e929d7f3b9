#pragma once

#include "ne/core/frameclock.h"
#include "ne/object/so.h"
#include "ne/world/po.h"

#include <cstdint>
#include <vector>

class CGadgetManager;
class CLo;
class CMountManager;
class CRosterRole;
class CStepBlackboard;
struct SAabb;
struct SPhysShape;
struct SXform;

// Engine class ids of the characters (the hero is 15).
constexpr int kcidStep = 14;
constexpr int kcidStepLast = 17;

// Life states of a character (its health state).
constexpr int32_t kdeathAlive = 0;
constexpr int32_t kdeathWounded = 2;
constexpr int32_t kdeathDead = 3;

// Step ability flag: the character goes down wounded where another would die.
constexpr int32_t kgrfStepAbAllowWounded = 0x10;

// One status effect on a character: its kind (a "SEK" value) and when it expires.
struct SStatusEffect
{
    int32_t sek;
    int32_t tickExpiry; // game ticks; TICK_NEVER: never
};

// What a character kept of its state before the current reaction began.
struct SStepSavedState
{
    std::vector<SStatusEffect> astatus;
    uint8_t fDying = 0;
};

// States of a character's mount link.
enum mountk : int32_t
{
    MOUNTK_None = 0,
    MOUNTK_Mounting = 1,
    MOUNTK_Riding = 2,
    MOUNTK_Dismounting = 3,
};

// The character object shared by NPCs, the hero and horses: so far the frame's call, what the
// collision shapes ask of a character and the facts conditions read. Main thread.
class CStep : public CPo
{
public:
    CStep() = default;
    // Lets go of its roster entry and its blackboard.
    ~CStep() override;
    QM_CLASS_IDENTITY(kcidStep)

    // The solid object's spawn, then a fresh blackboard for the character.
    void InitFromDefinition(const SSpawnArgs *pargs) override;
    // The character's AI facts; null before it spawns from its definition.
    CStepBlackboard *PBlackboard() const;

    // A damage result changes a character's health and life state and never takes it out of
    // the world: the crush and destroy outcomes that remove other solid objects put a character
    // down instead (defeated, or dead at once), so a kill meant for an object spares the hero.
    void ApplyDamage(CDamageResult *presult) override { DamageApply(presult); }
    bool FCharacterFlag() const override { return true; }
    void DamageApply(CDamageResult *presult);
    // May be wounded rather than killed (its step abilities at creation allow it).
    bool FCanBeWounded() const;

    // Roster membership. The role the character plays (counted), null when none.
    CRosterRole *PRosterEntry() const { return m_proleRoster; }
    // Replaces the roster entry, taking a reference to the new one and dropping the old.
    void RosterEntrySet(CRosterRole *prole);
    // The role name of the roster entry, or -1.
    uint64_t RosterSlotGet() const;
    void ModelAnimSetApply(int iset) { m_grfModelAnimSet |= uint8_t(1u << iset); }
    void TeamSet(int32_t team) { m_team = team; }
    void HeroEventRegister() { m_fHeroEvents = 1; }
    // Not alert to any threat.
    bool FIsCalm() const { return !m_fAlert; }
    void JobTargetClear() { m_ploJobTarget = nullptr; }
    // The kind index and channel follow the character's modifiers; each refresh is counted
    // until the trait list reads them. The refresh derives the combatant kind (the roster slot's
    // override, else the default) and, when it changed, the relationship to the hero.
    void KindIndexRefresh();
    void ChannelRefresh() {}

    // Allegiance ("COMBATANTK": 0 DisableHostility, 1 AvoidFights, 2 JoinHeroFights, 3
    // StartFights; "HERELK": 0 Buddy, 1 BuddyIndependent, 2 Enemy; -1 unset). Each default setter
    // stores a changed value and refreshes what it derives.
    void DefaultCombatantKindSet(int32_t combatantk);
    void DefaultHeroRelationshipSet(int32_t herelk);
    // What the roster slot forces (-1: nothing); a changed relationship is derived again.
    void RosterOverridesSet(int32_t combatantk, int32_t herelk);
    // The relationship to the hero: the roster slot's override, else Buddy for a character that
    // joins the hero's fights, else the default.
    void HeroRelationshipRefresh();
    int32_t CombatantKindGet() const { return m_iCombatantKind; } // "CURRENT_COMBATANT_KIND"
    int32_t HeroRelationshipGet() const { return m_iHeroRelationship; } // "CURRENT_HERO_RELATIONSHIP"
    // A buddy of the hero: its relationship is Buddy or BuddyIndependent.
    bool FIsHeroBuddy() const { return m_iHeroRelationship == 0 || m_iHeroRelationship == 1; }

    // The world transform of the character's focus bone (the one cameras and the sound
    // listener follow); identity when the skeleton lacks it (*pfFound false).
    SXform BoneTransformGet(bool *pfFound = nullptr) const;

    // Per frame, before the views: resets every live character's per-frame caches.
    static void ResetFrameCachesAll();

    // The collision shape that stands for the character's body in the pair pass; null while the
    // character has no body (no character carries one yet).
    static const SPhysShape *PMotionShape(const CLo *ploCharacter);
    // The box the character sweeps in a step under the matrix; false when it reports none.
    static bool GetMovementBox(const CLo *ploCharacter, const SXform &mat, SAabb &out);
    // The character's gadget manager; null for an object that is no character or has none.
    static CGadgetManager *PGadgetManager(const CLo *ploCharacter);

    // No mount link, or the link in the none state.
    bool FIsUnmounted() const { return m_mountk == MOUNTK_None; }
    bool FIsRiding() const { return m_mountk == MOUNTK_Riding; }
    // The mount this character rides, or the character itself: the object that actually moves.
    CStep *PMountRidden() { return FIsRiding() && m_pstepMount ? m_pstepMount : this; }
    // Refreshes every character's awareness record (none keeps one yet).
    static void AwarenessUpdateAll();
    // The character riding this horse, or null.
    CStep *PRider() const { return m_pstepRider; }
    // The character's mount manager: the horse it holds as its own. Made on first use.
    CMountManager *PMountManager();
    // The live characters (every class of them) whose life state is alive.
    static int CLiving();
    // An entry of that kind whose expiry is unset or not yet passed on the game clock.
    bool FHasStatusEffect(int32_t sek) const
    {
        return FListHasStatusEffects(m_astatus, BitOfStatusKind(sek));
    }
    // The same for any kind whose bit is in the mask.
    bool FHasStatusEffects(uint32_t grfsek) const { return FListHasStatusEffects(m_astatus, grfsek); }

    // Bit k mod 32 for kind k; none for -1.
    static uint32_t BitOfStatusKind(int32_t sek);
    static bool FListHasStatusEffects(const std::vector<SStatusEffect> &astatus, uint32_t grfsek);

    std::vector<SStatusEffect> m_astatus;
    int32_t m_deathState = 0; // life state: 0 alive, 2 downed, 3 dead
    // Whether unspawning may take it: 0 freely, 1 only once the crowd is large and it has been
    // deferred a while, 2 never.
    int32_t m_presenceState = 0;
    int32_t m_archetype = -1; // an "ARCHK" value, -1 none
    int32_t m_anFlavorValue[2] = {0, 0}; // the two values a flavor may override (0 in a flavor: kept)
    SStepSavedState *m_psaved = nullptr;
    int32_t m_mountk = MOUNTK_None;
    CStep *m_pstepRider = nullptr;
    CStep *m_pstepMount = nullptr; // the horse of the mount link
    uint8_t m_fGroundSnap = 0;     // a world-state change drops it onto the ground below it
    float m_dzGround = 0.0f;       // its height above the ground it stands on
    CGadgetManager *m_pgadgetmgr = nullptr;
    CMountManager *m_pmountmgr = nullptr; // owned
    CRosterRole *m_proleRoster = nullptr; // counted
    CBasic *m_pBlackboard = nullptr;      // counted CStepBlackboard
    int32_t m_team = -1;
    uint8_t m_fFailOnDeath = 0; // its death fails the mission
    uint8_t m_bMarker = 0;
    uint8_t m_grfModelAnimSet = 0;
    uint8_t m_fHeroEvents = 0; // registered for hero events
    uint8_t m_fAlert = 0;
    CLo *m_ploJobTarget = nullptr;
    int32_t m_cKindRefresh = 0;
    int32_t m_iCombatantKindDefault = -1;
    int32_t m_iCombatantKind = -1;
    int32_t m_iHeroRelationshipDefault = -1;
    int32_t m_iHeroRelationship = -1;
    int32_t m_iCombatantKindOverride = -1;     // the roster slot's
    int32_t m_iHeroRelationshipOverride = -1; // the roster slot's
    // The role name of the horse the character calls, from its definition; -1 or "none" when it
    // names none (it then calls the plain horse).
    uint64_t m_idHorsePreferred = ~0ull;
    // Health and its own cap: heals, warps and the health change of damage results move them.
    float m_flHealth = 100.0f;
    float m_flHealthCap = 100.0f;
    // A signed health change, kept within 0 and the cap.
    void HealthAdjust(float d) { m_flHealth = m_flHealth + d < 0.0f ? 0.0f : m_flHealth + d > m_flHealthCap ? m_flHealthCap : m_flHealth + d; }
    int32_t m_cTraitHold = 0; // holds on the character's traits (a warp keeps them while it runs)

    void TraitHoldTake() { ++m_cTraitHold; }
    void TraitHoldRelease()
    {
        if (m_cTraitHold > 0)
            --m_cTraitHold;
    }
};

// A heal (negative) or damage (positive) without an attack. The health model is not built
// yet: damage kills the victim; a heal adds its amount to the health and brings a downed or
// dead one back.
void DamageResultApplyDirect(CStep *pstepVictim, float amount, CLo *ploSource, uint32_t grfTags);
