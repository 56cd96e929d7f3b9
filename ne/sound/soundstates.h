#pragma once

#include <cstdint>

// The sound state stack: every request is an entry {group, state, priority}; per group the
// entry with the highest priority, and among equals the newest, decides the state the sound
// engine gets. Entries are removed by the id they received. Main thread.

// The sound engine's "none" state.
constexpr uint32_t kidSoundStateNone = 748895195;

struct SSoundStateEntry
{
    uint32_t m_group;
    uint32_t m_state;
    int32_t m_pri;
    int32_t m_id;
};
static_assert(sizeof(SSoundStateEntry) == 16);

// Inserts the entry at its place; applies it when it became its group's first. Its id.
int32_t PushSoundState(uint32_t group, uint32_t state, int32_t pri);
// By name hashes (the compiled name table's ids, else the loaded table's): -1 without a sound-info
// table or for an unknown group; an unknown state is "none".
int32_t PushSoundStateByName(uint64_t hashGroup, uint64_t hashState, int32_t pri);
// The same with the state given by its index in the table that the group's name selects; an
// index the table lacks (or a negative one) is "none".
int32_t PushSoundStateFromTable(uint64_t hashGroup, int32_t index, int32_t pri);
// True when removed; the group's next entry, or "none", decides when it was the effective one.
bool PopSoundState(int32_t id);
// Replaces the group's entries by one at pri unless its effective entry has a higher priority
// (-1, nothing changes). "none" removes them all and answers -1.
int32_t ReplaceSoundStateEntries(uint32_t group, uint32_t state, int32_t pri);
// ReplaceSoundStateEntries by name hashes while a sound-info table is loaded, else -1.
int32_t OverrideSoundStateByName(uint64_t hashGroup, uint64_t hashState, int32_t pri);
// OverrideSoundStateByName with the state given by its table index, as PushSoundStateFromTable.
int32_t OverrideSoundStateFromTable(uint64_t hashGroup, int32_t index, int32_t pri);
// What the sound engine was last given for the group; "none" when nothing.
uint32_t CurrentSoundState(uint32_t group);
// Entries on the stack (for checks).
int CSoundStateEntries();
