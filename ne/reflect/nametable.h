#pragma once

#include <cstdint>

// The name-constant table and the sound-engine ids of names and enum values.
// Built once from the class and enum tables on first use, constant after;
// any thread.

// One entry of the name-constant table.
struct SNameHashEntry
{
    int64_t hash; // HashName of the name
    int32_t value;
    int32_t zero;
};

// The value of a name hash: -1 for the nil hash (all ones); a missing hash
// gives 0 when fZeroWhenMissing, else -1.
int32_t IFromNameHash(uint64_t hash, bool fZeroWhenMissing = false);
// The same with any default: bDefault - 1 for a missing hash (0 gives -1, 1 gives 0).
int32_t IFromNameHashDefault(uint64_t hash, uint8_t bDefault);

// The table itself, sorted by hash read as signed, every hash once.
const SNameHashEntry *PNameHashEntries(int32_t *pcEntry);

// The sound-engine id of a name hash: 748895195 ("none") for the nil hash,
// 0 when the table lacks it.
uint32_t AkIdFromNameHash(uint64_t hash);
// The enum type bound to a sound-engine switch group id; -1 for any other.
int32_t SmallIndexFromAkId(uint32_t groupId);
// The sound-engine ids of a type's value names, the id of value i at index i;
// count 0 and null except for the enums bound to switch groups.
struct SEnumSoundIds
{
    int32_t c;
    const uint32_t *aid;
};
// Null outside 0..710.
const SEnumSoundIds *PEnumSoundIds(int32_t type);
// The sound-engine id of an enum value; 0 when there is none.
uint32_t EnumTableEntry(int32_t type, int32_t value);
// The same, with the enum chosen by its switch group's name hash.
uint32_t PickHashTableEntry(uint64_t groupNameHash, int32_t value);

// The skill class id that a trait value starts; -1 for none and for a value
// outside the trait enum.
int32_t ClassIdFromTrait(int32_t trait);
