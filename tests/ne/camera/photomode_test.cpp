#include "ne/camera/cmanimated.h"
#include "ne/camera/cmintegrated.h"
#include "ne/camera/photomode.h"
#include "ne/character/hero.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/signalargs.h"
#include "ne/script/signallistener.h"
#include "ne/sound/soundmodes.h"
#include "ne/ui/openscreens.h"
#include "tests/ne/camera/camerafixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int64_t kqpcPerSecond = 3'600'000;
int64_t s_qpc = 0;

int64_t FakeCounter()
{
    return s_qpc++;
}

// Logs the argument of every photo-mode signal.
class CPhotoSignals final : public CSignalListener
{
public:
    CPhotoSignals() { Subscribe(kSignalPhotoModeChanged); }
    void OnSignal(int32_t, CSignalArgs *pargs) override { m_log += char('0' + pargs->ArgInt(0)); }
    std::string m_log;
};

// A hero with its gameplay camera driving the current view, a photo focus, and a frame clock
// stepped by 1/60 s frames.
struct PhotoMode : SCameraFixture
{
    PhotoMode()
    {
        m_linksSaved = CFrameClock::s_links;
        m_qpcPerSecondSaved = CFrameClock::s_qpcPerSecond;
        CFrameClock::s_links = {};
        CFrameClock::s_links.pfnCounter = FakeCounter;
        CFrameClock::s_links.pfnWallClockNs = [] { return uint64_t(0); };
        CFrameClock::s_qpcPerSecond = kqpcPerSecond;
        g_frameclock.Start();
        g_pHero = &m_xoHero;
        g_pcmHero = &m_cmHero;
        m_cmHero.AttachToView(PCurrentView());
        PPhotoMode()->SetFocus(&m_xoFocus);
    }
    ~PhotoMode() override
    {
        PPhotoMode()->SetState(kPhotoModeOff);
        PPhotoMode()->SetKeepTimeRunning(true, nullptr);
        PPhotoMode()->SetFocus(nullptr);
        g_gamestate.SetPhotoModeOption(true);
        m_cmHero.DetachFromView();
        g_pHero = nullptr;
        g_pcmHero = nullptr;
        CFrameClock::s_links = m_linksSaved;
        CFrameClock::s_qpcPerSecond = m_qpcPerSecondSaved;
    }

    // One frame: the clock measures 1/60 s and photo mode takes its end-of-frame update.
    static void StepFrame()
    {
        s_qpc += kqpcPerSecond / 60;
        g_frameclock.Tick();
        PPhotoMode()->Update();
    }

    CXo m_xoHero;
    CXo m_xoFocus;
    CCmIntegrated m_cmHero;
    CPhotoSignals m_signals;
    SFrameClockLinks m_linksSaved{};
    int64_t m_qpcPerSecondSaved = 0;
};

TEST_F(PhotoMode, EnteringStopsTheGameClockWhileTheCameraClockRuns)
{
    CPhotoMode *pphoto = PPhotoMode();
    StepFrame();
    pphoto->Request(true);
    EXPECT_EQ(pphoto->m_state, kPhotoModeRequested);
    StepFrame();
    ASSERT_EQ(pphoto->m_state, kPhotoModeActive);
    EXPECT_EQ(CSoundModeHolds(kSoundModePhoto), 1);
    // The hero's camera drove the view: nothing was suspended.
    EXPECT_EQ(pphoto->m_pcmSuspended, nullptr);
    EXPECT_TRUE(m_cmHero.FIsActiveMode());
    const int32_t tickGame = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    const int32_t tickCamera = g_frameclock.m_aclk[CLOCKK_Unslowed].m_tick;
    StepFrame();
    StepFrame();
    EXPECT_EQ(g_frameclock.m_aclk[CLOCKK_Game].m_tick, tickGame);
    EXPECT_EQ(g_frameclock.m_aclk[CLOCKK_Unslowed].m_tick, tickCamera + 48);
    pphoto->Request(false);
    StepFrame();
    EXPECT_EQ(pphoto->m_state, kPhotoModeOff);
    EXPECT_EQ(CSoundModeHolds(kSoundModePhoto), 0);
    StepFrame();
    EXPECT_GT(g_frameclock.m_aclk[CLOCKK_Game].m_tick, tickGame);
    // One signal on the way in, one on the way out.
    EXPECT_EQ(m_signals.m_log, "10");
}

TEST_F(PhotoMode, KeepTimeRunningFalseAlsoStopsFactor24)
{
    CPhotoMode *pphoto = PPhotoMode();
    pphoto->SetKeepTimeRunning(false, nullptr);
    EXPECT_FLOAT_EQ(g_frameclock.m_arFactor[kFactorPhotoModeTime], 1.0f);
    pphoto->Request(true);
    StepFrame();
    ASSERT_EQ(pphoto->m_state, kPhotoModeActive);
    EXPECT_FLOAT_EQ(g_frameclock.m_arFactor[kFactorPhotoModeTime], 0.0f);
    EXPECT_FLOAT_EQ(g_frameclock.m_arFactor[kFactorPhotoMode], 0.0f);
    pphoto->SetKeepTimeRunning(true, nullptr);
    EXPECT_FLOAT_EQ(g_frameclock.m_arFactor[kFactorPhotoModeTime], 1.0f);
    EXPECT_EQ(pphoto->m_state, kPhotoModeActive);
}

TEST_F(PhotoMode, OffWhileRequestedEndsSilently)
{
    CPhotoMode *pphoto = PPhotoMode();
    pphoto->Request(true);
    ASSERT_NE(pphoto->m_ppose, nullptr);
    pphoto->Request(false);
    EXPECT_EQ(pphoto->m_state, kPhotoModeLeaving);
    EXPECT_EQ(pphoto->m_ppose, nullptr);
    StepFrame();
    EXPECT_EQ(pphoto->m_state, kPhotoModeOff);
    EXPECT_EQ(m_signals.m_log, "");
    EXPECT_EQ(CSoundModeHolds(kSoundModePhoto), 0);
}

TEST_F(PhotoMode, OptionTurnedOffLeavesAtOnce)
{
    CPhotoMode *pphoto = PPhotoMode();
    pphoto->Request(true);
    StepFrame();
    ASSERT_EQ(pphoto->m_state, kPhotoModeActive);
    pphoto->SetEnabledOption(false);
    EXPECT_FALSE(pphoto->FOptionEnabled());
    EXPECT_EQ(pphoto->m_state, kPhotoModeOff);
    EXPECT_FLOAT_EQ(g_frameclock.m_arFactor[kFactorPhotoMode], 1.0f);
    EXPECT_EQ(m_signals.m_log, "10");
}

TEST_F(PhotoMode, FocusLostEndsPhotoMode)
{
    CPhotoMode *pphoto = PPhotoMode();
    pphoto->Request(true);
    StepFrame();
    ASSERT_EQ(pphoto->m_state, kPhotoModeActive);
    m_xoFocus.referrers.DetachReferrers(&m_xoFocus);
    EXPECT_EQ(pphoto->m_ploFocus, nullptr);
    EXPECT_EQ(pphoto->m_state, kPhotoModeOff);
}

TEST_F(PhotoMode, EntryIsRefusedByItsConditions)
{
    CPhotoMode *pphoto = PPhotoMode();
    g_OpenScreenKinds.push_back(79);
    EXPECT_FALSE(CPhotoMode::FCanEnter());
    g_OpenScreenKinds.clear();
    pphoto->SetFocus(nullptr);
    EXPECT_FALSE(CPhotoMode::FCanEnter());
    pphoto->SetFocus(&m_xoFocus);
    EXPECT_TRUE(CPhotoMode::FCanEnter());
    // Another mode drives the view: only an animated camera that allows photo mode lets it in.
    CCmAnimated cm;
    cm.AttachToView(PCurrentView());
    EXPECT_FALSE(CPhotoMode::FCanEnter());
    pphoto->Request(true);
    EXPECT_EQ(pphoto->m_state, kPhotoModeOff);
    cm.m_fAllowPhotoMode = 1;
    EXPECT_TRUE(CPhotoMode::FCanEnter());
    // While active the animated camera is suspended, and it comes back on the way out.
    pphoto->Request(true);
    StepFrame();
    ASSERT_EQ(pphoto->m_state, kPhotoModeActive);
    EXPECT_EQ(cm.m_pview, nullptr);
    EXPECT_EQ(pphoto->m_pcmSuspended, &cm);
    pphoto->Request(false);
    StepFrame();
    EXPECT_EQ(cm.m_pview, PCurrentView());
    EXPECT_EQ(pphoto->m_pcmSuspended, nullptr);
    cm.DetachFromView();
}

} // namespace
