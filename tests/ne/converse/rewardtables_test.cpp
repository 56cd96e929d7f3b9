#include "ne/converse/rewardtables.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "tests/support/loadhook.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

// The first loot table activated stays current while others come; unloading
// a table leaves none current, after its slot pair is reset.
TEST(RewardTables, FirstLootTableStaysCurrentUntilUnloaded)
{
    SLootTableData lootFirst, lootSecond;
    lootFirst.m_cid = lootSecond.m_cid = kcidLootTableData;
    lootFirst.m_iSlot = 4;
    ASSERT_EQ(PLootTableCurrent(), nullptr);
    RunHook(&lootFirst, kslotActivate);
    RunHook(&lootSecond, kslotActivate);
    EXPECT_EQ(PLootTableCurrent(), &lootFirst);
    RunHook(&lootFirst, kslotDeactivate);
    EXPECT_EQ(PLootTableCurrent(), nullptr);
    EXPECT_EQ(lootFirst.m_iSlot, -1);
    RunHook(&lootSecond, kslotActivate);
    EXPECT_EQ(PLootTableCurrent(), &lootSecond);
    RunHook(&lootSecond, kslotDeactivate);
}

// Loading the experience table replaces every amount (kinds it lacks read 0,
// pairs outside 0..17 are skipped); unloading hides them and leaves the slot
// pair alone.
TEST(RewardTables, ExperienceTableLoadReplacesAmountsAndUnloadHidesThem)
{
    const SRewardAmount aamountOld[] = {{3, 70}, {5, 11}};
    const SRewardAmount aamountNew[] = {{0, 100}, {17, 5}, {20, 9}, {-1, 3}, {5, 42}};
    SExperienceTableData dataOld, dataNew;
    dataOld.m_cid = dataNew.m_cid = kcidExperienceTableData;
    dataOld.m_aamount = aamountOld;
    dataOld.m_camount = 2;
    dataNew.m_aamount = aamountNew;
    dataNew.m_camount = 5;
    dataNew.m_iSlot = 7;

    EXPECT_EQ(GetRewardKindAmount(3), 0) << "nothing loaded";
    RunHook(&dataOld, kslotActivate);
    EXPECT_EQ(GetRewardKindAmount(3), 70);
    RunHook(&dataNew, kslotActivate);
    constexpr struct
    {
        int32_t kind;
        int32_t amount;
    } s_acase[] = {{0, 100}, {17, 5}, {5, 42}, {3, 0}, {18, 0}, {20, 0}, {-1, 0}};
    for (const auto &c : s_acase)
        EXPECT_EQ(GetRewardKindAmount(c.kind), c.amount) << c.kind;
    RunHook(&dataNew, kslotDeactivate);
    EXPECT_EQ(GetRewardKindAmount(0), 0);
    EXPECT_EQ(dataNew.m_iSlot, 7) << "the parent's hook is not run";
}

} // namespace
