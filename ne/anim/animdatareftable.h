#pragma once

#include <cstdint>
#include <vector>

struct SAnimationData;
struct SSoData;

// The animation definitions of one definition's directory, sorted by name hash (as signed
// 64-bit values), so that machines can name a definition by its index. Main thread.
struct SAnimDataRefTable
{
    struct SItem
    {
        uint64_t hash;
        const SAnimationData *pdata;
    };

    // The animation definitions (at most 2,048) of the definition's directory; empty without one.
    void Build(const SSoData *pdataOwner);
    // The index of the item with that hash, -1 when absent.
    int FindIndex(uint64_t hash) const;
    // The definition of that hash, null when absent.
    const SAnimationData *PFind(uint64_t hash) const;

    int32_t m_cBitIndex = 0; // bit length of the item count; 0 when empty
    std::vector<SItem> m_aitem;
};

// The tables by definition: one global map from a definition's address to the table of its
// directory, built on first use and dropped when the definition unloads. Main thread.
struct CAnimDataRefTableMap
{
    static SAnimDataRefTable *PGetOrBuild(const SSoData *pdataOwner);
    // Drops the table kept for the definition; nothing when there is none.
    static void Remove(const void *pvKey);
    static void Clear();
    static int C();
};
