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
#include "tests/support/worldframedriver.h"

#include <memory>
#include <vector>

namespace {

// Runs the frame with the world's own entry points and records them (with the update bits),
// the stage lists that ran and nothing else the frame calls.
class CWorldFrameDriver final : public CWorldFrameDriverBase
{
public:
    void Call(FRAMECALL framecall, int64_t arg) override
    {
        std::string name = PszFrameCall(framecall);
        switch (framecall) {
        case FRAMECALL_WorldBeginFrame:
            g_worldmgr.BeginFrame();
            break;
        case FRAMECALL_FireDueWorldTimers:
            FireDueWorldTimers(&g_worldmgr);
            break;
        case FRAMECALL_WorldRunEarlyFrameLists:
            g_worldmgr.RunEarlyFrameLists(arg != 0);
            name += ":" + std::to_string(arg);
            break;
        case FRAMECALL_WorldUpdate:
            g_worldmgr.Update(uint32_t(arg));
            name += ":" + std::to_string(arg);
            break;
        case FRAMECALL_WorldPreUpdateViews:
            g_worldmgr.PreUpdateViews();
            break;
        case FRAMECALL_WorldRunLateFrameLists:
            g_worldmgr.RunLateFrameLists();
            break;
        case FRAMECALL_WorldUpdateLateStage:
            g_worldmgr.FitViewToUiRegions();
            break;
        case FRAMECALL_WorldUpdatePresentationMode:
            g_worldmgr.UpdatePresentationMode();
            break;
        case FRAMECALL_WorldUpdateViews:
            g_worldmgr.UpdateViews();
            break;
        case FRAMECALL_WorldSetRenderHold:
            g_worldmgr.SetRenderHold(arg != 0);
            name += ":" + std::to_string(arg);
            break;
        case FRAMECALL_WorldPrepareRender:
            g_worldmgr.PrepareRender();
            break;
        case FRAMECALL_WorldSubmitViews:
            g_worldmgr.SubmitViews();
            break;
        case FRAMECALL_WorldBeginFrameViews:
            g_worldmgr.BeginFrameViews();
            break;
        case FRAMECALL_WorldEndFrame:
            g_worldmgr.EndFrame();
            break;
        case FRAMECALL_WorldFlushDespawnQueue:
            g_worldmgr.FlushDespawnQueue();
            break;
        default:
            return;
        }
        m_calls.push_back(name);
    }
    std::vector<std::string> m_calls;
};

// A stage client that logs its list's number as a letter: 'a' for list 0 ... 'n' for list 13.
class CListProbe final : public CHandleSlot
{
public:
    CListProbe(int32_t iList, std::string *plog) : CHandleSlot(iList), m_plog(plog) {}
    void Run() override
    {
        *m_plog += char('a' + m_iList);
        // Lists 0 and 1 run with physics queries held.
        EXPECT_EQ(g_worldmgr.m_xp.m_fHold, m_iList <= 1 ? 1 : 0) << "list " << m_iList;
    }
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
    const std::string kTail =
        "WorldSetRenderHold:1 WorldPrepareRender FireDueWorldTimers WorldSubmitViews "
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
         kHead +
             "FireDueWorldTimers FireDueWorldTimers WorldRunEarlyFrameLists:1 FireDueWorldTimers "
             "WorldUpdate:3 " +
             kViews + kLate + kPresent + "WorldUpdate:32 " + kTail,
         "abcdefghijklAmn"},
        {"game paused, frame clock running", 0.0f, 1.0f / 60, 1.0f / 60,
         kHead +
             "FireDueWorldTimers FireDueWorldTimers WorldRunEarlyFrameLists:0 FireDueWorldTimers "
             "WorldUpdate:2 " +
             kViews + kLate + kPresent + "WorldUpdate:32 " + kTail,
         "jklAmn"},
        {"unslowed clock stopped", 0.0f, 1.0f / 60, 0.0f,
         kHead +
             "FireDueWorldTimers FireDueWorldTimers WorldRunEarlyFrameLists:0 FireDueWorldTimers "
             "WorldUpdate:2 " +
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

#include "ne/camera/view.h"
#include "ne/cine/moviemanager.h"
#include "ne/cine/polycutplayer.h"
#include "ne/cine/screenfade.h"
#include "ne/render/ndcrect.h"
#include "ne/scene/loadingpulse.h"
#include "ne/ui/hudregions.h"

#include <cmath>

namespace {

TEST(WorldFrame, PresentationModeFollowsLoadingScreenCinematicAndFade)
{
    struct SCase
    {
        bool fMovie;
        int32_t statePolycut, stateLoading;
        bool fFadeCinematic;
        uint8_t mode;
        uint8_t fCinematic;
    } acase[] = {
        {false, 0, 0, false, kPresentationGameplay, 0},
        {true, 0, 0, false, kPresentationCinematic, 1},
        {true, 0, 0, true, kPresentationCinematic, 1},
        {true, 2, 0, false, kPresentationGameplay, 0},  // last frame of a cinematic shows
        {true, 2, 0, true, kPresentationTransition, 0}, // the frame in which it ends
        {false, 0, 0, true, kPresentationTransition, 0},
        {false, 0, 2, false, kPresentationCinematic, 0}, // the loading screen states 2..4
        {false, 0, 4, true, kPresentationCinematic, 0},
        {false, 0, 1, false, kPresentationGameplay, 0},
        {false, 0, 5, true, kPresentationTransition, 0},
    };
    CWorldManager world;
    for (const SCase &c : acase) {
        SCOPED_TRACE(testing::Message() << c.fMovie << c.statePolycut << c.stateLoading << c.fFadeCinematic);
        g_moviemanager.m_fMovieShowing = c.fMovie;
        g_polycutplayer.m_state = c.statePolycut;
        g_loadingpulse.m_state = c.stateLoading;
        g_screenfade.fCinematic = c.fFadeCinematic;
        world.UpdatePresentationMode();
        EXPECT_EQ(world.GetPresentationMode(), c.mode);
        EXPECT_EQ(world.m_fCinematicPlaying, c.fCinematic);
    }
    // The fade takes the cinematic state during render preparation: a transition lasts a frame.
    g_moviemanager.m_fMovieShowing = false;
    g_polycutplayer.m_state = 0;
    g_loadingpulse.m_state = 0;
    g_screenfade.fCinematic = true;
    world.UpdatePresentationMode();
    EXPECT_EQ(world.GetPresentationMode(), kPresentationTransition);
    world.PrepareRender();
    world.UpdatePresentationMode();
    EXPECT_EQ(world.GetPresentationMode(), kPresentationGameplay);
    g_screenfade.fCinematic = false;
}

TEST(WorldFrame, TheMainViewIsCroppedToTheHudRegionsOnEvenPixels)
{
    CWorldManager world;
    world.FitViewToUiRegions(); // no main view: nothing happens
    auto pview = std::make_unique<CView>();
    world.AddView(pview.get());
    const SBackBufferSize sizeSaved = g_sizeBackBuffer;
    for (SBackBufferSize size :
         {SBackBufferSize{1920, 1080}, SBackBufferSize{2560, 1080}, SBackBufferSize{1366, 768}}) {
        SCOPED_TRACE(size.cx);
        g_sizeBackBuffer = size;
        const float crop[4] = {-1.0f, -0.5f, 1.0f, 0.5f};
        pview->SetCrop(crop);
        g_hudregions.m_aitem.clear();
        world.FitViewToUiRegions();
        EXPECT_EQ(pview->m_fCrop, 0);
        // A region of full height clears the crop whatever its width.
        g_hudregions.m_aitem = {{-100.0f, -540.0f, 100.0f, 0.0f}, {-50.0f, 0.0f, 50.0f, 540.0f}};
        pview->SetCrop(crop);
        world.FitViewToUiRegions();
        EXPECT_EQ(pview->m_fCrop, 0);
        // A strip 99 lines high at the bottom, made of two items.
        g_hudregions.m_aitem = {{-300.0f, -540.0f, 0.0f, -441.0f}, {0.0f, -520.0f, 200.0f, -460.0f}};
        world.FitViewToUiRegions();
        ASSERT_EQ(pview->m_fCrop, 1);
        EXPECT_EQ(pview->m_aflCrop[0], -1.0f);
        EXPECT_EQ(pview->m_aflCrop[2], 1.0f);
        float aflPx[4];
        NdcRectToPixelRect(pview->m_aflCrop, size.cx, size.cy, aflPx);
        const float pxTopExact = 99.0f / 1080.0f * float(size.cy);
        EXPECT_NEAR(aflPx[3], float(size.cy), 1e-3f);
        EXPECT_NEAR(std::fmod(std::round(aflPx[1]), 2.0f), 0.0f, 0.0f);
        EXPECT_NEAR(aflPx[1], std::round(aflPx[1]), 1e-3f);
        // Rounded outward: the crop covers the strip and at most two more lines.
        EXPECT_LE(aflPx[1], float(size.cy) - pxTopExact + 1e-3f);
        EXPECT_GT(aflPx[1], float(size.cy) - pxTopExact - 2.0f);
    }
    g_hudregions.m_aitem.clear();
    g_sizeBackBuffer = sizeSaved;
    world.RemoveView(pview.get());
}

} // namespace

#include "ne/anim/modelskeleton.h"
#include "ne/render/renderclient.h"
#include "ne/render/skinnedinstance.h"

namespace {

// An object of a given class id, to own draw clients.
class CClassIdProbe final : public CBasic
{
public:
    explicit CClassIdProbe(int32_t cid) : m_cid(cid) {}
    const SClassRecord *PDescriptor() const override { return nullptr; }
    int32_t ClassId() const override { return m_cid; }
    int32_t m_cid;
};

class CDrawProbe final : public CRenderClient
{
public:
    CDrawProbe(CBasic *powner, std::string *plog, char ch) : m_powner(powner), m_plog(plog), m_ch(ch) {}
    void Draw(CDrawList *) override { *m_plog += m_ch; }
    CBasic *POwner() override { return m_powner; }
    CBasic *m_powner;
    std::string *m_plog;
    char m_ch;
};

TEST(WorldFrame, SubmissionDrawsOnlyUiClientsAndComputesNoPaletteInTransition)
{
    CWorldManager world;
    CClassIdProbe objUiFirst(45), objUiLast(78), objBefore(44), objAfter(79);
    std::string log;
    CDrawProbe pre(nullptr, &log, 'p'), uiFirst(&objUiFirst, &log, 'u'), uiLast(&objUiLast, &log, 'v'),
        before(&objBefore, &log, 'b'), after(&objAfter, &log, 'a'), none(nullptr, &log, 'n');
    world.AddRenderClient(&pre, true);
    for (CDrawProbe *pclient : {&before, &uiFirst, &after, &none, &uiLast})
        world.AddRenderClient(pclient, false);
    world.AddRenderClient(&uiLast, false); // joins once

    std::vector<float> aflPose(16, 0.0f), aflInvBind(12, 0.0f);
    CModelSkeleton skel;
    skel.m_aflInvBind = aflInvBind.data();
    SSkinnedModel model;
    model.cBone = 2;
    model.aflPose[0] = aflPose.data();
    model.pskel = &skel;
    CSkinnedInstance inst;
    inst.pmodel = &model;

    world.BeginFrame();
    world.m_bPresentationMode = kPresentationTransition;
    world.RegisterPaletteInstance(&inst, nullptr, false);
    world.SubmitViews();
    EXPECT_EQ(log, "uv");
    EXPECT_EQ(world.EndFrame(), 0);
    EXPECT_EQ(inst.precCur->frameUpload, -1);
    EXPECT_EQ(inst.fReady.load(), 0);

    // In gameplay every client draws, pre-draw ones first; a client that left does not.
    log.clear();
    world.RemoveRenderClient(&after, false);
    world.BeginFrame();
    world.m_bPresentationMode = kPresentationGameplay;
    world.RegisterPaletteInstance(&inst, nullptr, false);
    world.SubmitViews();
    EXPECT_EQ(log, "pbunv");
    EXPECT_EQ(world.EndFrame(), 1);
    EXPECT_GE(inst.precCur->frameUpload, 0);
}

} // namespace

#include "ne/core/hashname.h"
#include "ne/core/jobdep.h"
#include "ne/environ/renderparams.h"
#include "ne/file/pack.h"
#include "ne/object/lodata.h"
#include "ne/render/rendersettings.h"
#include "ne/render/renderview.h"
#include "ne/render/viewfanout.h"
#include "ne/scene/probemgr.h"
#include "ne/scene/scenerenderer.h"
#include "ne/scene/shadowmapmgr.h"
#include "ne/ui/ui.h"
#include "ne/ui/uiscreens.h"

namespace {

// Leaves the render managers' shared state as it found it.
struct WorldRender : testing::Test
{
    ~WorldRender() override
    {
        g_probemgr.m_acapture.clear();
        g_pextraviewset = nullptr;
        for (CShadowMapManager &mgr : g_ashadowmapmgr)
            mgr.ResetFrame();
        g_moviemanager.m_fMovieShowing = false;
        g_loadingpulse.m_state = 0;
        for (const char *psz :
             {"SagewindVoiceStatus", "PauseMenu", "ConfirmationPopup", "MovieText", "SkipCutscene"})
            SetActiveUiScreen(HashName(psz), nullptr);
    }
};

TEST_F(WorldRender, PreparationCollectsRecordsAndQueuesShadowsByPresentationMode)
{
    struct SCase
    {
        uint8_t mode;
        int cRecord;       // collected: main, then the due capture
        int stageMain;     // -1: not rendered
        int cShadowQueued; // per manager
        int32_t kindMainJob;
        bool fReduced;
    } acase[] = {
        {kPresentationTransition, 1, -1, 0, kViewJobNone, true},
        {kPresentationCinematic, 1, 3, 1, kViewJobNone, true}, // only the extra record's shadows
        {kPresentationGameplay, 2, 3, 3, kViewJobMain, false},
    };
    SRenderParamRow &rowColor = g_renderParams.blockFrame.m_arow[RTWK_OverlayColor];
    SRenderParamRow &rowOpacity = g_renderParams.blockFrame.m_arow[RTWK_OverlayOpacity];
    const SVec4 colorSaved = rowColor.value.vec;
    const float opacitySaved = rowOpacity.value.fl;
    rowColor.value.vec = {0.0f, 1.0f, 0.0f, 0.0f};
    rowOpacity.value.fl = 0.5f;
    for (const SCase &c : acase) {
        SCOPED_TRACE(int(c.mode));
        CWorldManager world;
        CRenderView rviewDue, rviewIdle, rviewExtra;
        rviewDue.m_viewKind = 1;
        g_probemgr.m_acapture = {{&rviewIdle, false}, {&rviewDue, true}};
        SExtraViewSet set;
        set.m_aprview.push_back(&rviewExtra);
        g_pextraviewset = &set;
        for (CShadowMapManager &mgr : g_ashadowmapmgr)
            mgr.ResetFrame();
        world.m_bPresentationMode = c.mode;
        world.PrepareRender();

        ASSERT_NE(world.PCurrentView(), nullptr);
        ASSERT_EQ(world.m_aprviewFrame.C(), c.cRecord);
        CRenderView *prviewMain = world.PMainViewRecord();
        EXPECT_EQ(world.m_aprviewFrame[0], prviewMain);
        EXPECT_EQ(prviewMain->m_stageLast, c.stageMain);
        EXPECT_EQ(rviewIdle.m_cPrepare, 0);
        if (c.cRecord == 2) {
            EXPECT_EQ(world.m_aprviewFrame[1], &rviewDue);
            EXPECT_EQ(rviewDue.m_cPrepare, 1);
            EXPECT_EQ(rviewDue.m_stageLast, RenderStageOfViewKind(1));
        }
        // The extra set is prepared unless the world is in transition.
        EXPECT_EQ(set.m_cPrepare, c.mode == kPresentationTransition ? 0 : 1);
        EXPECT_EQ(rviewExtra.m_stageLast, c.mode == kPresentationTransition ? -1 : 3);
        for (const CShadowMapManager &mgr : g_ashadowmapmgr) {
            EXPECT_EQ(mgr.m_fPresented, c.mode == kPresentationGameplay);
            EXPECT_EQ(int(mgr.m_aprviewQueued.size()), c.cShadowQueued);
        }
        SViewFanout &fanout = world.ViewFanout();
        EXPECT_EQ(fanout.m_kindMainJob, c.kindMainJob);
        EXPECT_EQ(fanout.m_aprviewHanded.size(), c.mode == kPresentationTransition ? 0u : 1u);
        if (c.mode != kPresentationTransition) {
            // Every dependency was held while the jobs were queued and released since; the one
            // behind another has fired.
            for (const CJobDependency &dep : fanout.m_adep)
                EXPECT_EQ(dep.m_cRef.load(), 0);
            EXPECT_EQ(fanout.m_adep[2].m_state.load(), CJobDependency::s_stateFired);
        }
        EXPECT_EQ(g_fRenderReducedFrame, c.fReduced);
        EXPECT_FLOAT_EQ(world.m_vecOverlayColor.y, 1.0f);
        EXPECT_FLOAT_EQ(world.m_vecOverlayColor.w, 0.5f);

        // The next frame's views begin: the records are finished and the lists emptied.
        world.BeginFrameViews();
        EXPECT_EQ(world.m_aprviewFrame.C(), 0);
        EXPECT_EQ(prviewMain->m_stageLast, -1);
        for (const CShadowMapManager &mgr : g_ashadowmapmgr)
            EXPECT_TRUE(mgr.m_aprviewQueued.empty());
        g_pextraviewset = nullptr;
    }
    rowColor.value.vec = colorSaved;
    rowOpacity.value.fl = opacitySaved;
}

// A UI object of a given class id (a menu is 46..48).
class CUiProbe final : public CUi
{
public:
    explicit CUiProbe(int32_t cid = kcidUi) : m_cid(cid) {}
    int32_t ClassId() const override { return m_cid; }
    int32_t m_cid;
};

TEST_F(WorldRender, CinematicAndLoadingScreenDrawOnlyTheScreensThatShowOverThem)
{
    CUiProbe uiPause(kcidMenu), uiPopup, uiText, uiSkip, uiVoice;
    CXo xoInPause, xoLoading, xoWorld;
    xoInPause.m_pParent = &uiPause; // drawn for its ancestor
    CPack packPulse(0x7071, 19);
    SLoData dataPulse;
    dataPulse.m_ppackOwner = &packPulse;
    xoLoading.m_pdata = &dataPulse;
    std::string log;
    CDrawProbe drawPause(&xoInPause, &log, 'p'), drawPopup(&uiPopup, &log, 'c'), drawText(&uiText, &log, 't'),
        drawSkip(&uiSkip, &log, 's'), drawVoice(&uiVoice, &log, 'v'), drawLoading(&xoLoading, &log, 'l'),
        drawWorld(&xoWorld, &log, 'w');
    CWorldManager world;
    for (CDrawProbe *p : {&drawPause, &drawPopup, &drawText, &drawSkip, &drawVoice, &drawLoading, &drawWorld})
        world.AddRenderClient(p, false);
    SetActiveUiScreen(HashName("PauseMenu"), &uiPause);
    SetActiveUiScreen(HashName("ConfirmationPopup"), &uiPopup);
    SetActiveUiScreen(HashName("MovieText"), &uiText);
    SetActiveUiScreen(HashName("SagewindVoiceStatus"), &uiVoice);
    uiText.m_pageState = kPageShown;
    uiPopup.m_fVisible = 1;

    struct SCase
    {
        const char *name;
        bool fConfirmation, fVoiceVisible, fSkip, fTextVisible;
        int32_t stateLoading;
        const char *drawn;
        int32_t scenepass;
    } acase[] = {
        {"cinematic with movie text", false, false, false, true, 0, "t", kScenePassCinematic},
        {"pause menu confirming", true, true, true, true, 0, "pcsv", kScenePassCinematic},
        {"nothing over the cinematic", false, false, false, false, 0, "", kScenePassCinematic},
        {"loading screen", false, true, false, true, 3, "vl", kScenePassLoading},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.name);
        uiPause.m_fConfirmation = c.fConfirmation;
        uiVoice.m_fVisible = c.fVoiceVisible;
        SetActiveUiScreen(HashName("SkipCutscene"), c.fSkip ? &uiSkip : nullptr);
        uiText.m_fVisible = c.fTextVisible;
        g_loadingpulse.m_state = c.stateLoading;
        world.m_fCinematicPlaying = c.stateLoading == 0;
        world.m_bPresentationMode = kPresentationCinematic;
        log.clear();
        world.BeginFrame();
        world.PrepareRender();
        world.SubmitViews();
        world.EndFrame();
        EXPECT_EQ(log, c.drawn);
        EXPECT_EQ(g_sceneRenderer.m_scenepassLast, c.scenepass);
        EXPECT_EQ(world.PMainViewRecord()->m_cFinish, 1);
        world.BeginFrameViews();
    }
    xoInPause.m_pParent = nullptr;
    xoLoading.m_pdata = nullptr;
}

} // namespace

#include "ne/aicombat/awarenessmgr.h"
#include "ne/aijob/encounterdirector.h"
#include "ne/aijob/locosolver.h"
#include "ne/aijob/standoff.h"
#include "ne/anim/animframe.h"
#include "ne/camera/cameraframe.h"
#include "ne/character/awarenesspasses.h"
#include "ne/damage/combatframepass.h"
#include "ne/mission/missionframe.h"
#include "ne/object/limitunspawn.h"
#include "ne/object/objectframepasses.h"
#include "ne/online/onlineframe.h"
#include "ne/profile/gearmgr.h"
#include "ne/skill/traitsourcesweep.h"
#include "ne/story/storyframe.h"
#include "ne/ui/uiframe.h"

#include <functional>

namespace {

// A stage client that runs a check when served.
class CStageCheck final : public CHandleSlot
{
public:
    CStageCheck(int32_t iList, std::function<void()> fn) : CHandleSlot(iList), m_fn(std::move(fn)) {}
    void Run() override { m_fn(); }
    CBasic *POwner() override { return nullptr; }
    std::function<void()> m_fn;
};

// The neighbours' passes as one row of counts, in the frame's order, to see which ran before a
// list.
std::vector<int> PassCounts()
{
    return {g_stepframepasses.cTargets,
            g_cCombatFramePass,
            g_stepframepasses.cWorld,
            CLocoSolver::s_cPrePhase3,
            CAwarenessManager::s_cUpdate,
            CVolumeButtonManager::s_cUpdate,
            CFocusTargetList::s_cUpdate,
            g_storyframecounts.cPrePass,
            g_missionframecounts.cWaypointRefresh,
            g_missionframecounts.cFramePassB,
            g_storyframecounts.cFramePass,
            g_encounterdirector.m_cUpdate,
            CLocoSolver::s_cUpdateAll,
            CLimitUnspawnManager::s_cBudgetPass,
            g_cGearFramePass,
            CGlintDistanceMonitor::s_cUpdate,
            g_animframecounts.cFramePass,
            g_standoffhelper.m_cUpdate,
            CTraitSourceSweep::s_cFrameStep,
            g_cameraframecounts.cPrePass,
            g_missionframecounts.cLatePass,
            CLimitUnspawnManager::s_cDistancePass,
            CAwarenessManager::s_cDraft,
            CAwarenessManager::s_cBroadcast,
            CLocoRequestList::s_cUpdate,
            g_cOnlineFramePass,
            g_uiframecounts.cFramePass};
}

std::vector<int> Delta(const std::vector<int> &a, const std::vector<int> &b)
{
    std::vector<int> d(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}

TEST(StageList, NeighbourPassesRunAroundTheirLists)
{
    float &dtCamera = g_frameclock.m_aclk[CLOCKK_Unslowed].m_dt;
    const float dtCameraSaved = dtCamera;
    dtCamera = 1.0f / 60.0f;
    const std::vector<int> base = PassCounts();
    std::vector<std::vector<int>> aseen;
    std::vector<std::unique_ptr<CStageCheck>> acheck;
    for (int iList : {0, 1, 3, 4, 9, 10}) {
        acheck.push_back(
            std::make_unique<CStageCheck>(iList, [&] { aseen.push_back(Delta(PassCounts(), base)); }));
        acheck.back()->Register();
    }
    g_worldmgr.RunEarlyFrameLists(true);
    g_worldmgr.RunLateFrameLists();
    const std::vector<int> after = Delta(PassCounts(), base);
    // The columns of PassCounts: before list 0 | before 1 | before 3 (2) | after list 0 (13) |
    // after 3 | after the early lists | before 10 (2) | after the late lists (6).
    const std::vector<std::vector<int>> aexpected = {
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // list 0
        {1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // list 1
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // list 3
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // list 4
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // list 9
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}, // list 10
    };
    EXPECT_EQ(aseen, aexpected);
    EXPECT_EQ(after, std::vector<int>(after.size(), 1));
    EXPECT_FALSE(CLocoSolver::s_fPrePhase3Open);

    // Paused frames serve list 9 alone, after the story's pre-pass: none of the passes around
    // lists 0 to 3 runs.
    aseen.clear();
    g_worldmgr.RunEarlyFrameLists(false);
    ASSERT_EQ(aseen.size(), 1u);
    std::vector<int> expectedPaused(after.size(), 0);
    expectedPaused[7] = 1; // the story's pre-pass
    EXPECT_EQ(Delta(aseen[0], after), expectedPaused);
    EXPECT_EQ(CTraitSourceSweep::s_cFrameStep - base[18], 2);

    // With the camera clock stopped the cameras' pre-pass is skipped; the mission's is not.
    dtCamera = 0.0f;
    const std::vector<int> beforeLate = PassCounts();
    g_worldmgr.RunLateFrameLists();
    const std::vector<int> late = Delta(PassCounts(), beforeLate);
    EXPECT_EQ(late[19], 0);
    EXPECT_EQ(late[20], 1);
    EXPECT_EQ(late[26], 1);
    for (auto &pcheck : acheck)
        pcheck->ReleaseSlot();
    dtCamera = dtCameraSaved;
}

} // namespace

#include "ne/cine/screenfade.h"
#include "ne/environ/environfocus.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terrainfocus.h"

namespace {

TEST_F(WorldRender, EnvironmentFocusReachesTheFadeAndSubmissionOpensTheRenderFrameTheEndClosesIt)
{
    CTerrain terrain;
    CTerrainFocusOverride override({10.0f, 20.0f, 30.0f, 1.0f});
    CTerrain *pterrainSaved = g_pterrain;
    g_pterrain = &terrain;
    g_screenfade.posFocus = {0, 0, 0, 0};

    CWorldManager world;
    world.UpdatePresentationMode();
    EXPECT_EQ(g_screenfade.posFocus.x, 10.0f);
    EXPECT_EQ(g_screenfade.posFocus.z, 30.0f);
    EXPECT_EQ(g_environmentfocus.fRequested, 1);

    for (uint8_t mode : {kPresentationTransition, kPresentationGameplay}) {
        const int32_t cBegun = g_cRenderFramesBegun;
        const int32_t cEnded = g_cRenderFramesEnded;
        world.BeginFrame();
        world.m_bPresentationMode = mode;
        world.PrepareRender();
        world.SubmitViews();
        EXPECT_TRUE(g_fRenderFrameOpen);
        EXPECT_EQ(g_cRenderFramesBegun, cBegun + 1);
        world.BeginFrameViews();
        EXPECT_EQ(g_environmentfocus.fRequested, 0); // the frame's focus requests are spent
        world.EndFrame();
        EXPECT_FALSE(g_fRenderFrameOpen);
        EXPECT_EQ(g_cRenderFramesEnded, cEnded + 1);
    }
    g_pterrain = pterrainSaved;
}

} // namespace
