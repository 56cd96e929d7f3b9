#pragma once

#include "ne/online/platformidentity.h"
#include "ne/world/gamemode.h"

#include <cstdint>

constexpr int kcCoopSessionIdentity = 10; // one per co-op session slot

// A player's platform identity and the session identity the co-op mode manager pairs with it.
struct SCoopSessionIdentity
{
    SPlatformId idPlatform;
    SPlatformId idSession;
};

// What the co-op mode manager tells the rest of the game: the conditions that gate photo mode
// while the co-op mode runs (whether it runs is the world's game mode). Main thread.
struct SCoopModeState
{
    bool fManager = false;   // the co-op mode manager exists
    bool fReady = false;     // its ready flag
    int32_t slotsState = -1; // CoopPlayerSlotsState's answer
    bool fCharactersSettled = true;
    int32_t acPending[2] = {}; // the two pending lists
    bool fPhotoModeAllowed = true;
    int32_t iMode = 0;              // the co-op mode's current index
    bool fManagerOwnedHere = false; // the manager is owned by this machine
    int32_t cRelevantGroups = 0;    // groups of relevant roster members handed over
    uint32_t grfTest = 0;           // the manager's tests: 16 and 1 raise the co-op difficulty
    bool fDifficultyObject = false; // the further session object that raises it to "Hard"
    // The cached mission the menus and the invite rules read (script members of the manager).
    bool fAtPreLobby = false;          // IS_AT_PRE_LOBBY
    bool fMissionInfoValid = false;    // IS_CACHED_MISSION_INFO_VALID
    bool fAllowJoinInProgress = false; // ALLOW_JOIN_IN_PROGRESS
    int32_t cPlayerMax = 4;            // MAX_PLAYER_COUNT
    int32_t sgwmsnk = -1;              // SAGEWIND_MISSION_KIND, -1 none
    int32_t modeStateReplicated = 2;   // from its replicated component; 2 without one
    // The session identities it knows, by platform identity.
    SCoopSessionIdentity asessid[kcCoopSessionIdentity] = {};
    int32_t csessid = 0;
};
extern SCoopModeState g_coopmode;

// The difficulty of the co-op mode (a gdk): "Medium" without a manager, "Nightmare" when its
// test 16 passes, "Hard" when the further session object exists or its test 1 passes.
int32_t CoopDifficulty();

// The co-op data's default skins: per archetype the sgwskink of each skin slot, -1 where none.
struct SSagewindDefaultSkins
{
    int32_t asgwskink[4][6];
};
// Null until the co-op data is loaded; new co-op progress starts from it.
extern const SSagewindDefaultSkins *g_psgwskinsDefault;

// A record of the co-op mode's data; only its name hash is read outside the mode so far.
struct SSagewindRecord
{
    uint64_t hashName;
};
// The co-op mode's current record; null when none.
extern SSagewindRecord *g_psgwrecCurrent;

// The co-op world's record as the online services read it: the platform session's name in
// each language of the session names (null where none).
struct SSagewindWorldRecord
{
    const char *apszSessionName[30] = {};
};
// Null while the co-op world's data is not loaded.
extern const SSagewindWorldRecord *g_psgwworldrec;
inline const SSagewindWorldRecord *PSagewindWorldRecord()
{
    return g_psgwworldrec;
}

// Co-op mission kinds (SGWMSNK).
constexpr int32_t kSgwmsnkTeamfight = 4;

// The session identity the co-op mode manager pairs with a platform identity; none (kind -1)
// when it knows no pair for it.
SPlatformId CoopSessionIdentity(const SPlatformId &idPlatform);

// The session's co-op object; null when absent.
struct SCoopObject
{
    int32_t team = -1; // the local member's team-fight team
};
extern SCoopObject *g_pCoopObject;

// The co-op training mission.
constexpr uint64_t kHashSagewindTraining = 0x3654F4D5FBD66BC4;
// The co-op mode's lobby mission.
constexpr uint64_t kHashSagewindHub = 0x1085e9f04a374f5d;

// The warp to the co-op lobby; false when the world refuses it. Option 0x100 queues it.
bool RequestSagewindWarp(uint32_t grf, int32_t value, int32_t extra);
// The warp into the co-op training, the local player's class reset to the first.
bool RequestSagewindFirstWarp(uint32_t grf, int32_t value, int32_t extra);
// A returning player goes to the lobby, anyone else to the training.
void EnterSagewindMode(int32_t value, uint32_t grf);

// Any of the profile's four co-op class-unlock flags is set.
bool FAnySagewindClassUnlockFlag();
// The profile counts the co-op training in any difficulty row: the player has been in the
// co-op mode before.
bool FIsReturningSagewindPlayer();
// Makes a returning player of one who is not yet: the first difficulty row counts the training.
void TrainingCountEnsure();

class CLo;

// Hands a group of at least two relevant roster members (the attaching one first) to the
// co-op mode manager, which keeps them together.
void CoopRegisterRelevantGroup(CLo *const *aplo, int c);

// Over the player slots: 2 when any is in state 2, else 1 when any is in 1, else 0 when any is
// in 0, else -1.
int32_t CoopPlayerSlotsState();
bool FCoopCharactersSettled();
bool FCoopPhotoModeAllowed();
