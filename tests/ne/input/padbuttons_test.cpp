#include "ne/core/frameclock.h"
#include "ne/input/padbuttons.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int32_t kFbtnJump = 7;
constexpr int32_t kTicksPerFrame = TICKS_PER_SECOND / 60;

// A scripted pad: one read per frame at 60 frames per second.
class PadButtonsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pbtns->Reset(); }

    void Frame(bool fJumpDown)
    {
        m_tick += kTicksPerFrame;
        m_pbtns->BeginRead();
        if (fJumpDown)
            m_pbtns->grfDown.Set(kFbtnJump);
        m_pbtns->ApplyEdges(m_tick, m_tick);
    }

    std::unique_ptr<SPadButtons> m_pbtns = std::make_unique<SPadButtons>();
    int32_t m_tick = 1000;
};

} // namespace

TEST_F(PadButtonsTest, PressWindowsNoClearThenClear)
{
    Frame(true);
    EXPECT_EQ(m_pbtns->aatick[kFbtnJump][BTNTIMEK_PressUnscaled], m_tick);
    // Window 0 holds only in the frame of the press.
    EXPECT_TRUE(m_pbtns->FPressedWithin(kFbtnJump, 0.0f, m_tick, false));
    Frame(true);
    EXPECT_FALSE(m_pbtns->FPressedWithin(kFbtnJump, 0.0f, m_tick, false));
    EXPECT_TRUE(m_pbtns->FPressedWithin(kFbtnJump, 0.2f, m_tick, false)); // NoClear keeps the bit
    EXPECT_TRUE(m_pbtns->FPressedWithin(kFbtnJump, 0.2f, m_tick, true));  // the clearing form takes it
    EXPECT_FALSE(m_pbtns->FPressedWithin(kFbtnJump, 0.2f, m_tick, true));

    // A stale press outside the window does not count, and its bit stays.
    Frame(false);
    Frame(true);
    for (int i = 0; i < 13; ++i)
        Frame(true);
    EXPECT_FALSE(m_pbtns->FPressedWithin(kFbtnJump, 0.2f, m_tick, true));
    EXPECT_TRUE(m_pbtns->grfPressed.FIsSet(kFbtnJump));

    Frame(false);
    EXPECT_TRUE(m_pbtns->FReleasedWithin(kFbtnJump, 0.0f, m_tick, true));
    EXPECT_FALSE(m_pbtns->grfReleased.FIsSet(kFbtnJump));
    EXPECT_FALSE(m_pbtns->FPressedWithin(-1, 1.0f, m_tick, false));
    EXPECT_FALSE(m_pbtns->FPressedWithin(200, 1.0f, m_tick, false));
}

TEST_F(PadButtonsTest, FirstPressTimeMarksTheStartOfAQuickSeries)
{
    Frame(true);
    const int32_t tickFirst = m_tick;
    Frame(false);
    Frame(true); // within 0.4 s of the previous press
    EXPECT_EQ(m_pbtns->aatick[kFbtnJump][BTNTIMEK_FirstPress], tickFirst);
    for (int i = 0; i < 30; ++i)
        Frame(false);
    Frame(true);
    EXPECT_EQ(m_pbtns->aatick[kFbtnJump][BTNTIMEK_FirstPress], m_tick);
}

TEST_F(PadButtonsTest, BlockedButtonStaysSilentUntilReleased)
{
    Frame(true);
    m_pbtns->grfBlocked.Set(kFbtnJump);
    Frame(true);
    EXPECT_FALSE(m_pbtns->grfDown.FIsSet(kFbtnJump));
    EXPECT_FALSE(m_pbtns->grfPressed.FIsSet(kFbtnJump));
    Frame(false);
    EXPECT_FALSE(m_pbtns->grfBlocked.FIsSet(kFbtnJump));
    Frame(true);
    EXPECT_TRUE(m_pbtns->grfPressed.FIsSet(kFbtnJump));
}

TEST(TriggerHysteresis, PressesAndReleasesAsTabled)
{
    constexpr float kdt = 1.0f / 60.0f;
    struct Case
    {
        float u, uPrev;
        bool fWasDown, fDown;
    };
    const Case acase[] = {
        {0.49f, 0.0f, false, true},  // fast pull
        {0.3f, 0.29f, false, false}, // slow creep below the threshold
        {0.5f, 0.49f, false, true},  // crosses 0.5
        {1.0f, 1.0f, false, true},   // fully pulled
        {0.6f, 0.6f, true, true},    // held
        {0.47f, 0.6f, true, false},  // drops below 0.48
        {0.0f, 0.0f, true, false},   // let go
        {0.45f, 0.46f, true, true},  // slow drift while under 0.48 already
    };
    for (const Case &c : acase)
        EXPECT_EQ(FTriggerDown(c.u, c.uPrev, c.fWasDown, kdt), c.fDown) << c.u << " from " << c.uPrev;
    EXPECT_FALSE(FTriggerDown(0.3f, 0.0f, false, 0.0f)); // no frame time: no speed
}
