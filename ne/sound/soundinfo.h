#pragma once

#include "ne/reflect/datalist.h"
#include "ne/reflect/loadable.h"

#include <cstdint>

constexpr int32_t kcidSoundInfoData = 1222;

// The loaded sound-info table as packs lay it out: the name dictionary that turns 64-bit name
// hashes into the sound engine's 32-bit ids, what each event needs besides its id, and the
// sounds' audible radii. Three sorted arrays in the pack's memory. Only one table is current at
// a time; its presence means sound is available, and operations that resolve names do nothing
// (or answer -1) while none is.
struct SSoundInfoData : SLoadable
{
    struct SName
    {
        uint64_t m_hash;
        uint32_t m_id;
    };
    static_assert(sizeof(SName) == 16);
    // The event that stops an event (0 none) and whether it loops.
    struct SEventInfo
    {
        uint32_t m_id;
        uint32_t m_idStop;
        uint32_t m_fLooping;
    };
    static_assert(sizeof(SEventInfo) == 12);
    struct SSoundEntry
    {
        uint64_t m_hash;
        float m_radius;
        uint8_t m_fDistanceCulled;
    };
    static_assert(sizeof(SSoundEntry) == 16);

    SDataList<SName> m_listname;        // sorted by hash
    SDataList<SEventInfo> m_listevent;  // sorted by id
    SDataList<SSoundEntry> m_listsound; // sorted by hash

    // Load hooks: Activate makes the table current; Deactivate leaves none
    // current, unless a table loaded later has taken its place meanwhile.
    static void Activate(SLoadable *pload);
    static void Deactivate(SLoadable *pload);
};
static_assert(sizeof(SSoundInfoData) == 72);

// The current table, or null.
extern const SSoundInfoData *g_psoundinfo;

// The information of an event id in the current table; null without a table or for an id it
// lacks.
const SSoundInfoData::SEventInfo *PSoundEventInfo(uint32_t idEvent);

// The sound engine's id of a name hash; 0 (unknown) without a table or for a name it lacks.
uint32_t SoundIdFromHash(uint64_t hash);

// A sound name's id: the compiled name table's, else the loaded table's; 0 when neither has it.
uint32_t AkIdOrSoundIdFromHash(uint64_t hash);

// A sound's record in the current table; null for -1, for a name it lacks or without a table.
const SSoundInfoData::SSoundEntry *SoundInfoFind(uint64_t hash);
// A copy of the record, or {hash, FLT_MAX, 0} when there is none.
SSoundInfoData::SSoundEntry SoundInfoRecord(uint64_t hash);
// The record's distance-culled flag, 0 when there is none.
uint8_t SoundInfoCulled(uint64_t hash);
