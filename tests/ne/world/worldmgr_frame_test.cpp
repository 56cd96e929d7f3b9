#include "ne/world/worldmgr.h"

#include <gtest/gtest.h>

namespace {

TEST(WorldFrame, RenderPreparationCreatesTheCurrentViewOnce)
{
    CWorldManager world;
    EXPECT_EQ(world.PCurrentView(), nullptr);
    world.PrepareRender();
    CView *pview = world.PCurrentView();
    ASSERT_NE(pview, nullptr);
    world.PrepareRender();
    EXPECT_EQ(world.PCurrentView(), pview);
}

TEST(WorldFrame, FrameStateFollowsTheFrameEntryPoints)
{
    CWorldManager world;
    world.Update(0x2);
    EXPECT_EQ(world.m_fUpdatePending, 0);
    world.BeginFrame();
    EXPECT_EQ(world.m_fUpdatePending, 1);
    EXPECT_EQ(world.m_fLargeSpawn, 0);
    world.SetRenderHold(true);
    EXPECT_TRUE(world.FRenderHold());
    world.SetRenderHold(false);
    EXPECT_FALSE(world.FRenderHold());
    // Without movies, fades or a loading screen the world presents gameplay.
    world.UpdatePresentationMode();
    EXPECT_EQ(world.GetPresentationMode(), kPresentationGameplay);
}

} // namespace

#include "ne/camera/cm.h"
#include "ne/core/frameclock.h"
#include "ne/world/handleslot.h"

#include <string>

namespace {

// A stage client that logs its calls and may act on other clients while it runs.
class CStageProbe final : public CHandleSlot
{
public:
    CStageProbe(int32_t iList, std::string *plog, char ch) : CHandleSlot(iList), m_plog(plog), m_ch(ch) {}
    void Run() override
    {
        *m_plog += m_ch;
        if (m_pslotJoin)
            m_pslotJoin->Register();
        if (m_pslotLeave)
            m_pslotLeave->ReleaseSlot();
    }
    CBasic *POwner() override { return nullptr; }

    std::string *m_plog;
    char m_ch;
    CHandleSlot *m_pslotJoin = nullptr;
    CHandleSlot *m_pslotLeave = nullptr;
};

// A camera mode that logs whether it applied or took its paused update.
class CCmStageProbe final : public CCm
{
public:
    explicit CCmStageProbe(std::string *plog) : CCm(0), m_plog(plog) {}
    void Apply() override { *m_plog += 'A'; }
    void UpdatePaused() override { *m_plog += 'P'; }
    std::string *m_plog;
};

TEST(StageList, ClientsJoiningDuringARunAreServedAndLeaversAreSkippedAndClosedUp)
{
    constexpr int kiList = 3;
    std::string log;
    CStageProbe a(kiList, &log, 'a'), b(kiList, &log, 'b'), c(kiList, &log, 'c'), d(kiList, &log, 'd');
    a.Register();
    a.Register(); // registering twice appends once
    b.Register();
    c.Register();
    a.m_pslotJoin = &d;  // d joins during the run: served in it
    a.m_pslotLeave = &b; // b leaves before its turn: not served
    g_worldmgr.RunStageList(kiList, false);
    EXPECT_EQ(log, "acd");
    // The hole is closed: c and d moved down and know their new slots.
    EXPECT_EQ(c.m_iSlot, 1);
    EXPECT_EQ(d.m_iSlot, 2);
    EXPECT_EQ(b.m_iSlot, -1);
    EXPECT_EQ(g_worldmgr.m_aapslotStage[kiList].C(), 3);
    // Releasing a client that is not listed changes nothing.
    b.ReleaseSlot();
    CStageProbe never(-1, &log, 'n');
    never.Register();
    EXPECT_EQ(never.m_iSlot, -1);
    a.m_pslotJoin = a.m_pslotLeave = nullptr;
    a.ReleaseSlot();
    c.ReleaseSlot();
    d.ReleaseSlot();
    g_worldmgr.RunStageList(kiList, false);
    EXPECT_EQ(g_worldmgr.m_aapslotStage[kiList].C(), 0);
}

TEST(StageList, StandingCameraClockServesOnlyCameraModesPausedUpdate)
{
    std::string log;
    CStageProbe other(kiStageListCamera, &log, 'o');
    CCmStageProbe cm(&log);
    other.Register();
    cm.RegisterListener();
    const float dtSaved = g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt;
    g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt = 0.0f;
    g_worldmgr.RunLateFrameLists();
    EXPECT_EQ(log, "P");
    log.clear();
    g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt = 1.0f / 60.0f;
    g_worldmgr.RunLateFrameLists();
    EXPECT_EQ(log, "oA");
    g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt = dtSaved;
}

} // namespace
