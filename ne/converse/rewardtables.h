#pragma once

#include "ne/object/lodata.h"

#include <cstdint>

constexpr int32_t kcidLootTableData = 1045;
constexpr int32_t kcidExperienceTableData = 1048;
constexpr int32_t kcRewardKind = 18; // reward kinds 0..17

// The loot table: one is current at a time, the first one loaded. So far only
// what its load hooks need.
struct SLootTableData : SLoData
{
    struct SList
    {
        const void *m_pv = nullptr;
        int32_t m_c = 0;
    };
    SList m_alist[4]; // its record lists; their readers are not built yet

    // Load hooks: Activate makes it current unless one already is; Deactivate
    // resets its slot pair, then leaves no table current.
    static void Activate(SLoadable *pload);
    static void Deactivate(SLoadable *pload);
};

// The experience table's {reward kind, amount} pairs.
struct SRewardAmount
{
    int32_t m_kind;
    int32_t m_amount;
};

struct SExperienceTableData : SLoData
{
    const SRewardAmount *m_aamount = nullptr;
    int32_t m_camount = 0;

    // Load hooks: Activate replaces the global amounts by the table's (pairs of
    // other kinds are skipped) and marks them loaded; Deactivate clears the mark
    // only.
    static void Activate(SLoadable *pload);
    static void Deactivate(SLoadable *pload);
};

// The current loot table, or null. Main thread.
const SLootTableData *PLootTableCurrent();

// Whether an experience table is loaded.
bool FExperienceTableLoaded();

// The experience amount of a reward kind; 0 before a table is loaded or for a
// kind outside 0..17.
int32_t GetRewardKindAmount(int32_t kind);
