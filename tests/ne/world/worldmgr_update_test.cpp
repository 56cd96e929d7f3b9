#include "ne/core/frameclock.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldupdater.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// An updater whose results come from a script; each call is journalled by name.
class CScriptedUpdater : public SWorldUpdater
{
public:
    CScriptedUpdater(std::string strName, Journal *pjournal)
        : m_strName(std::move(strName)), m_pjournal(pjournal)
    {
    }

    int Update() override
    {
        m_pjournal->push_back(m_strName);
        if (m_fnOnUpdate)
            m_fnOnUpdate();
        if (m_fAlwaysAgain)
            return 0;
        if (m_aresult.empty())
            return 1;
        const int result = m_aresult.front();
        m_aresult.pop_front();
        return result;
    }
    CBasic *Owner() override { return m_pobjOwner; }

    // Puts the updater in list listk as an active one.
    void Activate(int8_t listk)
    {
        m_listk = listk;
        m_fDisabled = 0;
        m_abRequest[0] = 1;
        SyncRegistration();
    }
    void Deactivate()
    {
        m_fDisabled = 1;
        SyncRegistration();
    }

    std::string m_strName;
    Journal *m_pjournal;
    std::deque<int> m_aresult; // results of the coming calls; then 1
    std::function<void()> m_fnOnUpdate;
    bool m_fAlwaysAgain = false;
    CBasic m_objOwner;
    CBasic *m_pobjOwner = &m_objOwner;
};

// Uses the global world, whose lists the updaters register in; leaves them empty.
class WorldUpdate : public testing::Test
{
protected:
    CScriptedUpdater *PNew(const std::string &strName, int8_t listk)
    {
        m_aupd.push_back(std::make_unique<CScriptedUpdater>(strName, &m_journal));
        CScriptedUpdater *pupd = m_aupd.back().get();
        pupd->Activate(listk);
        return pupd;
    }

    // Starts from empty lists: a world reset elsewhere leaves the combat manager listed.
    void SetUp() override
    {
        for (auto &aryList : g_worldmgr.m_aapupdList)
            aryList.Free();
    }

    void TearDown() override
    {
        for (auto &pupd : m_aupd)
            pupd->Deactivate();
        for (auto &aryList : g_worldmgr.m_aapupdList)
            aryList.Free();
        g_worldmgr.m_aryupdPending.m_c = 0;
        g_worldmgr.m_aryobjPendingOwner.Clear();
    }

    Journal m_journal;
    std::vector<std::unique_ptr<CScriptedUpdater>> m_aupd;
};

TEST_F(WorldUpdate, PhaseBitsRunTheirListsOnceInRisingOrderAndPhaseFiveServesListFour)
{
    for (int8_t listk = 4; listk >= 0; --listk)
        PNew("list" + std::to_string(listk), listk);
    g_worldmgr.Update(0x3f);
    EXPECT_EQ(m_journal, (Journal{"list0", "list1", "list2", "list3", "list4", "list4"}));
    m_journal.clear();
    g_worldmgr.Update(0x4);
    EXPECT_EQ(m_journal, (Journal{"list2"}));
    m_journal.clear();
    g_worldmgr.Update(0x40);
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(WorldUpdate, UpdaterIsCalledUntilItReportsDoneWithinOnePhase)
{
    CScriptedUpdater *pupd = PNew("a", 1);
    pupd->m_aresult = {0, 0, 1};
    PNew("b", 1)->m_aresult = {2};
    g_worldmgr.Update(0x2);
    EXPECT_EQ(m_journal, (Journal{"a", "b", "a", "a"}));
}

TEST_F(WorldUpdate, ChildListedBeforeItsParentMovesBehindItAndWaitsForIt)
{
    CScriptedUpdater *pupdChild = PNew("child", 2);
    CScriptedUpdater *pupdParent = PNew("parent", 2);
    pupdChild->SetParent(pupdParent);
    pupdParent->m_aresult = {0, 1};
    g_worldmgr.Update(0x4);
    EXPECT_EQ(m_journal, (Journal{"parent", "parent", "child"}));
    EXPECT_EQ(g_worldmgr.m_aapupdList[2][0], nullptr);
    EXPECT_EQ(pupdChild->m_iList, 2);
}

TEST_F(WorldUpdate, ChildStaysUncalledWhileItsParentInTheSameListIsNotDone)
{
    CScriptedUpdater *pupdParent = PNew("parent", 3);
    CScriptedUpdater *pupdChild = PNew("child", 3);
    pupdChild->SetParent(pupdParent);
    pupdParent->m_aresult = {0, 0, 2};
    g_worldmgr.Update(0x8);
    EXPECT_EQ(m_journal, (Journal{"parent", "parent", "parent", "child"}));
}

TEST_F(WorldUpdate, ListWithMoreThanSixtyFourHolesIsCompactedInOrder)
{
    const struct
    {
        int cHole;
        int cExpected;
    } acase[] = {{70, 30}, {60, 100}};
    for (const auto &c : acase) {
        std::vector<CScriptedUpdater *> apupd;
        for (int i = 0; i < 100; ++i)
            apupd.push_back(PNew("u" + std::to_string(i), 1));
        for (int i = 0; i < c.cHole; ++i)
            apupd[size_t(i) * 100 / size_t(c.cHole)]->Deactivate();
        g_worldmgr.Update(0x2);
        const CAry<SWorldUpdater *> &aryList = g_worldmgr.m_aapupdList[1];
        EXPECT_EQ(aryList.C(), c.cExpected) << c.cHole;
        int iPrev = -1;
        for (CScriptedUpdater *pupd : apupd) {
            if (pupd->m_iList < 0)
                continue;
            EXPECT_EQ(aryList[pupd->m_iList], pupd);
            EXPECT_GT(pupd->m_iList, iPrev);
            iPrev = pupd->m_iList;
        }
        TearDown();
        m_aupd.clear();
    }
}

TEST_F(WorldUpdate, PhaseZeroRunsTreesWithMoreCharactersFirstThenTheHeroTreeParentsFirst)
{
    CScriptedUpdater *pupdLoose = PNew("loose", 0);
    CScriptedUpdater *pupdHeroChild = PNew("heroChild", 0);
    CScriptedUpdater *pupdHero = PNew("hero", 0);
    CScriptedUpdater *pupdNpc = PNew("npc", 0);
    CScriptedUpdater *pupdPairChild = PNew("pairChild", 0);
    CScriptedUpdater *pupdPair = PNew("pair", 0);
    pupdHero->m_grfOrder = SWorldUpdater::kfOrderHero | SWorldUpdater::kfOrderCharacter;
    pupdNpc->m_grfOrder = SWorldUpdater::kfOrderCharacter;
    pupdPair->m_grfOrder = SWorldUpdater::kfOrderCharacter;
    pupdPairChild->m_grfOrder = SWorldUpdater::kfOrderCharacter;
    pupdHeroChild->SetParent(pupdHero);
    pupdPairChild->SetParent(pupdPair);
    (void)pupdLoose;
    g_worldmgr.Update(0x1);
    EXPECT_EQ(m_journal, (Journal{"pair", "pairChild", "hero", "heroChild", "npc", "loose"}));
    const CAry<SWorldUpdater *> &aryList = g_worldmgr.m_aapupdList[0];
    for (int i = 0; i < aryList.C(); ++i)
        EXPECT_EQ(aryList[i]->m_iList, i);
}

TEST_F(WorldUpdate, CyclicParentWaitsAndLinksOnceTheCycleBreaks)
{
    CScriptedUpdater *pupdA = PNew("a", 1);
    CScriptedUpdater *pupdB = PNew("b", 1);
    CScriptedUpdater *pupdC = PNew("c", 1);
    pupdB->SetParent(pupdA);
    pupdC->SetParent(pupdB);
    pupdA->SetParent(pupdC);
    EXPECT_EQ(pupdA->m_pupdParent, nullptr);
    g_worldmgr.Update(0x2);
    EXPECT_EQ(m_journal, (Journal{"a", "b", "c"}));
    EXPECT_EQ(pupdA->m_pupdParent, nullptr); // the cycle still stands
    EXPECT_EQ(g_worldmgr.m_aryupdPending.C(), 1);

    m_journal.clear();
    pupdB->SetParent(nullptr);
    g_worldmgr.Update(0x2);
    EXPECT_EQ(pupdA->m_pupdParent, pupdC);
    EXPECT_EQ(g_worldmgr.m_aryupdPending.C(), 0);
    EXPECT_EQ(m_journal, (Journal{"b", "c", "a"}));
}

TEST_F(WorldUpdate, PendingLinkOfADeadOwnerIsDropped)
{
    CScriptedUpdater *pupdA = PNew("a", 1);
    CScriptedUpdater *pupdB = PNew("b", 1);
    auto *pobjOwner = new CBasic;
    pupdA->m_pobjOwner = pobjOwner;
    pupdB->SetParent(pupdA);
    pupdA->SetParent(pupdB);
    EXPECT_EQ(g_worldmgr.m_aryupdPending.C(), 1);
    delete pobjOwner;
    g_worldmgr.Update(0);
    EXPECT_EQ(g_worldmgr.m_aryupdPending.C(), 0);
    EXPECT_EQ(pupdA->m_pupdParent, nullptr);
}

TEST_F(WorldUpdate, PhasesFourAndFiveRunListFourAroundTheJobBatch)
{
    static std::atomic<int> s_cJobRun;
    s_cJobRun = 0;
    Journal journalJobs;
    CScriptedUpdater *pupd = PNew("u", 4);
    pupd->m_fnOnUpdate = [&] {
        const bool fAdded = g_worldmgr.FAddUpdateJob([](void *) { ++s_cJobRun; }, nullptr);
        journalJobs.push_back((fAdded ? "added " : "refused ") + std::to_string(s_cJobRun.load()));
    };
    g_worldmgr.Update(0x30);
    EXPECT_EQ(journalJobs, (Journal{"added 0", "refused 1"}));
    EXPECT_EQ(g_worldmgr.m_pbatchUpdate, nullptr);
    EXPECT_FALSE(g_worldmgr.FAddUpdateJob([](void *) {}, nullptr)); // outside the phases
}

TEST_F(WorldUpdate, UpdaterThatNeverFinishesEndsItsPhaseAfterABoundedNumberOfSweeps)
{
    CScriptedUpdater *pupd = PNew("stuck", 1);
    pupd->m_fAlwaysAgain = true;
    PNew("other", 1);
    g_worldmgr.Update(0x2);
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "stuck"), 1024);
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "other"), 1);
}

TEST_F(WorldUpdate, RegistrationFollowsRequestsHoldsAndTheSettleCountdown)
{
    CScriptedUpdater upd("u", &m_journal);
    upd.m_fDisabled = 0;
    upd.m_cHold = 1;
    upd.SyncRegistration();
    EXPECT_EQ(upd.m_regstate, 0);
    EXPECT_EQ(upd.m_iList, 0);
    upd.ReleaseHold();
    EXPECT_EQ(upd.CSettle(), 2);
    upd.ReleaseHold(); // no hold left: nothing changes
    EXPECT_EQ(upd.CSettle(), 2);
    upd.CountdownStep();
    EXPECT_EQ(upd.m_regstate, 0);
    upd.CountdownStep();
    EXPECT_EQ(upd.m_regstate, -1);
    EXPECT_EQ(upd.m_iList, -1);
    EXPECT_EQ(g_worldmgr.m_aapupdList[0][0], nullptr);
    upd.m_bSettle = 0xfc;
    upd.CountdownStep();
    EXPECT_EQ(upd.m_bSettle, 0xfc); // the other bits of the byte stay untouched
}

TEST_F(WorldUpdate, UpdaterMovedToAnotherListLeavesAHoleAndJoinsTheNewList)
{
    CScriptedUpdater *pupd = PNew("u", 1);
    pupd->SetUpdateList(3);
    EXPECT_EQ(g_worldmgr.m_aapupdList[1][0], nullptr);
    EXPECT_EQ(g_worldmgr.m_aapupdList[3][0], pupd);
    g_worldmgr.Update(0x2);
    EXPECT_TRUE(m_journal.empty());
    g_worldmgr.Update(0x8);
    EXPECT_EQ(m_journal, (Journal{"u"}));
}

TEST(WorldPhysicsSide, PhysicsPhaseRetiresEndedShockwavesAndTheUnloadEmptiesTheManagers)
{
    CWorldManager world;
    STickClock &clk = g_frameclock.m_aclk[CLOCKK_Game];
    const STickClock clkSaved = clk;
    clk.m_tick = 1000;
    SShockwaveParams params;
    params.radius = 100.0f; // ends one tick after it starts
    world.m_shockwavemgr.AddShockwave(nullptr, g_vecOrigin, params, nullptr, g_xformIdentity);
    ASSERT_NE(world.m_impactmgr.PvAddRecord(), nullptr);
    ASSERT_NE(world.m_joltmanager.PjoltAdd(), nullptr);
    world.m_damagelists.m_aary[1].Append(nullptr);

    clk.m_tick = 1001;
    world.Update(0x2); // no physics pass: nothing retired
    EXPECT_EQ(world.m_shockwavemgr.CShockwaves(), 1);
    world.Update(0x1);
    EXPECT_EQ(world.m_shockwavemgr.CShockwaves(), 0);
    EXPECT_EQ(world.m_impactmgr.m_cUpdate, 1);
    EXPECT_EQ(world.m_damagelists.m_cUpdate, 1);

    world.m_shockwavemgr.AddShockwave(nullptr, g_vecOrigin, params, nullptr, g_xformIdentity);
    world.UnloadWorld();
    EXPECT_EQ(world.m_shockwavemgr.CShockwaves(), 0);
    EXPECT_EQ(world.m_impactmgr.m_apvRecord.C(), 0);
    EXPECT_EQ(world.m_impactmgr.m_slotheap.m_cSlotUsed, 0);
    EXPECT_EQ(world.m_joltmanager.CJolts(), 0);
    EXPECT_EQ(world.m_damagelists.m_aary[1].C(), 0);
    clk = clkSaved;
}

} // namespace
