#include "ne/sound/soundstates.h"

#include "ne/reflect/nametable.h"
#include "ne/sound/soundinfo.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Sorted by group ascending, then priority descending, then id descending: a group's first
// entry is its effective one.
std::vector<SSoundStateEntry> s_aryentry;
std::unordered_map<uint32_t, uint32_t> s_mapCurrent; // group -> state last given
int32_t s_idLast = 0;

bool FSortsBefore(const SSoundStateEntry &a, const SSoundStateEntry &b)
{
    if (a.m_group != b.m_group)
        return a.m_group < b.m_group;
    if (a.m_pri != b.m_pri)
        return a.m_pri > b.m_pri;
    return a.m_id > b.m_id;
}

// The first entry of the group, or the end.
std::vector<SSoundStateEntry>::iterator ItGroupFirst(uint32_t group)
{
    return std::find_if(s_aryentry.begin(), s_aryentry.end(),
                        [group](const SSoundStateEntry &e) { return e.m_group == group; });
}

void ApplySoundState(uint32_t group, uint32_t state)
{
    if (state == kidSoundStateNone)
        s_mapCurrent.erase(group);
    else
        s_mapCurrent[group] = state;
}

// A state hash as an id: unknown names are "none".
uint32_t StateIdOfHash(uint64_t hashState)
{
    const uint32_t id = AkIdOrSoundIdFromHash(hashState);
    return id ? id : kidSoundStateNone;
}

// The group's id while a sound-info table is loaded; 0 without one, for an unknown group and for
// nil (which the compiled table would name "none", a state and no group).
uint32_t GroupIdOfHash(uint64_t hashGroup)
{
    return g_psoundinfo && hashGroup != ~0ull ? AkIdOrSoundIdFromHash(hashGroup) : 0;
}

// The state of a table entry: the index-th state of the table the group's name selects; "none"
// for an index the table lacks, a negative one, or a group without a table.
uint32_t StateIdOfTableEntry(uint64_t hashGroup, int32_t index)
{
    const uint32_t id = PickHashTableEntry(hashGroup, index);
    return id ? id : kidSoundStateNone;
}

} // namespace

int32_t PushSoundState(uint32_t group, uint32_t state, int32_t pri)
{
    const SSoundStateEntry entry = {group, state, pri, ++s_idLast};
    const auto it = std::lower_bound(s_aryentry.begin(), s_aryentry.end(), entry, FSortsBefore);
    const bool fFirst = it == s_aryentry.begin() || (it - 1)->m_group != group;
    s_aryentry.insert(it, entry);
    if (fFirst)
        ApplySoundState(group, state);
    return entry.m_id;
}

int32_t PushSoundStateByName(uint64_t hashGroup, uint64_t hashState, int32_t pri)
{
    const uint32_t group = GroupIdOfHash(hashGroup);
    return group ? PushSoundState(group, StateIdOfHash(hashState), pri) : -1;
}

int32_t PushSoundStateFromTable(uint64_t hashGroup, int32_t index, int32_t pri)
{
    const uint32_t group = GroupIdOfHash(hashGroup);
    return group ? PushSoundState(group, StateIdOfTableEntry(hashGroup, index), pri) : -1;
}

bool PopSoundState(int32_t id)
{
    if (id == -1)
        return false;
    const auto it = std::find_if(s_aryentry.begin(), s_aryentry.end(),
                                 [id](const SSoundStateEntry &e) { return e.m_id == id; });
    if (it == s_aryentry.end())
        return false;
    const uint32_t group = it->m_group;
    const bool fEffective = it == s_aryentry.begin() || (it - 1)->m_group != group;
    const auto itNext = it + 1;
    if (fEffective)
        ApplySoundState(group, itNext != s_aryentry.end() && itNext->m_group == group ? itNext->m_state
                                                                                      : kidSoundStateNone);
    s_aryentry.erase(it);
    return true;
}

int32_t ReplaceSoundStateEntries(uint32_t group, uint32_t state, int32_t pri)
{
    auto it = ItGroupFirst(group);
    if (it == s_aryentry.end() || it->m_group != group)
        return state == kidSoundStateNone ? -1 : PushSoundState(group, state, pri);
    if (it->m_pri > pri)
        return -1;
    const auto itEnd =
        std::find_if(it, s_aryentry.end(), [group](const SSoundStateEntry &e) { return e.m_group != group; });
    if (itEnd - it == 1 && it->m_state == state && it->m_pri == pri)
        return it->m_id;
    s_aryentry.erase(it, itEnd);
    if (state == kidSoundStateNone) {
        ApplySoundState(group, kidSoundStateNone);
        return -1;
    }
    return PushSoundState(group, state, pri);
}

int32_t OverrideSoundStateByName(uint64_t hashGroup, uint64_t hashState, int32_t pri)
{
    const uint32_t group = GroupIdOfHash(hashGroup);
    return group ? ReplaceSoundStateEntries(group, StateIdOfHash(hashState), pri) : -1;
}

int32_t OverrideSoundStateFromTable(uint64_t hashGroup, int32_t index, int32_t pri)
{
    const uint32_t group = GroupIdOfHash(hashGroup);
    return group ? ReplaceSoundStateEntries(group, StateIdOfTableEntry(hashGroup, index), pri) : -1;
}

uint32_t CurrentSoundState(uint32_t group)
{
    const auto it = s_mapCurrent.find(group);
    return it == s_mapCurrent.end() ? kidSoundStateNone : it->second;
}

int CSoundStateEntries()
{
    return int(s_aryentry.size());
}
