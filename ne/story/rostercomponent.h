#pragma once

#include "ne/converse/proximitypackuser.h"
#include "ne/core/refary.h"
#include "ne/story/storycomponent.h"

#include <cstdint>

class CStateListener;

class CLo;
class CRoster;
class CVolume;
struct SRosterModValues;

constexpr int32_t kcidRosterComponent = 118;
constexpr int32_t kcidRosterComponentLast = 138;

// Spawn states of the component that owns its rosters.
enum : int32_t
{
    ROSTERSPAWN_None = -1,
    ROSTERSPAWN_Withdrawn = 0,
    ROSTERSPAWN_Dormant = 1,
    ROSTERSPAWN_Allowed = 2,
};

// "DEFER_UNSPAWN_RULE" values: how far away released members leave.
enum : int32_t
{
    UNSPAWNRULE_Far = 0,
    UNSPAWNRULE_Near = 1,
    UNSPAWNRULE_AsSoonAsPossible = 2,
    UNSPAWNRULE_Scram = 3,
};

constexpr int32_t kSignalSpawnedAndReadyChanged = 197;
constexpr int32_t EVID_OnOwnedRostersSpawnedAndReady = 59;

// Bit 0 of the hold word: an object placer has not placed the component yet.
constexpr uint32_t kfRosterHoldPlacement = 0x1;

// The story component of a step that fields characters: it owns the rosters it names while it
// is in the story, decides when their characters may be there and sends them away when it is
// blocked or ordered to scram; the story update re-decides it every frame while it is in the
// story. Job decks are not built yet: a component without a deck stays blocked. Main thread.
class CRosterComponent : public CStoryComponent
{
public:
    ~CRosterComponent() override;
    QM_CLASS_IDENTITY(kcidRosterComponent)

    // The outermost roster component of the chain of parents, or null when its definition
    // disables ownership.
    static CRosterComponent *POwnerOf(CRosterComponent *pcomp);
    bool FIsOwner() { return POwnerOf(this) == this; }

    // "EXTRA_ROSTERS": appends each non-null roster not yet in "ALL_ROSTERS".
    void AddRoster(CRoster *proster);
    // "DEFER_UNSPAWN_RULE": values outside 0..3 leave the rule as it is.
    void SetDeferUnspawnRule(int32_t rule);
    // The members leave by the scram rule with these traits; every later block reason is 11.
    void OrderScram(int32_t traitMove, int32_t traitExtra);
    // Sets or clears the placement hold.
    void SetPlacementHold(bool fHold);
    // "IS_SCRAMMING".
    bool FIsScramming() const
    {
        return m_ruleDeferUnspawn == UNSPAWNRULE_Scram && m_spawnState != ROSTERSPAWN_Allowed;
    }

    // "REQUIRE_PLAYER_IN_SPAWN_VOLUME": characters come only while a hero stands in the volume
    // (null: anywhere); with fOnlyUntilFirstSpawn, only until they have been allowed once.
    void RequirePlayerInSpawnVolume(CVolume *pvolume, bool fOnlyUntilFirstSpawn);

    // The first reason that keeps the characters from being there, -1 for none.
    int32_t SpawnBlockReason() const;
    // The last of those reasons: -1 when no hero need stand in a volume or one does, else 3.
    int32_t RequiredSpawnVolumeBlockReason() const;
    // The owner re-decides its spawn state until it no longer changes.
    void UpdateSpawnState();
    void SetSpawnState(int32_t state);
    // Re-evaluates every slot's spawned-and-ready flag (signal 197 on a change) and whether all
    // are ready; becoming ready runs OnRostersSpawnedAndReady.
    void RefreshSpawnedAndReady();
    virtual void OnRostersSpawnedAndReady();

    // The roster update of the story's frame.
    void UpdatePreActive() override;
    void UpdateActive(bool fPostActive) override;
    // Entering the story as owner takes the rosters over and withdraws; leaving it lets them go.
    void OnStateChanged(int32_t stateOld, int32_t stateNew) override;

    // Its owner allows characters or, in the story, has a scram order not yet carried out, or a
    // character is still in one of its rosters.
    bool FBusy();

    CRefAry<CBasic> m_aryprosterAll{MEMK_Object}; // "ALL_ROSTERS", weak
    int32_t m_spawnState = ROSTERSPAWN_None;
    int32_t m_ruleDeferUnspawn = UNSPAWNRULE_Far;
    uint32_t m_grfSuppress = 0; // bit 0 by its host object, bit 1 "SUPPRESS_SPAWNING"
    uint8_t m_fScramOrdered = 0;
    uint8_t m_fScramPending = 0;    // ordered, not yet re-decided
    int32_t m_traitScramMove = 5;   // "SCRAM_MOVE_TRAIT"
    int32_t m_traitScramExtra = -1; // "SCRAM_EXTRA_TRAIT"
    uint32_t m_grfHold = 0;
    uint8_t m_fRostersReady = 0; // every slot of its rosters spawned and ready
    // As a proximity-pack user: the pack mask of its rosters' named characters, its
    // "SPAWN_AT_ANY_DISTANCE" as the always flag and its job box B; registered while Allowed.
    CProximityPackUser m_packuser;
    CVolume *m_pvolumeRequired = nullptr; // weak
    uint8_t m_fRequiredOnlyUntilFirstSpawn = 0;
    uint8_t m_fHasSpawned = 0;

private:
    bool FAnyRosterHasMember() const;
    void UpdateRosters();
    void TakeRosterOwnership();
};

// What a roster asks of the story component that owns it. Until the modifier settings and the
// replication of roster components are built, a component offers no modifier values and ignores
// the news.

// The component's release mode: its "DEFER_UNSPAWN_RULE", 0 for anything else.
int RosterComponentReleaseMode(const CLo *ploComp);
// The component's modifier values when it lists the roster, else null.
const SRosterModValues *RosterComponentModValues(const CLo *ploComp, const CRoster *proster);
// The roster's replicated slot flags or members changed.
void RosterComponentOnFlagsChanged(CLo *ploComp, CRoster *proster);
void RosterComponentOnMembersChanged(CLo *ploComp, CRoster *proster);

// The global signal listener of the story components; built before main, reacting to no signal yet.
extern CStateListener g_listenerStory;
