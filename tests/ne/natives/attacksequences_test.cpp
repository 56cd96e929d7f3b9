#include "ne/core/hashname.h"
#include "ne/natives/attacksequences.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A table as text: groups separated by ';', e.g. "LLLL;HHH;SSS;B".
std::string TextOfTable(const SAttackSequenceTable &table)
{
    const int64_t ahash[] = {HashName("Light"), HashName("Heavy"), HashName("Super"), HashName("Break")};
    const char achKind[] = {'L', 'H', 'S', 'B'};
    std::string text;
    for (int iGroup = 0; iGroup < table.cgroup; ++iGroup) {
        if (iGroup > 0)
            text += ';';
        const SAttackGroup &group = table.agroup[iGroup];
        for (int i = 0; i < group.chash; ++i) {
            char ch = '?';
            for (int k = 0; k < 4; ++k) {
                if (group.ahash[i] == ahash[k])
                    ch = achKind[k];
            }
            text += ch;
        }
    }
    return text;
}

} // namespace

TEST(AttackSequences, TablesHoldTheirGroupsInOrder)
{
    const std::vector<std::string> expected = {
        "LLLL;HHH;SSS;B", "LLL;HHH;SS;B", "LL;HH;S;B", "LL;H",  "L;H", "L;H", "",
        "LLL;HH;S",       "LL;H;S",       "LL;H;S",    "L;H;S",
    };
    ASSERT_EQ(int(expected.size()), kcAttackSequenceTable);
    for (int i = 0; i < kcAttackSequenceTable; ++i)
        EXPECT_EQ(TextOfTable(g_aattackseqtable[i]), expected[i]) << "table " << i + 1;
}

TEST(AttackSequences, SlotsPastTheCountsStayEmpty)
{
    for (const SAttackSequenceTable &table : g_aattackseqtable) {
        for (int iGroup = 0; iGroup < kcAttackGroupMax; ++iGroup) {
            const SAttackGroup &group = table.agroup[iGroup];
            if (iGroup >= table.cgroup) {
                EXPECT_EQ(group.chash, 0);
            }
            for (int i = group.chash; i < kcAttackGroupHashMax; ++i)
                EXPECT_EQ(group.ahash[i], 0);
        }
    }
}
