#include "ne/file/packpager.h"
#include "ne/script/basic.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/world/bootsequence.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldprocess.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What happened to the fake processes and the world, in order.
using Journal = std::vector<std::string>;

class CFakeProcess : public CWorldProcess
{
public:
    CFakeProcess(const char *pszName, int32_t priority, int cFrameRun, Journal *pjournal)
        : m_strName(pszName), m_cFrameRun(cFrameRun), m_pjournal(pjournal)
    {
        m_priority = priority;
    }
    ~CFakeProcess() override { m_pjournal->push_back("delete " + m_strName); }

    bool Update() override
    {
        m_pjournal->push_back("update " + m_strName);
        return --m_cFrameRun > 0;
    }
    void Abort() override
    {
        CWorldProcess::Abort();
        m_pjournal->push_back("abort " + m_strName);
    }
    const char *GetStateName() const override { return "Fake"; }

    std::string m_strName;
    int m_cFrameRun; // frames until Update reports done
    Journal *m_pjournal;
};

// Journals every firing of the finished-warp signal.
class CWarpSignalListener : public CSignalListener
{
public:
    explicit CWarpSignalListener(Journal *pjournal) : m_pjournal(pjournal)
    {
        Subscribe(kSignalWorldProcessDone);
    }
    void OnSignal(int32_t, CSignalArgs *) override { m_pjournal->push_back("signal 245"); }
    Journal *m_pjournal;
};

class WorldProcessQueue : public testing::Test
{
protected:
    CFakeProcess *PNew(const char *pszName, int32_t priority, int cFrameRun = 1)
    {
        return new CFakeProcess(pszName, priority, cFrameRun, &m_journal);
    }

    Journal m_journal;
    CWarpSignalListener m_listener{&m_journal};
    CWorldManager m_world;
};

TEST_F(WorldProcessQueue, StartRuleComparesWithTheHighestQueuedPriority)
{
    EXPECT_FALSE(m_world.FOutranksQueuedProcesses(-1));
    EXPECT_TRUE(m_world.FOutranksQueuedProcesses(0));
    EXPECT_FALSE(m_world.FCanStartProcess(PNew("negative", -1)));
    EXPECT_TRUE(m_world.FCanStartProcess(PNew("warp", 0)));
    EXPECT_FALSE(m_world.FCanStartProcess(PNew("second warp", 0)));
    EXPECT_TRUE(m_world.FCanStartProcess(PNew("splash", 1)));
    EXPECT_FALSE(m_world.FCanStartProcess(nullptr));
    EXPECT_EQ(m_journal, (Journal{"delete negative", "delete second warp", "abort warp"}));
    EXPECT_EQ(m_world.m_apwproc.C(), 2);
    EXPECT_TRUE(m_world.FAnyQueuedProcessOfPriority(0));
    EXPECT_TRUE(m_world.FAnyQueuedProcessOfPriority(1));
    EXPECT_FALSE(m_world.FAnyQueuedProcessOfPriority(2));
    EXPECT_TRUE(m_world.FOutranksQueuedProcesses(2));
    EXPECT_FALSE(m_world.FOutranksQueuedProcesses(1));
}

TEST_F(WorldProcessQueue, RunningHeadStopsTheQueueUntilItFinishes)
{
    ASSERT_TRUE(m_world.FCanStartProcess(PNew("warp", 0, 2)));
    m_world.UpdateProcessQueue();
    EXPECT_EQ(m_world.m_pwprocCur, m_world.m_apwproc[0]);
    m_world.UpdateProcessQueue();
    m_world.UpdateProcessQueue();
    EXPECT_EQ(m_journal, (Journal{"update warp", "update warp", "delete warp", "signal 245"}));
    EXPECT_TRUE(m_world.m_apwproc.FEmpty());
    EXPECT_EQ(m_world.m_pwprocCur, nullptr);
}

TEST_F(WorldProcessQueue, OnlyFinishedWarpsFireTheSignalAndTheNextProcessRunsInTheSameFrame)
{
    ASSERT_TRUE(m_world.FCanStartProcess(PNew("warp", 0)));
    ASSERT_TRUE(m_world.FCanStartProcess(PNew("splash", 1)));
    ASSERT_TRUE(m_world.FCanStartProcess(PNew("overlay", 2)));
    m_journal.clear();
    m_world.UpdateProcessQueue();
    EXPECT_EQ(m_journal, (Journal{"update warp", "delete warp", "signal 245", "update splash",
                                  "delete splash", "update overlay", "delete overlay"}));
}

TEST_F(WorldProcessQueue, NewHeadFlushesThePagersDeferredListOnce)
{
    constexpr uint64_t kHashPack = 0x5eed;
    ASSERT_TRUE(m_world.FCanStartProcess(PNew("warp", 0, 3)));
    g_packpager.AddFailed(kHashPack);
    m_world.UpdateProcessQueue();
    EXPECT_TRUE(g_packpager.m_aryhashFailed.FEmpty());
    // The same head in a later frame leaves the list alone.
    g_packpager.AddFailed(kHashPack);
    m_world.UpdateProcessQueue();
    EXPECT_EQ(g_packpager.m_aryhashFailed.C(), 1);
    g_packpager.FlushDeferred();
}

TEST_F(WorldProcessQueue, FinishedWarpClearsTheSavedReloadPosition)
{
    m_world.m_posReload = SVec4{1, 2, 3, 1};
    m_world.m_fReloadPos = 1;
    ASSERT_TRUE(m_world.FCanStartProcess(PNew("splash", 1)));
    m_world.UpdateProcessQueue();
    EXPECT_TRUE(m_world.FHasSavedReloadPos());
    ASSERT_TRUE(m_world.FCanStartProcess(PNew("warp", 0)));
    m_world.UpdateProcessQueue();
    EXPECT_FALSE(m_world.FHasSavedReloadPos());
    EXPECT_EQ(m_world.m_posReload.x, 0.0f);
}

struct SCallbackRecord
{
    CBasic *pbasic;
    int64_t arg;
    int cCall;
};
SCallbackRecord g_callbackrecord;

void RecordCallback(CBasic *pbasic, int64_t arg)
{
    g_callbackrecord.pbasic = pbasic;
    g_callbackrecord.arg = arg;
    ++g_callbackrecord.cCall;
}

TEST_F(WorldProcessQueue, CallbackGetsTheObjectLinkAndArgumentOnce)
{
    g_callbackrecord = {};
    CBasic basic;
    CFakeProcess *pwproc = PNew("warp", 0);
    pwproc->m_pfnCallback = RecordCallback;
    pwproc->SetObjectLink(&basic);
    pwproc->m_arg = 0x1234567890ll;
    ASSERT_TRUE(m_world.FCanStartProcess(pwproc));
    m_world.UpdateProcessQueue();
    m_world.UpdateProcessQueue();
    EXPECT_EQ(g_callbackrecord.cCall, 1);
    EXPECT_EQ(g_callbackrecord.pbasic, &basic);
    EXPECT_EQ(g_callbackrecord.arg, 0x1234567890ll);
    // The process let go of its link when it was destroyed.
    EXPECT_EQ(basic.referrers.CEntry(), 0);
}

TEST_F(WorldProcessQueue, ObjectLinkIsClearedWhenTheObjectDies)
{
    g_callbackrecord = {};
    CFakeProcess *pwproc = PNew("warp", 0);
    pwproc->m_pfnCallback = RecordCallback;
    {
        CBasic basic;
        pwproc->SetObjectLink(&basic);
    }
    EXPECT_EQ(pwproc->m_pbasicLink, nullptr);
    ASSERT_TRUE(m_world.FCanStartProcess(pwproc));
    m_world.UpdateProcessQueue();
    EXPECT_EQ(g_callbackrecord.cCall, 1);
    EXPECT_EQ(g_callbackrecord.pbasic, nullptr);
}

TEST_F(WorldProcessQueue, QueuedProcessesAreDestroyedWithTheWorld)
{
    {
        CWorldManager world;
        ASSERT_TRUE(world.FCanStartProcess(PNew("warp", 0, 5)));
        world.UpdateProcessQueue();
    }
    EXPECT_EQ(m_journal, (Journal{"update warp", "delete warp"}));
}

TEST(BootSequence, StateNamesCoverTheTableAndBothEnds)
{
    const struct
    {
        int32_t state;
        const char *pszName;
    } acase[] = {{-1, "<unknown>"}, {0, "Pending"},   {3, "SplashMovie"}, {6, "WaitKickStarter"},
                 {8, "Done"},       {10, "<toobig>"}, {12, "<toobig>"}};
    CBootSequence bootseq;
    EXPECT_EQ(bootseq.m_priority, 1);
    for (const auto &c : acase) {
        bootseq.m_state = c.state;
        EXPECT_STREQ(bootseq.GetStateName(), c.pszName) << c.state;
    }
}

} // namespace
