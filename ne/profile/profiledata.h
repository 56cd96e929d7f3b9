#pragma once

#include "ne/core/ary.h"
#include "ne/core/hashmap.h"
#include "ne/core/str.h"
#include "ne/mission/taskgraph.h"
#include "ne/script/variant.h"

#include <cstdint>
#include <vector>

class CBasic;

// The saved record of the player profile and the records it is made of. Every member of the
// profile belongs to the main thread; no lock.
//
// Records that own other arrays (slots, worlds, object states, loadouts, cached blocks) live in
// std::vector, because the engine's arrays move their elements bit-wise; every other array is
// a CAry and every map the engine's chained CHashMap.

// Change sections of the profile: what a commit copies and a save covers.
enum ProfileSectionk : uint8_t
{
    PROFILESECTIONK_Progress = 1, // slots, worlds and the rest of the progress
    PROFILESECTIONK_Gear = 2,
    PROFILESECTIONK_Options = 4,
    PROFILESECTIONK_Sagewind = 8,
    PROFILESECTIONK_All = 15,
};

constexpr int kcGdk = 4;
constexpr int kcCik = 48;
constexpr int kcCikSmall = 19; // the item kinds that the second and fourth item tables cover
constexpr int kcHupk = 14;
constexpr int kcGearslotk = 25;
constexpr int kcGeark = 336;
constexpr int kcSgwcurk = 3;
constexpr int kcAugslotk = 5;
constexpr int kcSgwArchetype = 4;
constexpr int kcSkinslotk = 6;
constexpr int kcSgwskink = 481;
constexpr int kcAugpassk = 120;
constexpr int kcLdk = 6;
constexpr int kcSgwweeklyrwdk = 7;
constexpr int kcRegionk = 4;
constexpr int kcOnlineEntry = 24;
constexpr int kcUnsavedEntry = 173;
constexpr int kcchLocationMax = 31; // m_achLocation holds 31 characters and its NUL
constexpr int kcchText36 = 36;      // m_achText36 holds 35 characters and its NUL
constexpr int kcWorldListMax = 5;
constexpr int kcWorldEntryValueMax = 6;
constexpr int kcAugPairMax = 2;
constexpr int kcRingPos = 16;
constexpr int kgearslotkArmorChest = 3; // the gear slot that names a loadout

// Gets an int32 value of a map keyed by a 64-bit key; the fallback when absent.
int32_t LookupMapInt(const CHashMap &map, uint64_t key, int32_t nMissing);
// Stores the value of a 64-bit key: an existing key takes the new value, else it is inserted.
void UpsertMap(CHashMap *pmap, uint64_t key, uint64_t value);
// A map with keys only (a set of ids).
bool FSetContains(const CHashMap &set, uint64_t key);
void SetAdd(CHashMap *pset, uint64_t key);

// A map from a 64-bit key to a record: the chained map keeps the key and the index of the
// record. Records are never removed one at a time, only cleared with the map.
template <class T> class CRecordMap
{
public:
    CRecordMap() = default;
    CRecordMap(const CRecordMap &src) { *this = src; }
    CRecordMap &operator=(const CRecordMap &src)
    {
        if (this != &src) {
            m_map.CopyFrom(src.m_map);
            m_arec = src.m_arec;
        }
        return *this;
    }

    int C() const { return m_map.C(); }
    T *PFind(uint64_t key)
    {
        const uint64_t *pi = m_map.PFind(FoldKey64(key), key);
        return pi ? &m_arec[size_t(*pi)] : nullptr;
    }
    // The record of the key; a new default record when absent.
    T *PFindOrAdd(uint64_t key)
    {
        if (T *prec = PFind(key))
            return prec;
        m_map.Insert(FoldKey64(key), key, m_arec.size());
        return &m_arec.emplace_back();
    }
    void Clear()
    {
        m_map.Clear();
        m_arec.clear();
    }
    // fn(key, record) in bucket order: the order the writer walks.
    template <class F> void ForEach(F fn) const
    {
        m_map.ForEach([&](const CHashMap::SNode &node) { fn(node.key, m_arec[size_t(node.value)]); });
    }

private:
    CHashMap m_map;
    std::vector<T> m_arec;
};

// A persistent variable: value of the persistent-variable maps, keyed by a name hash.
struct SPersistentVar
{
    uint8_t m_kind = 0;
    int32_t m_value = 0;
    CAry<uint8_t> m_afFlag; // each 0 or 1
    uint8_t m_fFlag = 0;

    SPersistentVar() = default;
    SPersistentVar(const SPersistentVar &src) { *this = src; }
    SPersistentVar &operator=(const SPersistentVar &src);
};

// The value of the object-bit map: sub ids and a bit set, bit i for sub id i.
struct SObjectBits
{
    CAry<int32_t> m_aidSub;
    CAry<uint64_t> m_aqwBits;
    int32_t m_cBit = 0;

    SObjectBits() = default;
    SObjectBits(const SObjectBits &src) { *this = src; }
    SObjectBits &operator=(const SObjectBits &src);
    // Keeps the old words, clears new words and the bits past cBit in the last word.
    void Resize(int32_t cBit);
};

// One saved value of an object.
struct SObjectStateValue
{
    uint64_t m_hashName = 0;
    CVariant m_var;
    uint8_t m_fFlag = 0;
};

// The saved values of one world object. The object is held weakly: its back-pointer set knows
// the address of m_pobj and nulls it when the object dies.
struct SObjectState
{
    CBasic *m_pobj = nullptr;
    uint32_t m_key = 0; // the object's persistent key; the order of the slot's list
    std::vector<SObjectStateValue> m_avalue;

    SObjectState() = default;
    SObjectState(const SObjectState &src);
    SObjectState(SObjectState &&src) noexcept;
    SObjectState &operator=(const SObjectState &src);
    SObjectState &operator=(SObjectState &&src) noexcept;
    ~SObjectState();

    // Re-registers the weak reference: away from the old target, with the new one.
    void SetObject(CBasic *pobj);
};

struct SCachedBlock
{
    uint64_t m_key = 0;
    int32_t m_a = 0;
    int32_t m_ab[4] = {};
    int32_t m_c = 0;
    std::vector<uint8_t> m_abData;
};

struct SShopStock
{
    int32_t m_cStock = 0;
    int32_t m_cUsed = 0;
    int32_t m_cik = -1;
    int32_t m_shopk = -1;
    int32_t m_prefecture = -1;
    int32_t m_shoplock = -1;
};

struct SMarker
{
    uint64_t m_id = ~0ull;
    float m_apos[3] = {};
    uint8_t m_fActive = 0;
};

// An entry of the recent-position ring: the position with the heading in its fourth value.
struct SRingPosEntry
{
    float m_av[4] = {};
    int32_t m_i = -1;
    uint8_t m_f = 0;
};

struct SRingPos
{
    int32_t m_iHead = 0;
    int32_t m_c = 0; // 0..16
    SRingPosEntry m_aentry[kcRingPos];

    void Clear() { *this = SRingPos(); }
    // A new entry in front of the ring: the head moves back by one, the count grows to 16.
    void PushFront(const SRingPosEntry &entry);
};

// What is tracked: a challenge (kind 0) or an id (kind 1).
struct STrackRef
{
    int32_t m_kind = 1;
    int32_t m_chlgk = -1;
    int64_t m_id = -1;

    int32_t Chlgk() const { return m_chlgk; }
    bool operator==(const STrackRef &) const = default;
};

// The progress of one game in one game mode on one world.
struct SSaveSlot
{
    uint8_t m_bKind = 0; // game mode: 0 story, 1 Sagewind, 2 New Game Plus
    uint32_t m_id = 0;   // HashNameNoCase of the world's name
    std::vector<SObjectState> m_aobjstate; // sorted by key
    int32_t m_acHupkBonus[kcHupk] = {};
    int32_t m_acHupkSpent[kcHupk] = {};
    int32_t m_acHupkLimit[kcHupk] = {};
    CAry<uint32_t> m_aidA; // sorted, a set
    std::vector<SCachedBlock> m_ablock;
    uint8_t m_afRegion[kcRegionk] = {};
    CAry<SShopStock> m_ashop;
    CAry<SMarker> m_amarker;
    uint64_t m_qwTrackA = ~0ull;
    float m_posTrackA[3] = {};
    uint64_t m_apathTask[kcTaskPathMax] = {}; // outermost task first
    int32_t m_cpathTask = 0;
    uint64_t m_qwTaskB = ~0ull;
    int32_t m_classid = -1;
    uint8_t m_fSlotA = 0;
    uint8_t m_fSlotB = 0; // the tracked waypoint is set
    int32_t m_chlgk = -1;
    CStr m_strLocation;
    SRingPos m_ringPos;
    float m_axfRespawn[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}; // axis rows, position
    int32_t m_iRespawn = -1;
    uint8_t m_fRespawn = 0;
    uint64_t m_qwTracked = ~0ull;
    STrackRef m_track;

    SSaveSlot() = default;
    SSaveSlot(uint8_t bKind, uint32_t id) : m_bKind(bKind), m_id(id) {}
    SSaveSlot(const SSaveSlot &src) { *this = src; }
    SSaveSlot(SSaveSlot &&) noexcept = default;
    SSaveSlot &operator=(const SSaveSlot &src);
    SSaveSlot &operator=(SSaveSlot &&) noexcept = default;

    // Sorted-array operations: the object state of a key (null when absent) or a new one in its
    // place; the id set.
    SObjectState *PObjectState(uint32_t key);
    SObjectState *PObjectStateAdd(uint32_t key);
    bool FHasIdA(uint32_t id) const;
    void AddIdA(uint32_t id);
    bool FRemoveIdA(uint32_t id);
};

struct SWorldEntry
{
    uint8_t m_a = 255; // 255 while unset
    uint8_t m_b = 0;
    uint8_t m_c = 0;
    uint8_t m_d = 0;
    uint16_t m_e = 0;
    uint16_t m_av[kcWorldEntryValueMax] = {};
    uint8_t m_cv = 0;
};

// The task-graph progress of one world.
struct SWorldProgress
{
    uint32_t m_id = 0;
    int32_t m_nWord = -1;
    CAry<SWorldEntry> m_aentry;
    CAry<uint64_t> m_aqwBits;
    CHashMap m_mpii;
    CHashMap m_mpqqA;
    CHashMap m_mpqqB;
    uint64_t m_aqwList[kcWorldListMax] = {};
    int32_t m_cqwList = 0;
    uint8_t m_fWorldA = 0;
    uint8_t m_fNewGamePlus = 0;
    int32_t m_nUnsaved = 0; // copied, never saved
    uint8_t m_bUnsaved = 0;

    SWorldProgress() = default;
    explicit SWorldProgress(uint32_t id) : m_id(id) {}
    SWorldProgress(const SWorldProgress &src) { *this = src; }
    SWorldProgress(SWorldProgress &&) noexcept = default;
    SWorldProgress &operator=(const SWorldProgress &src);
    SWorldProgress &operator=(SWorldProgress &&) noexcept = default;

    // For reuse: id 0, word -1, arrays and maps empty, list and flags cleared.
    void Reset();
};

// The per-mode block of the profile; plain data.
struct SModeProgress
{
    float m_flProgressC = 0;
    int32_t m_iProgressC = 0;
    int32_t m_acItemA[kcCik] = {};
    int32_t m_acItemB[kcCikSmall] = {};
    int32_t m_acItemC[kcCik] = {};
    int32_t m_acItemD[kcCikSmall] = {};
    std::vector<int32_t> m_aidDemolished; // persistent ids of fully demolished break parts, sorted
};

struct SLoadoutGear
{
    int32_t m_geark = -1;
    int64_t m_value = -1;
};

// A loadout, identified by the gear in its chest slot.
struct SLoadout
{
    int32_t m_agearkBySlot[kcGearslotk];
    int32_t m_nLoadout = -1;
    int64_t m_aqwBySlot[kcGearslotk];
    CAry<SLoadoutGear> m_agear; // pre-filled with the gear kinds that keep a value per loadout

    SLoadout();
    SLoadout(const SLoadout &src) { *this = src; }
    SLoadout &operator=(const SLoadout &src);
};

// The hero's gear of one mode.
struct SHeroGearState
{
    int32_t m_agearkBySlot[kcGearslotk];
    uint8_t m_afGearSlot[kcGearslotk];     // 0: the slot accepts no gear
    int32_t m_acikByGear[kcGeark];         // selected ammunition per gear
    uint8_t m_afGearA[kcGeark] = {};       // multishot
    uint64_t m_aqwGear[kcGeark];           // cosmetic values
    int32_t m_aiGearB[kcGeark + kcCik] = {}; // tiers per gear, then item-kind flag words
    uint8_t m_afGearC[kcGeark] = {};       // new-item flags
    std::vector<SLoadout> m_aloadout;
    CRecordMap<SPersistentVar> m_mpvar;
    int32_t m_bProgressE = -1; // the preferred stance; saved as a signed byte
    int32_t m_ammok = -1;      // the preferred quick-fire ammunition
    int32_t m_bProgressF = -1; // saved as a signed byte
    char m_achText36[kcchText36] = "hero|default";
    uint64_t m_aqwProgressB[4];

    SHeroGearState();
};

struct SAugPair
{
    int32_t m_augpassk = -1;
    float m_fl = 0;
};

struct SAugmentEntry
{
    int32_t m_id = -1;
    int32_t m_augmentk = -1;
    int32_t m_a = 0;
    int32_t m_b = 0;
    int32_t m_augpassk = -1;
    int32_t m_augpasskClose = -1;
    SAugPair m_apair[kcAugPairMax];
    int32_t m_cpair = 0;
    uint8_t m_f1 = 0;
    int32_t m_c = -1;
    uint8_t m_f2 = 0; // locked
    uint64_t m_qwLink = ~0ull;
    int32_t m_nLink = 0;
    uint8_t m_fLink = 0;
    int32_t m_d = -1;
};

// The co-op progress of Sagewind.
struct SSagewindProgress
{
    int32_t m_iSagewindA = 0;
    int32_t m_acCurrency[kcSgwcurk] = {};
    int32_t m_acAugSlot[kcAugslotk] = {};
    int32_t m_iSagewindB = -1; // the selected archetype
    uint8_t m_afSagewindA[kcSgwArchetype] = {};
    int32_t m_aiSagewindRows[3][4] = {};
    int32_t m_aiAugSlotB[kcAugslotk] = {};
    int32_t m_asgwskink[kcSgwArchetype][kcSkinslotk];
    uint8_t m_afSkin[kcSgwskink][2];
    int32_t m_nSagewindE = 0;
    int32_t m_aidAugEquipped[kcSgwArchetype][kcAugslotk];
    uint8_t m_afPassive[kcAugpassk] = {};
    CAry<SAugmentEntry> m_aaug;
    int32_t m_idAugNext = 0;
    CHashMap m_ampBestByLdk[kcLdk];
    uint64_t m_qwSagewindA = 0;
    uint64_t m_qwSagewindB = 0;
    int32_t m_iSagewindC = 0; // saved as 16 bits
    CAry<int64_t> m_aqwSagewind;
    CRecordMap<SPersistentVar> m_mpvar;
    int32_t m_iSagewindD = 0;
    int32_t m_aiWeekly[kcSgwweeklyrwdk];

    SSagewindProgress();
    SSagewindProgress(const SSagewindProgress &src) : SSagewindProgress() { *this = src; }
    SSagewindProgress &operator=(const SSagewindProgress &src);

    // The selected archetype; -1 reads as 0.
    int32_t Archetype() const { return m_iSagewindB == -1 ? 0 : m_iSagewindB; }
};

// The options of the profile: saved with it, copied between the live and committed data as one
// block, marked under the options section.
struct SProfileOptions
{
    uint8_t m_afOptionA[4] = {};
    int32_t m_bOptionA = 2; // saved as one byte
    int32_t m_asim = 0;     // aim-assist style, "Ship"
    int32_t m_gdk = 1;      // difficulty, "Medium"
    uint8_t m_afOptionB[4] = {1, 1, 0, 1};
    int32_t m_subtitlecolor = 0;
    uint8_t m_fOptionC = 0;
    uint8_t m_fOptionD = 0;
    uint8_t m_fOptionE = 0;
    int32_t m_bOptionB = 0; // saved as one byte
    int32_t m_bOptionC = 0; // 0 or 1, saved as one byte
    float m_flOptionA = 1.0f;
    uint8_t m_afOptionF[6] = {};
    int32_t m_iOptionA = 0; // speaker configuration 0..6
    float m_aflOptionB[5] = {1.0f, 1.0f, 1.0f, 1.0f, 0.5f}; // volumes 0..1
    uint8_t m_fOptionG = 1;
    int32_t m_iTextLanguage = -1; // lang, -1 not set
    int32_t m_iAudioLanguage = -1;
    uint8_t m_afOptionH[6] = {1, 0, 1, 1, 0, 0};
    int32_t m_rumprefA = 0;
    int32_t m_rumprefB = 0;
    int32_t m_btnmapk = 0; // button layout 0..3
    int32_t m_contork = 0; // stick orientation 0..3
    int32_t m_stusk = 0;   // stick swap 0..1
    int32_t m_minigctlsk = 0;
    uint8_t m_afOptionI[5] = {};
    uint8_t m_afOptionJ[4] = {0, 0, 1, 0};
    int32_t m_targlockk = 0;
    int32_t m_iOptionB = -1; // saved as a signed byte
    uint8_t m_fOptionK = 0;
    int32_t m_iOptionC = -1; // saved as a signed byte
    uint8_t m_fOptionL = 1;
    int32_t m_iDisplayA = -1;
    uint8_t m_fDisplayB = 1;
    float m_flHdrBrightness = 0; // 0..1
    int32_t m_nStickResponse = 0; // stick response 0..4 of the pad layer; never saved
    // The photo-mode option: photo mode may be entered. Not among the saved rows yet.
    uint8_t m_fPhotoModeOption = 1;
};

// An online record; only the online services write them.
struct SOnlineEntry
{
    uint64_t m_key = ~0ull;
    float m_fl = -1.0f;
    int32_t m_a = -1;
    int32_t m_b = 0;
    uint64_t m_qwA = 0;
    uint64_t m_qwB = 0; // not saved
};

struct SUnsavedEntry
{
    int32_t m_n = 0;
    uint16_t m_w = 256;
};

// The profile's saved record. The options come first, as one block.
struct SProfileData : SProfileOptions
{
    std::vector<SSaveSlot> m_aslot;
    std::vector<SWorldProgress> m_aworld;
    float m_aflPlayTimeByGdk[kcGdk] = {}; // seconds per difficulty
    uint8_t m_fTrackPlayTime = 0;
    char m_achLocation[kcchLocationMax + 1] = {};
    uint32_t m_aiCounterA[10] = {};
    uint8_t m_afProfileFlag[64] = {};
    CHashMap m_mpCounter; // uint64 key -> int32
    SOnlineEntry m_aentry24[kcOnlineEntry];
    uint64_t m_aqwEntryPending[kcOnlineEntry] = {};
    SUnsavedEntry m_aentryUnsaved[kcUnsavedEntry];
    CRecordMap<SObjectBits> m_mpObjectBits;
    uint64_t m_qwProgressA = 0;
    float m_flPlayTime = 0;
    float m_tSavedTimeOfDay = 0; // fraction of a day
    int32_t m_nSavedDay = 0;     // the time of day's day counter
    float m_flProgressB = 0;
    uint32_t m_iProgressA = 0;
    int32_t m_bProgressA = -1;
    CHashMap m_setidA; // keys only
    int32_t m_iProgressB = 0; // 24 bits saved
    uint8_t m_fProgressC = 0;
    uint8_t m_fProgressD = 0;
    SModeProgress m_modeStory;
    SHeroGearState m_gearStory; // New Game Plus uses it too
    SSagewindProgress m_sagewind;
    SModeProgress m_modeSagewind;
    SHeroGearState m_gearSagewind;
    SModeProgress m_modeNewGamePlus;

    SProfileData();
    SProfileData(const SProfileData &src) : SProfileData() { *this = src; }
    SProfileData &operator=(const SProfileData &src);

    // Copies the parts of the sections in grfSection (ProfileSectionk bits) from src.
    void AssignSections(const SProfileData &src, uint32_t grfSection);

    // The slot of (game mode, slot id), appended when absent; never fails.
    SSaveSlot *PSlotFor(uint8_t bKind, uint32_t id);
    // The world record of the id, appended when absent.
    SWorldProgress *PWorldFor(uint32_t id);
};
