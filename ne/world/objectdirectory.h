#pragma once

#include <cstdint>

struct SLoadable;

// One entry of a directory: a name hash and the slot that holds its definition.
struct SObjectDirectoryEntry
{
    int64_t hash; // sorted ascending as a signed value
    SLoadable **ppslot;
};

// The sorted name table of definitions: the definitions a file of world content holds, and the
// child definitions an object spawns by name. Read-only once built; any thread reads it.
class CObjectDirectory
{
public:
    // The definition of that name, or null when the name is absent or its slot empty.
    SLoadable *PFind(uint64_t hash) const;
    // Writes, in table order, up to cMax definitions whose class is cid or derives from it;
    // returns how many it wrote.
    int CollectOfClass(int32_t cid, int cMax, SLoadable **apload) const;

    const SObjectDirectoryEntry *m_aentry = nullptr; // not owned
    int32_t m_c = 0;
};
