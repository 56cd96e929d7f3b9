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

#include "ne/boot/frame.h"
#include "ne/world/worldtimer.h"

#include <memory>
#include <vector>

namespace {

// Runs the frame with the world's own entry points and records them (with the update bits),
// the stage lists that ran and nothing else the frame calls.
class CWorldFrameDriver final : public IFrameDriver
{
public:
    void Call(FRAMECALL framecall, int64_t arg) override
    {
        std::string name = PszFrameCall(framecall);
        switch (framecall) {
        case FRAMECALL_WorldBeginFrame: g_worldmgr.BeginFrame(); break;
        case FRAMECALL_FireDueWorldTimers: FireDueWorldTimers(&g_worldmgr); break;
        case FRAMECALL_WorldRunEarlyFrameLists: g_worldmgr.RunEarlyFrameLists(arg != 0); name += ":" + std::to_string(arg); break;
        case FRAMECALL_WorldUpdate: g_worldmgr.Update(uint32_t(arg)); name += ":" + std::to_string(arg); break;
        case FRAMECALL_WorldPreUpdateViews: g_worldmgr.PreUpdateViews(); break;
        case FRAMECALL_WorldRunLateFrameLists: g_worldmgr.RunLateFrameLists(); break;
        case FRAMECALL_WorldUpdateLateStage: g_worldmgr.FitViewToUiRegions(); break;
        case FRAMECALL_WorldUpdatePresentationMode: g_worldmgr.UpdatePresentationMode(); break;
        case FRAMECALL_WorldUpdateViews: g_worldmgr.UpdateViews(); break;
        case FRAMECALL_WorldSetRenderHold: g_worldmgr.SetRenderHold(arg != 0); name += ":" + std::to_string(arg); break;
        case FRAMECALL_WorldPrepareRender: g_worldmgr.PrepareRender(); break;
        case FRAMECALL_WorldSubmitViews: g_worldmgr.SubmitViews(); break;
        case FRAMECALL_WorldBeginFrameViews: g_worldmgr.BeginFrameViews(); break;
        case FRAMECALL_WorldEndFrame: g_worldmgr.EndFrame(); break;
        case FRAMECALL_WorldFlushDespawnQueue: g_worldmgr.FlushDespawnQueue(); break;
        default: return;
        }
        m_calls.push_back(name);
    }
    bool FAppUpdate(float) override { return true; }
    float DtGame() override { return m_dtGame; }
    float DtFrame() override { return m_dtFrame; }
    bool FMenuLatencyOverride() override { return false; }
    bool FSteamInitialized() override { return false; }
    bool FWorldPackLoaded() override { return false; }
    bool FFsrFrameGenOn() override { return false; }
    bool FTerrainExists() override { return false; }
    int32_t PresentationMode() override { return g_worldmgr.GetPresentationMode(); }

    float m_dtGame = 0.0f;
    float m_dtFrame = 0.0f;
    std::vector<std::string> m_calls;
};

// A stage client that logs its list's number as a letter: 'a' for list 0 ... 'n' for list 13.
class CListProbe final : public CHandleSlot
{
public:
    CListProbe(int32_t iList, std::string *plog) : CHandleSlot(iList), m_plog(plog) {}
    void Run() override { *m_plog += char('a' + m_iList); }
    CBasic *POwner() override { return nullptr; }
    std::string *m_plog;
};

std::vector<std::string> Split(const std::string &s)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= s.size()) {
        const size_t j = s.find(' ', i);
        parts.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    return parts;
}

TEST(WorldFrame, EachClockBranchRunsItsEntryPointsListsAndPhases)
{
    const std::string kHead = "WorldBeginFrame ";
    const std::string kViews = "FireDueWorldTimers WorldPreUpdateViews ";
    const std::string kLate = "WorldRunLateFrameLists FireDueWorldTimers WorldUpdate:4 WorldUpdateLateStage "
                              "WorldUpdate:8 WorldUpdate:16 ";
    const std::string kTail = "WorldSetRenderHold:1 WorldPrepareRender FireDueWorldTimers WorldSubmitViews "
                              "WorldBeginFrameViews WorldEndFrame WorldSetRenderHold:0 WorldFlushDespawnQueue";
    const std::string kPresent = "WorldUpdatePresentationMode WorldUpdateViews ";
    struct SCase
    {
        const char *name;
        float dtGame, dtFrame, dtUnslowed;
        std::string calls;
        const char *lists; // stage lists served, by letter; 'A' a camera mode, 'P' its paused update
    } acase[] = {
        {"game running", 1.0f / 60, 1.0f / 60, 1.0f / 60,
         kHead + "FireDueWorldTimers FireDueWorldTimers WorldRunEarlyFrameLists:1 FireDueWorldTimers WorldUpdate:3 " +
             kViews + kLate + kPresent + "WorldUpdate:32 " + kTail,
         "abcdefghijklAmn"},
        {"game paused, frame clock running", 0.0f, 1.0f / 60, 1.0f / 60,
         kHead + "FireDueWorldTimers FireDueWorldTimers WorldRunEarlyFrameLists:0 FireDueWorldTimers WorldUpdate:2 " +
             kViews + kLate + kPresent + "WorldUpdate:32 " + kTail,
         "jklAmn"},
        {"unslowed clock stopped", 0.0f, 1.0f / 60, 0.0f,
         kHead + "FireDueWorldTimers FireDueWorldTimers WorldRunEarlyFrameLists:0 FireDueWorldTimers WorldUpdate:2 " +
             kViews + kLate + kPresent + "WorldUpdate:32 " + kTail,
         "jkPmn"},
        {"both stopped", 0.0f, 0.0f, 0.0f, kHead + kViews + kPresent + kTail, ""},
    };
    const float dtUnslowedSaved = g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt;
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.name);
        std::string log;
        std::vector<std::unique_ptr<CListProbe>> aprobe;
        for (int iList = 0; iList < kcStageList; ++iList) {
            aprobe.push_back(std::make_unique<CListProbe>(iList, &log));
            aprobe.back()->Register();
        }
        CCmStageProbe cm(&log); // after list 11's probe in its list
        cm.RegisterListener();
        g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt = c.dtUnslowed;
        CWorldFrameDriver driver;
        driver.m_dtGame = c.dtGame;
        driver.m_dtFrame = c.dtFrame;
        SFrameState state;
        UpdateFrameWith(&driver, &state);
        EXPECT_EQ(driver.m_calls, Split(c.calls));
        EXPECT_EQ(log, c.lists);
    }
    g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt = dtUnslowedSaved;
}

} // namespace
