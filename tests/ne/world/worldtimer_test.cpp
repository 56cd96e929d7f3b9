#include "ne/core/frameclock.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// A timer that journals its name when it fires and then runs an optional action.
struct STestTimer final : SWorldTimer
{
    STestTimer(std::string strName, Journal *pjournal, int32_t tickDue, int32_t clk,
               std::function<void()> fnOnFire = {}, bool fCreatingPass = false)
        : m_strName(std::move(strName)), m_pjournal(pjournal), m_fnOnFire(std::move(fnOnFire))
    {
        this->fCreatingPass = fCreatingPass;
        ++s_cLive;
        InitWorldTimer(this, tickDue, clk);
    }
    ~STestTimer() override { --s_cLive; }
    void Fire() override
    {
        m_pjournal->push_back(m_strName);
        if (m_fnOnFire)
            m_fnOnFire();
    }

    static inline int s_cLive = 0;
    std::string m_strName;
    Journal *m_pjournal;
    std::function<void()> m_fnOnFire;
};

// The clocks are the global frame clock's; every test starts at tick 1000 and ends with no
// timer left.
class WorldTimer : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            m_atickSaved[i] = g_frameclock.m_aclk[i].m_tick;
            g_frameclock.m_aclk[i].m_tick = 1000;
        }
    }
    void TearDown() override
    {
        g_worldmgr.CancelAllTimers();
        EXPECT_EQ(STestTimer::s_cLive, 0);
        for (int i = 0; i < 3; ++i)
            g_frameclock.m_aclk[i].m_tick = m_atickSaved[i];
    }
    STestTimer *PNew(const std::string &strName, int32_t tickDue, int32_t clk = 0,
                     std::function<void()> fnOnFire = {}, bool fCreatingPass = false)
    {
        return new STestTimer(strName, &m_journal, tickDue, clk, std::move(fnOnFire), fCreatingPass);
    }
    void Fire() { FireDueWorldTimers(&g_worldmgr); }

    Journal m_journal;
    int32_t m_atickSaved[3] = {};
};

TEST_F(WorldTimer, ClockListsFireInDueOrderWithTiesInCreationOrder)
{
    PNew("late", 1300);
    PNew("tieA", 1200);
    PNew("early", 1100);
    PNew("tieB", 1200);
    PNew("kind3", 1150, 3); // the game clock's list
    PNew("frame", 1100, 2);
    Fire();
    EXPECT_TRUE(m_journal.empty());
    g_frameclock.m_aclk[0].m_tick = 1200;
    Fire();
    EXPECT_EQ(m_journal, (Journal{"early", "kind3", "tieA", "tieB"}));
    g_frameclock.m_aclk[2].m_tick = 1100;
    Fire();
    EXPECT_EQ(m_journal.back(), "frame");
    EXPECT_EQ(STestTimer::s_cLive, 1); // "late" is still pending
}

TEST_F(WorldTimer, TimerDueNowFiresAtTheNextFiringPointWithoutAClockAdvance)
{
    PNew("now", 1000);
    PNew("overdue", 900, 1);
    EXPECT_TRUE(m_journal.empty());
    Fire();
    EXPECT_EQ(m_journal, (Journal{"now", "overdue"}));
}

TEST_F(WorldTimer, CallbackCancellingTheNextTimerSkipsIt)
{
    STestTimer *ptimerB = nullptr;
    STestTimer *ptimerC = nullptr;
    PNew("a", 1001, 0, [&] { CancelWorldTimer(ptimerB); });
    ptimerB = PNew("b", 1002);
    ptimerC = PNew("c", 1003, 0, [&] { CancelWorldTimer(ptimerC); }); // cancelling itself: no-op
    g_frameclock.m_aclk[0].m_tick = 1010;
    Fire();
    EXPECT_EQ(m_journal, (Journal{"a", "c"}));
}

TEST_F(WorldTimer, AlreadyDueTimerMadeByACallbackFiresInTheSamePassUnlessFlagged)
{
    PNew("parent", 1000, 0, [&] {
        PNew("plain", 1000);
        PNew("flagged", 1000, 0, {}, true);
    });
    PNew("oldFlagged", 1000, 0, {}, true); // made before the pass: fires in it
    Fire();
    EXPECT_EQ(m_journal, (Journal{"parent", "oldFlagged", "plain"}));
    Fire();
    EXPECT_EQ(m_journal.back(), "flagged");
}

TEST_F(WorldTimer, ScopeCollectsFiresAndHandsOverItsTimers)
{
    {
        SDueTimerScope scope;
        scope.Push();
        SDueTimerScope scopeInner;
        scopeInner.Push(); // inactive: collects nothing
        PNew("first", 1000);
        Fire();
        EXPECT_TRUE(m_journal.empty()); // held by the outer scope
        scopeInner.FireAll();
        EXPECT_TRUE(m_journal.empty());
        scope.FireAll();
        EXPECT_EQ(m_journal, (Journal{"first"}));
        PNew("second", 999);
        scopeInner.Pop();
        Fire();
        EXPECT_EQ(m_journal.size(), 1u);
    } // the scope's destructor hands "second" to the world's due-now list
    Fire();
    EXPECT_EQ(m_journal, (Journal{"first", "second"}));
}

TEST_F(WorldTimer, CancelAllTimersFreesEveryPendingTimerWithoutFiringIt)
{
    PNew("due", 1000);
    PNew("clock", 5000, 1);
    STestTimer *ptimer = PNew("watched", 5000);
    SWorldTimer *ptimerWeak = ptimer;
    ptimer->referrers.Add(&ptimerWeak);
    g_worldmgr.CancelAllTimers();
    EXPECT_EQ(STestTimer::s_cLive, 0);
    EXPECT_EQ(ptimerWeak, nullptr);
    g_frameclock.m_aclk[0].m_tick = g_frameclock.m_aclk[1].m_tick = 9000;
    Fire();
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(WorldTimer, ClockKindOutsideTheRangeNeverFiresButIsFreedByItsCancel)
{
#ifndef NDEBUG
    GTEST_SKIP() << "debug builds assert on the clock kind";
#else
    STestTimer *ptimer = PNew("bad", 1000, 7);
    PNew("badToo", 1000, -1);
    Fire();
    EXPECT_TRUE(m_journal.empty());
    CancelWorldTimer(ptimer);
    EXPECT_EQ(STestTimer::s_cLive, 1);
#endif
}

TEST_F(WorldTimer, UnloadCancelsEveryTimerMadeBeforeIt)
{
    PNew("pending", 1500);
    PNew("due", 1000);
    g_worldmgr.UnloadWorld();
    g_frameclock.m_aclk[0].m_tick = 2000;
    Fire();
    EXPECT_TRUE(m_journal.empty());
    EXPECT_EQ(STestTimer::s_cLive, 0);
}

} // namespace
