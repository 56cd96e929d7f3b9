#pragma once

#include <array>
#include <cstdint>

// Attack strings of the script natives: each table is a list of groups, each
// group up to five attack-kind name hashes ("Light", "Heavy", "Super",
// "Break") in order. Filled before main and only read afterwards.

inline constexpr int kcAttackSequenceTable = 11;
inline constexpr int kcAttackGroupHashMax = 5;
inline constexpr int kcAttackGroupMax = 4;

struct SAttackGroup
{
    int64_t ahash[kcAttackGroupHashMax];
    int32_t chash;
};

struct SAttackSequenceTable
{
    SAttackGroup agroup[kcAttackGroupMax];
    int32_t cgroup;
};

extern const std::array<SAttackSequenceTable, kcAttackSequenceTable> g_aattackseqtable;
