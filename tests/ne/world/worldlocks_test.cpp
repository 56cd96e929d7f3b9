#include "ne/camera/view.h"
#include "ne/input/joy.h"
#include "ne/ui/ui.h"
#include "ne/world/worldmgr.h"

#include <gtest/gtest.h>

namespace {

// A main screen that counts its opens and closes.
class CCountingScreen final : public CUi
{
public:
    void OnOpen() override { ++m_cOpen; }
    void OnClose() override { ++m_cClose; }
    int m_cOpen = 0;
    int m_cClose = 0;
};

class WorldLocks : public testing::Test
{
protected:
    void TearDown() override
    {
        g_puiMainScreen = nullptr;
        for (int &c : g_worldmgr.m_acLock)
            c = 0;
        ReleaseJoy(g_worldmgr.m_pjoyInputLock);
        g_worldmgr.m_pjoyInputLock = nullptr;
    }
};

TEST_F(WorldLocks, BaseLockCapturesInputFromFirstPushToLastPop)
{
    const struct
    {
        bool fPush;
        bool fLocked;
        int32_t cHolds;
    } astep[] = {{true, true, 1}, {true, true, 2}, {false, true, 1}, {false, false, 0}, {false, false, 0}};
    for (const auto &step : astep) {
        if (step.fPush)
            g_worldmgr.PushLock(0);
        else
            g_worldmgr.PopLock(0);
        EXPECT_EQ(g_worldmgr.FIsInputLocked(), step.fLocked);
        EXPECT_EQ(g_worldmgr.CLockHolds(0x01), step.cHolds);
    }
}

TEST_F(WorldLocks, UiLockOpensTheMainScreenOnlyWhenClosedAndItsLastPopClosesIt)
{
    CCountingScreen screen;
    g_puiMainScreen = &screen;
    screen.Open();
    g_worldmgr.PushLockBit(0x04, 3); // already open: nothing opens
    EXPECT_EQ(screen.m_cOpen, 1);
    g_worldmgr.PopLockBit(0x04, 5);
    EXPECT_FALSE(screen.FIsOpen());
    EXPECT_EQ(screen.m_iCloseVariant, 5);

    g_worldmgr.PushLock(1); // base and UI, first hold opens with variant 0
    g_worldmgr.PushLock(1);
    EXPECT_EQ(screen.m_cOpen, 2);
    EXPECT_EQ(screen.m_iOpenVariant, 0);
    EXPECT_TRUE(g_worldmgr.FIsUiLocked());
    g_worldmgr.PopLock(1);
    EXPECT_TRUE(screen.FIsOpen());
    g_worldmgr.PopLock(1);
    EXPECT_FALSE(screen.FIsOpen());
    EXPECT_EQ(screen.m_cClose, 2);

    g_puiMainScreen = nullptr; // without a main screen the lock only counts
    g_worldmgr.PushLock(1);
    g_worldmgr.PopLock(1);
    EXPECT_EQ(screen.m_cOpen, 2);
}

TEST_F(WorldLocks, LockSetPushesAndPopsExactlyTheChangedBits)
{
    CWorldLockSet lockset;
    lockset.m_iIndexed = 1;
    lockset.SetLockFlags(0x2a); // 0x02, 0x08, 0x20
    EXPECT_TRUE(g_worldmgr.FIsLock02Held());
    EXPECT_TRUE(g_worldmgr.FIsFlag2LockHeld());
    EXPECT_EQ(g_worldmgr.GetIndexedLockLevel(), 1);
    lockset.SetLockFlags(0xd8); // drops 0x02 and 0x20, adds 0x10, 0x40, 0x80
    EXPECT_FALSE(g_worldmgr.FIsLock02Held());
    EXPECT_EQ(g_worldmgr.GetIndexedLockLevel(), -1);
    EXPECT_TRUE(g_worldmgr.FIsCounterLockHeld());
    EXPECT_TRUE(g_worldmgr.FIsLock40Held());
    EXPECT_TRUE(g_worldmgr.FIsLock80Held());
    EXPECT_EQ(g_worldmgr.CLockHolds(0x08), 1);
    lockset.SetLockFlags(0);
    for (uint32_t bit = 1; bit <= 0x80; bit <<= 1)
        EXPECT_EQ(g_worldmgr.CLockHolds(bit), 0) << bit;
}

TEST_F(WorldLocks, IndexedLockLevelPrefersIndexOne)
{
    EXPECT_EQ(g_worldmgr.GetIndexedLockLevel(), -1);
    g_worldmgr.PushLockBit(0x20, 0);
    EXPECT_EQ(g_worldmgr.GetIndexedLockLevel(), 0);
    g_worldmgr.PushLockBit(0x20, 1);
    EXPECT_EQ(g_worldmgr.GetIndexedLockLevel(), 1);
    g_worldmgr.PopLockBit(0x20, 1);
    EXPECT_EQ(g_worldmgr.GetIndexedLockLevel(), 0);
}

TEST(DisableCombat, CombatIsOffWhileAnyTokenLives)
{
    EXPECT_FALSE(FIsCombatDisabled());
    auto *ptokenA = new CDisableCombat;
    auto *ptokenB = new CDisableCombat;
    EXPECT_EQ(ptokenA->ClassId(), 631);
    delete ptokenA;
    EXPECT_TRUE(FIsCombatDisabled());
    delete ptokenB;
    EXPECT_FALSE(FIsCombatDisabled());
}

} // namespace
