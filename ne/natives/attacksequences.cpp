#include "ne/natives/attacksequences.h"

#include "ne/core/hashname.h"

#include <array>

namespace {

// Source lists: attack kinds, -1 ends a group, an empty group ends the list.
enum : int8_t
{
    kEnd = -1,
    kLight = 0,
    kHeavy = 1,
    kSuper = 2,
    kBreak = 3,
};

constexpr const char *s_apszAttackKind[] = {"Light", "Heavy", "Super", "Break"};

constexpr int s_ckindListMax = 20;
using AttackList = int8_t[s_ckindListMax];

constexpr AttackList s_alist[kcAttackSequenceTable] = {
    {kLight, kLight, kLight, kLight, kEnd, kHeavy, kHeavy, kHeavy, kEnd, kSuper, kSuper, kSuper, kEnd, kBreak,
     kEnd, kEnd},
    {kLight, kLight, kLight, kEnd, kHeavy, kHeavy, kHeavy, kEnd, kSuper, kSuper, kEnd, kBreak, kEnd, kEnd},
    {kLight, kLight, kEnd, kHeavy, kHeavy, kEnd, kSuper, kEnd, kBreak, kEnd, kEnd},
    {kLight, kLight, kEnd, kHeavy, kEnd, kEnd},
    {kLight, kEnd, kHeavy, kEnd, kEnd},
    {kLight, kEnd, kHeavy, kEnd, kEnd},
    {kEnd},
    {kLight, kLight, kLight, kEnd, kHeavy, kHeavy, kEnd, kSuper, kEnd, kEnd},
    {kLight, kLight, kEnd, kHeavy, kEnd, kSuper, kEnd, kEnd},
    {kLight, kLight, kEnd, kHeavy, kEnd, kSuper, kEnd, kEnd},
    {kLight, kEnd, kHeavy, kEnd, kSuper, kEnd, kEnd},
};

// Every list must end inside its array and fit the table's groups, so the
// fill below never has to cut one short.
constexpr bool FListFits(const AttackList &list)
{
    int cgroup = 0;
    int chash = 0;
    for (int8_t kind : list) {
        if (kind != kEnd) {
            if (kind < kLight || kind > kBreak || ++chash > kcAttackGroupHashMax)
                return false;
            continue;
        }
        if (chash == 0)
            return true;
        if (++cgroup > kcAttackGroupMax)
            return false;
        chash = 0;
    }
    return false;
}

constexpr bool FAllListsFit()
{
    for (const AttackList &list : s_alist) {
        if (!FListFits(list))
            return false;
    }
    return true;
}
static_assert(FAllListsFit());

SAttackSequenceTable TableFromList(const AttackList &list)
{
    SAttackSequenceTable table = {};
    SAttackGroup group = {};
    for (int8_t kind : list) {
        if (kind != kEnd) {
            group.ahash[group.chash++] = HashName(s_apszAttackKind[kind]);
            continue;
        }
        if (group.chash == 0)
            break;
        table.agroup[table.cgroup++] = group;
        group = {};
    }
    return table;
}

std::array<SAttackSequenceTable, kcAttackSequenceTable> TablesFromLists()
{
    std::array<SAttackSequenceTable, kcAttackSequenceTable> atable = {};
    for (int i = 0; i < kcAttackSequenceTable; ++i)
        atable[i] = TableFromList(s_alist[i]);
    return atable;
}

} // namespace

const std::array<SAttackSequenceTable, kcAttackSequenceTable> g_aattackseqtable = TablesFromLists();
