#pragma once

#include "ne/damage/blackboard.h"
#include "ne/math/vec.h"

#include <cstdint>
#include <vector>

class CSpliceList;

// Game ticks of a time fact that was never set.
constexpr int32_t ktickBlackboardNever = -14400;

// The blackboard of one character (horses included): its AI facts as plain fields, each a
// built-in variable that predicates read in place, and seven lists read through getters
// that hand out copies. The AI think pass refreshes the fields once a frame on a worker,
// one character's blackboard per job; everything else reads them on the main thread.
// Object facts are weak: they read null once their object dies.
class CStepBlackboard final : public CBlackboard
{
public:
    explicit CStepBlackboard(CBasic *pStep = nullptr);
    ~CStepBlackboard() override;
    QM_CLASS_IDENTITY(kcidStepBlackboard)

    // The distance from the owner to the ranged threat's noise, while a ranged threat is
    // known; the largest finite float otherwise (or with no placed owner).
    float DistanceToRangedThreatNoisePos() const;
    // New script lists holding copies of the arrays; null when the list heap is spent.
    CSpliceList *PGadgetsAvailable() const;
    CSpliceList *PGadgetsEquipped() const;
    CSpliceList *PTargetGadgetsAvailable() const;
    CSpliceList *PTargetGadgetsEquipped() const;
    CSpliceList *PGearEquipped() const;
    CSpliceList *PTraitList() const;
    CSpliceList *PLastHostileDamageTags() const;

    // Objects (weak).
    CBasic *m_pClaimedHorse = nullptr;
    CBasic *m_pClaimedRider = nullptr;
    CBasic *m_pCombatThreat = nullptr;
    CBasic *m_pDrivenCart = nullptr;
    CBasic *m_pFocusXo = nullptr;
    CBasic *m_pLastHostileDamageStep = nullptr;
    CBasic *m_pMountedHorse = nullptr;
    CBasic *m_pMountedRider = nullptr;
    CBasic *m_pNoiseXo = nullptr;
    CBasic *m_pStalkFailFleeTarget = nullptr;
    CBasic *m_pTargetHero = nullptr;
    CBasic *m_pTargetStep = nullptr;
    CBasic *m_pWitnessAssassinationStep = nullptr;

    // Positions and a velocity.
    SVec4 m_posFocusLastKnown = g_vecZero;
    SVec4 m_posHome = g_vecZero;
    SVec4 m_posInvestigate = g_vecZero;
    SVec4 m_posNoise = g_vecZero;
    SVec4 m_posRangedThreatNoise = g_vecZero;
    SVec4 m_posRangedThreat = g_vecZero;
    SVec4 m_posReservedSpot = g_vecZero;
    SVec4 m_posTargetLastKnown = g_vecZero;
    SVec4 m_velTargetLastKnown = g_vecZero;

    // Times (game ticks).
    int32_t m_tickBlockingStandOffStart = ktickBlackboardNever;
    int32_t m_tickFocusAcquired = ktickBlackboardNever;
    int32_t m_tickFocusHidden = ktickBlackboardNever;
    int32_t m_tickFocusStartled = ktickBlackboardNever;
    int32_t m_tickInvestigate = ktickBlackboardNever;
    int32_t m_tickLastFear = ktickBlackboardNever;
    int32_t m_tickLastHostileDamage = ktickBlackboardNever;
    int32_t m_tickMountedStateChanged = ktickBlackboardNever;
    int32_t m_tickNoise = ktickBlackboardNever;
    int32_t m_tickRangedThreat = ktickBlackboardNever;
    int32_t m_tickTargetBecameReachableViaTacticalMap = ktickBlackboardNever;
    int32_t m_tickTargetBowEquipped = ktickBlackboardNever;
    int32_t m_tickTargetHidden = ktickBlackboardNever;
    int32_t m_tickTargetLastKnownReachable = ktickBlackboardNever;
    int32_t m_tickTargetLastKnownWalkable = ktickBlackboardNever;
    int32_t m_tickWitnessAssassination = ktickBlackboardNever;

    // Floats and an int.
    float m_distClosestRemoteHero;
    float m_distCombatBounds = 0.0f;
    float m_distCombatThreat = 0.0f;
    float m_fracCurrentHitPoints = 1.0f;
    float m_fracFocusAwareness = 0.0f;
    float m_distFocusLastKnown = 0.0f;
    float m_hpLastHostileDamage = 0.0f;
    float m_distLocalHero = 0.0f;
    float m_distSquadToLeader = 0.0f;
    float m_distTargetLastKnown = 0.0f;
    float m_dzTargetLastKnown = 0.0f;
    float m_speedTargetLastKnown = 0.0f;
    int32_t m_iSquad = -1;

    // Enums (kinds and ids -1) and flag sets (empty).
    int32_t m_grfActiveJobPermissions = 0;
    int32_t m_combathullk = -1;
    int32_t m_combatInstruction = -1;
    int32_t m_combatReactKind = -1;
    int32_t m_grfCombatThreatFactions = 0;
    int32_t m_grfCombatThreatFlags = 0;
    int32_t m_grfFocusCombatState = 0;
    int32_t m_sechidFocusLastKnown = -1;
    int32_t m_grfFocusStatusEffects = 0;
    int32_t m_frightState = -1;
    int32_t m_healthState = -1;
    int32_t m_noisekInvestigate = -1;
    int32_t m_jobKind = -1;
    int32_t m_mountPolicy = -1;
    int32_t m_noisekNoise = -1;
    int32_t m_traitScramExtra = -1;
    int32_t m_traitScramMove = -1;
    int32_t m_grfStepAbilities = 0; // the character's step ability flags at creation
    int32_t m_sechidTargetLastKnown = -1;
    int32_t m_archetype = -1;
    int32_t m_grfArchetypeSets = 0;
    int32_t m_attackState = -1;
    int32_t m_combatantKind = -1;
    int32_t m_sechid = -1;
    int32_t m_grfStatusEffects = 0;

    // Bools.
    uint8_t m_fAwareOfCombat = 0;
    uint8_t m_fCalledByRider = 0;
    uint8_t m_fClaimedByHero = 0;
    uint8_t m_fEverClaimed = 0;
    uint8_t m_fFailOnDetectActive = 0;
    uint8_t m_fFocusHidden = 0;
    uint8_t m_fFocusIsDefeated = 0;
    uint8_t m_fFocusIsEnemy = 0;
    uint8_t m_fFocusIsPotentialEnemy = 0;
    uint8_t m_fInvestigateActive = 0;
    uint8_t m_fInView = 0;
    uint8_t m_fIsInPrisonerJob = 0;
    uint8_t m_fIsLocalHero = 0;
    uint8_t m_fIsNervous = 0;
    uint8_t m_fIsPlaceholderPolycutActor = 0;
    uint8_t m_fIsReactingToRangedThreat = 0;
    uint8_t m_fIsRemoteHero = 0;
    uint8_t m_fMeleeGadgetAvailable = 0;
    uint8_t m_fMeleeGadgetEquipped = 0;
    uint8_t m_fNoiseHeard = 0;
    uint8_t m_fOnFire = 0;
    uint8_t m_fRangedGadgetAvailable = 0;
    uint8_t m_fRangedGadgetEquipped = 0;
    uint8_t m_fRangedThreatIsFirstHand = 0;
    uint8_t m_fShouldBeHostileToHero = 0;
    uint8_t m_fSquadLeader = 0;
    uint8_t m_fStealthy = 0;
    uint8_t m_fTargetedByNearbyAttacker = 0;
    uint8_t m_fTargetHidden = 0;
    uint8_t m_fTargetInStandoff = 0;
    uint8_t m_fTargetMounted = 0;
    uint8_t m_fTargetTargetingMe = 0;
    uint8_t m_fTargetWithinEncounterTether = 0;
    uint8_t m_fThreatened = 0;
    uint8_t m_fVigilant = 0;
    uint8_t m_fWasEverDamagedByHero = 0;
    uint8_t m_fSwimming = 0;

    // The list data behind the list getters.
    std::vector<int32_t> m_agadgetkAvailable;
    std::vector<int32_t> m_agadgetkEquipped;
    std::vector<int32_t> m_agadgetkTargetAvailable;
    std::vector<int32_t> m_agadgetkTargetEquipped;
    std::vector<int32_t> m_agearkEquipped;
    std::vector<int32_t> m_atrait;
    std::vector<uint64_t> m_ahashLastHostileDamageTag;
};
