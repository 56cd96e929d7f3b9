#pragma once

#include "ne/core/ary.h"
#include "ne/core/str.h"
#include "ne/profile/profiledata.h"
#include "ne/profile/savejob.h"
#include "ne/script/basic.h"
#include "ne/world/gamemode.h"

#include <cstdint>

// The pad options GetPadOption answers.
enum padoptk : int32_t
{
    PADOPTK_StickOption = 0,   // stusk
    PADOPTK_StickResponse = 1, // 0..4
    PADOPTK_Rumble = 2,        // rumpref
};

constexpr int32_t kTickNeverStamp = -14400;
constexpr int kitickCommit = 0; // m_atickStamp: the last commit
constexpr int kitickRetry = 1;  // m_atickStamp: when a failed save is tried again

// The one player profile. Gameplay reads and writes m_dataLive; saves write
// m_dataCommitted. Constructed by a static initialiser; main thread only.
class CGameState : public CBasic
{
public:
    CGameState();

    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override;

    // Stores both languages (-1 = not set) in the options; false when neither
    // changed. An index outside the language table counts as not set.
    bool SetLanguages(int textLanguage, int audioLanguage);

    // The live records of the current slot key; null while the slot id is 0 or the record does
    // not exist. They never create.
    SSaveSlot *PSlot();
    SWorldProgress *PWorld();
    bool FIsSagewindMode() const { return m_keySlot.bKind == kGamemodeSagewind; }
    bool FIsNewGamePlusMode() const { return m_keySlot.bKind == kGamemodeNewGamePlus; }
    // The live per-mode block and hero gear of the current game mode.
    SModeProgress *PModeBlock();
    SHeroGearState *PGear();
    // The current mode block's set of demolished break parts. Adding a new id marks the progress
    // changed and asks for a save; removing asks for none.
    void AddDemolishedId(int32_t id);
    void RemoveDemolishedId(int32_t id);
    bool FHasDemolishedId(int32_t id);
    // Seconds since m_nsStart; -1 while it is 0.
    double StartTimer() const;

    // Options. Each setter compares and returns when unchanged, stores in the live data and
    // marks the options section; the side effects follow.
    void SetAimAssistStyle(int32_t asim);
    void SetDifficulty(int32_t gdk); // signal 44 (old, new)
    // The difficulty in effect for this profile (see GetDifficulty).
    int32_t Difficulty() const;
    void SetLowIntensity(bool fOn);
    bool FIsLowIntensity() const;
    // Turned on with a hero wearing chest armour, that armour's loadout takes the hero's gear.
    void SetRememberLoadouts(bool fOn);
    // The story gear's loadout keyed by the chest armour geark; appended (marked and saved) when
    // absent.
    SLoadout *SaveLoadoutFor(int32_t geark);
    void SetButtonLayout(int32_t btnmapk); // 0..3 only
    void SetStickOrientation(int32_t contork);
    void SetStickSwap(int32_t stusk);
    void SetSpeakerSetting(int32_t value); // 0..6
    void SetVolume(int i, float fl);       // elements 1..3 of the volumes
    void SetOptionA(int i, bool f);
    void SetOptionB(int i, bool f); // elements 0, 2 and 3
    void SetOptionF(int i, bool f); // elements 1, 4 and 5
    void SetOptionF23(bool f2, bool f3);
    void SetOptionH(int i, bool f);
    void SetOptionI(int i, bool f);      // elements 0..3
    void SetOptionJ(int i, bool f);      // elements 0..2
    void SetAbilitySelection(int32_t n); // m_bOptionC, 0 or 1
    void SetOptionBOnce();               // m_iOptionB from 0 to 1
    bool FIsAbilityOptionOn() const;

    // Rebuilds both copies of the profile data for a mode: 0 start-up (not
    // live afterwards), 1 new game, 2 New Game Plus (both keep the committed
    // options), 3 a world-manager reset before a warp. Other modes are ignored.
    void Reset(int mode);
    void ResetForStartup() { Reset(0); }

    // The co-op counter stored under hash in a difficulty row (ldk 0 to 5); 0 when absent.
    int32_t LookupRowHashedValue(uint64_t hash, int32_t row) const;
    // Counts one more under key in a difficulty row (1 when absent); marks and saves the co-op
    // section. A row outside 0 to 5 counts nothing.
    void IncBestByLdk(uint64_t key, int32_t row);

    // The controller options of the live copy.
    int32_t GetButtonLayout() const { return m_dataLive.m_btnmapk; }
    int32_t GetButtonLayoutVariant() const { return m_dataLive.m_contork; }
    int32_t GetPadOption(int32_t padoptk) const;

    // The game mode the next warp applies (0 story, 1 co-op, 2 New Game Plus).
    void SetPendingGameMode(int gamemode);
    // The task progress the story loads in the current game mode: the current world's record;
    // null while there is none.
    const SWorldProgress *GetTaskBlock() { return PWorld(); }

    // The world the current save slot was last played in: the world a warp's story falls back
    // to. The title world is never stored.
    void StoreCurrentWorldName(const CStr &strWorld);

    // What the current save slot tracks; {1, -1, -1} without a slot. Storing a different record
    // marks the progress changed and asks for a save.
    STrackRef GetTrackedMission();
    void StoreTrackedMission(const STrackRef &track);

    // Hero upgrade points (HUPK 0..13) of the current slot. The count of a kind is what the
    // loaded progress earned plus the slot's bonus minus what it spent.
    int32_t GetItemKindCount(int32_t hupk);
    // The kind's acknowledged counter back to 0 (progress marked, a save asked for); nothing
    // without a slot, for a kind outside or when it is 0 already.
    void ResetHeroUpgradeSlot(int32_t hupk);
    // Every kind's acknowledged counter to its count; marked and saved when any changed.
    void RefreshItemTotals();

    // The current slot's respawn record (the arrival a restart at an object left for the next
    // warp): false without a slot or while it is not set.
    bool FGetRespawn(float axf[4][3], int32_t *pi, uint8_t *pf);
    // Back to the identity, -1 and unset; only while set (progress changed, a save asked for).
    void ClearRespawn();
    // A saved position for the warp's arrival: the newest of the current slot's recent
    // positions. False without a slot, in the co-op mode or without any (the warp does not ask
    // in the title world).
    bool FFindRespawnPosition(SRingPosEntry *pentry);
    // Records where a warp put the hero as the current slot's newest recent position: the
    // point, the heading in its fourth value, the placement kind and the flag.
    void StoreArrival(const float pos[3], float heading, int32_t kind, bool f);
    const CStr &SavedWorldName() const { return m_strWorldSaved; }

    // Once per frame: finishes the job that ended, counts the play time, retries a failed save
    // and starts the front request's job when none runs.
    void UpdateSaveLoad();
    ~CGameState() override;

    // The load step over the file in the save job's buffer (m_savejob.m_cbFile bytes): the header
    // check and the body into a fresh record, which on success replaces both copies. The start-up
    // load (SAVEREQK_LoadAuto) takes the save's options and hands its display values to the render
    // context; any other load keeps the options and the display as they are. A failed load leaves
    // a live profile untouched and resets one that is not live yet. SAVEREAD_*.
    int32_t ApplyLoadedSave(int32_t reqk);

    // The time of day and its day counter kept for the next load; a change marks the progress.
    void SetSavedTimeOfDay(float t);
    void SetSavedDay(int32_t day);

    struct SSlotKey;
    // The current save slot {game mode, slot id}, which the world manager sets from the package
    // it runs (id 0 between worlds). A new key gets its slot and world records, so the story
    // that loads next finds the saved progress; signal 62 when the key changed.
    void SetSlotKey(const SSlotKey &key);
    // A blocked profile takes no save request.
    bool FIsSaveBlocked() const { return m_fSaveBlocked != 0; }

    // The photo-mode option of the live copy; a change marks the options for saving.
    void SetPhotoModeOption(bool fOn);

    // Counts a change of the sections in the low byte of grfSection, while live.
    void MarkChanged(uint32_t grfSection);

    // The save flow. Saves are asked for only while the save service is active and the profile
    // live; every save wish joins the one queued save request (flags SAVEREQF_*, sections
    // ProfileSectionk, section 1 always), which UpdateSaveLoad commits and writes.
    void RequestSave(uint32_t grf, uint32_t grfSection);
    void RequestSaveAll(int urgent) { RequestSave(urgent == 1 ? SAVEREQF_Urgent : 0, PROFILESECTIONK_All); }
    void RequestSaveBasic() { RequestSave(0, PROFILESECTIONK_Progress); }
    void RequestSaveOptions() { RequestSave(0, PROFILESECTIONK_Options); }
    void RequestSaveToSlot(int32_t slot);
    // Slot -1 queues nothing.
    void RequestSwitchSlot(int32_t slot);
    void RequestLoadSlot(int32_t slot);
    void RequestDeleteSlot(int32_t slot);
    // Drops every queued request, then queues the start-up load; without a save service the
    // profile starts new instead.
    void ResetRequests();
    // The first queued request of the kind, appended when there is none (*pfFound says which).
    CSaveRequest *PRequest(int32_t reqk, bool *pfFound);
    // Sets the request's state and drops it from the queue.
    void CompleteRequest(CSaveRequest *preq, int32_t state);
    // The front request while it runs, else null.
    CSaveRequest *PCurrentRequest();
    // Copies the changed sections of the live data, masked, into the committed data (every
    // section with SAVEREQF_Force); section 1 always.
    void Commit(uint32_t grf, uint32_t grfSection);
    // The save service the flow uses: the job's own when one is set, else the platform's.
    qv::IQvSave *PSaveService();
    // Starts the job of the front request, or completes requests that need none.
    void DispatchSaveRequest();
    // Applies the end state of the job's operation to the running request.
    void FinishSaveJob(int32_t statejob, int32_t op);

    // The game-mode byte and the slot id of the current save slot.
    struct SSlotKey
    {
        uint8_t bKind = 0;
        uint32_t id = 0;
    };

    SProfileData m_dataLive;
    SProfileData m_dataCommitted;
    uint8_t m_bSkipSplash = 0; // a button press may skip the start-up splash movie
    uint8_t m_bReady = 0;      // the start-up load has finished
    uint8_t m_fLive = 0; // set once a save is loaded or a game reset; no change counts before
    int32_t m_nChangeGeneration = 0;
    int32_t m_nChange = 0;
    uint8_t m_grfChanged = 0; // ProfileSectionk bits changed since the last commit
    // Game-time stamps of the save flow: the last commit and the next retry of a failed save.
    int32_t m_atickStamp[3] = {kTickNeverStamp, kTickNeverStamp, kTickNeverStamp};
    int32_t m_nChangeCommitted = -1; // m_nChange at the last commit
    uint8_t m_grfRetry = 0;          // the failed save's flags and sections
    uint8_t m_grfSectionRetry = 0;
    uint8_t m_fSaveBusy = 0; // a job runs this frame
    SSlotKey m_keySlot;
    uint8_t m_gamemodePending = kGamemodeNone;
    int64_t m_nsStart = 0;
    CStr m_astrSave[2];
    CAry<CSaveRequest *> m_aprequest; // requests of the save flow, served from the front; owned
    CSaveJob m_savejob;
    uint8_t m_fSaveBlocked = 0;              // no save request may be queued while set
    uint8_t m_bNocturo = 0;                  // the Nocturo film-mode setting: black and white
    // The current save slot's world (StoreCurrentWorldName). The save file has no field for it,
    // so a loaded save or a reset starts without one.
    CStr m_strWorldSaved;
    // The coats the player chose for the first horse and for the hero's horse (name hashes; -1
    // none, which the horse layer reads as its default coat).
    uint64_t m_hashCoatFirstHorse = ~0ull;
    uint64_t m_hashCoatHeroHorse = ~0ull;
};

// Applies the pending game mode when it is set and differs from the current one: the slot key
// takes the mode, the slot and world records exist, signal 62. Returns the game mode now current.
uint8_t ApplyPendingGameMode();

// The selection m_bOptionC while the hero has ability 250 outside Sagewind, else 0.
int32_t GetAbilityGatedSelection();
// The difficulty in effect: the stored one, or the co-op manager's in Sagewind.
int32_t GetDifficulty();

extern CGameState g_gamestate;

// The current save slot of the profile is a New Game Plus slot.
bool FIsSlotNewGamePlus(const CGameState *pgamestate);
// The story has passed its milestone: a New Game Plus slot, or either of the story's two
// milestone tasks complete in the task graph.
bool FIsStoryMilestoneComplete(const CGameState *pgamestate);
