#pragma once

#include "ne/reflect/loadable.h"

#include <cstdint>
#include <vector>

constexpr int32_t kcidSoundInfoData = 1222;

// The loaded sound-info table: the name dictionary that turns 64-bit name hashes into the
// sound engine's 32-bit ids. Only one is current at a time; its presence means sound is
// available, and operations that resolve names do nothing (or answer -1) while none is.
struct SSoundInfoData : SLoadable
{
    struct SName
    {
        uint64_t m_hash;
        uint32_t m_id;
    };
    std::vector<SName> m_aryname; // sorted by hash
    // What an event needs besides its id: the event that stops it (0 none) and whether it loops.
    struct SEventInfo
    {
        uint32_t m_id;
        uint32_t m_idStop;
        uint8_t m_fLooping;
    };
    std::vector<SEventInfo> m_aryevent; // sorted by id

    // Load hooks: Activate makes the table current; Deactivate leaves none
    // current, unless a table loaded later has taken its place meanwhile.
    static void Activate(SLoadable *pload);
    static void Deactivate(SLoadable *pload);
};

// The current table, or null.
extern const SSoundInfoData *g_psoundinfo;

// The information of an event id in the current table; null without a table or for an id it
// lacks.
const SSoundInfoData::SEventInfo *PSoundEventInfo(uint32_t idEvent);

// The sound engine's id of a name hash; 0 (unknown) without a table or for a name it lacks.
uint32_t SoundIdFromHash(uint64_t hash);

// A sound name's id: the compiled name table's, else the loaded table's; 0 when neither has it.
uint32_t AkIdOrSoundIdFromHash(uint64_t hash);
