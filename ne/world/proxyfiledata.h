#pragma once

#include "ne/reflect/loadable.h"
#include "ne/world/objectdirectory.h"

#include <cstdint>

struct STexmanMeshPart;

constexpr int32_t kcidProxyFileData = 1161;

// A proxy file's definition, read from packs: its definitions by index, its sorted name table,
// its texture records, its mesh table and the mesh parts drawing from it. In a pack the name
// table's count word holds the table's end address until the load hook turns it into a count.
struct SProxyFileData : SLoadable
{
    // The definition in slot i; null for an index outside the table or an empty slot.
    SLoadable *PDefinitionAt(int i) const;
    // The load hook: the name table's end becomes its count (a damaged table becomes empty,
    // with a log line), then its mesh parts are registered with the streaming manager.
    static void OnLoad(SLoadable *pload);
    // The unload hook: its mesh parts are let go, and replicated characters no longer know
    // the file.
    static void OnUnload(SLoadable *pload);

    uint64_t m_nameid = ~0ull;
    SLoadable *const *const *m_appslot = nullptr; // the slots of its definitions
    int32_t m_cSlot = 0;                          // our content stores the table's count here
    CObjectDirectory m_dir;
    const void *m_atexrec = nullptr; // texture records
    int32_t m_ctexrec = 0;
    const uint64_t *m_ahashMesh = nullptr; // its mesh table: short-name hashes
    int32_t m_cMesh = 0;
    STexmanMeshPart *m_apart = nullptr; // the mesh parts that draw its meshes
    int32_t m_cPart = 0;
};
