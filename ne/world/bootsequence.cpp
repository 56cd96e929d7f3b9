#include "ne/world/bootsequence.h"

#include "ne/boot/staticstr.h"
#include "ne/boot/worldcatalog.h"
#include "ne/cine/movie.h"
#include "ne/cine/moviemanager.h"
#include "ne/cine/screenfade.h"
#include "ne/coop/coopmode.h"
#include "ne/core/frameclock.h"
#include "ne/core/identity.h"
#include "ne/input/joy.h"
#include "ne/input/usermgr.h"
#include "ne/online/trophymgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/scene/loadingpulse.h"
#include "ne/sound/worldsound.h"
#include "ne/world/warpparams.h"
#include "ne/world/worldmgr.h"

#include <vector>

namespace {

constexpr int32_t kPriorityBootSequence = 1;
constexpr uint32_t kargbBlack = 0xff000000;
constexpr int32_t kstateSoundLoaded = 3;
constexpr int32_t kkindMovieCutscene = 1;
constexpr int32_t kpriSplashJoy = 29;
constexpr int32_t kbtnkSkip = 51;
constexpr int kLanguageSplashLogo = 2;
constexpr int kLanguageSagewind = 8; // a build that starts in the co-op mode

const char *const kapszBootState[] = {
    "Pending",      "Start",           "BeginSound", "SplashMovie", "WaitAllSound",
    "WaitTrophies", "WaitKickStarter", "Finalize",   "Done",
};

// Button kinds 0 to 183 and 192 to 202: everything a player may press to skip.
CJoy *PJoySplash()
{
    std::vector<int32_t> abtnk;
    for (int32_t btnk = 0; btnk <= 183; ++btnk)
        abtnk.push_back(btnk);
    for (int32_t btnk = 192; btnk <= 202; ++btnk)
        abtnk.push_back(btnk);
    return PJoyNewWithMask(&g_usermgr, GetMainUserId(), kpriSplashJoy, abtnk.data(), int(abtnk.size()), nullptr, 0);
}

bool FTrophiesReady()
{
    const CTrophyManager *ptrophymgr = PTrophyManager();
    return ptrophymgr->m_fDisabled || ptrophymgr->m_readyState >= 0;
}

} // namespace

CBootSequence::CBootSequence() : m_tickState(TICK_NEVER)
{
    m_priority = kPriorityBootSequence;
    m_bCallback = 1;
}

CBootSequence::~CBootSequence()
{
    ReleaseJoy();
    DropObjectRef(&m_gate.pobjProfileLoad);
    ReleaseMovie();
}

void CBootSequence::ReleaseMovie()
{
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pmovieSplash));
}

void CBootSequence::ReleaseJoy()
{
    ::ReleaseJoy(m_pjoy);
    m_pjoy = nullptr;
}

const char *CBootSequence::GetStateName() const
{
    if (m_state < 0)
        return "<unknown>";
    if (m_state >= BOOTSTATE_Max)
        return "<toobig>";
    if (m_state >= int32_t(sizeof(kapszBootState) / sizeof(kapszBootState[0])))
        return "<unknown>";
    return kapszBootState[m_state];
}

bool CBootSequence::FAdvanceGate()
{
    switch (m_gate.state) {
    case 1:
        if (!FTrophiesReady())
            return false;
        m_gate.state = 2;
        // The profile's pending load, when one runs, is waited for next; none is kept yet.
        return true;
    case 2:
        if (m_gate.pobjProfileLoad)
            return false;
        m_gate.state = 3;
        return true;
    case 3:
        if (!g_gamestate.m_bReady)
            return false;
        m_gate.state = m_gate.fJoin ? 4 : 5;
        return true;
    case 4:
        if (g_worldmgr.m_apwproc.C() < 2)
            return false;
        m_gate.state = 5;
        return true;
    default:
        return false;
    }
}

void CBootSequence::EnterState(int32_t state)
{
    while (state != m_state) {
        m_state = state;
        m_tickState = g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
        switch (state) {
        case BOOTSTATE_Start:
            m_strSplashMovie = CStr(ILanguageCur() == kLanguageSplashLogo ? "v_sp_logo" : "splash_pc");
            CScreenFade::FadeTo(&g_screenfade, 0.0f, kargbBlack);
            break;
        case BOOTSTATE_BeginSound:
            SoundPackageLoadStep(0);
            break;
        case BOOTSTATE_SplashMovie:
            ReleaseMovie();
            TakeObjectRef(reinterpret_cast<CBasic **>(&m_pmovieSplash),
                          g_moviemanager.PCreateMovie(m_strSplashMovie.Psz(), kkindMovieCutscene));
            m_pmovieSplash->m_fWaitedOn = false;
            g_moviemanager.Play(m_pmovieSplash);
            ReleaseJoy();
            m_pjoy = PJoySplash();
            break;
        case BOOTSTATE_WaitAllSound:
            g_loadingpulse.BeginBootRequest();
            if (g_worldsound.stateLoad == kstateSoundLoaded)
                state = BOOTSTATE_WaitTrophies;
            break;
        case BOOTSTATE_WaitTrophies:
            // Entered from WaitAllSound without waiting: the test runs at once.
            if (m_gate.state >= 2)
                state = BOOTSTATE_WaitKickStarter;
            break;
        case BOOTSTATE_Finalize:
            CScreenFade::FadeBack(&g_screenfade, 0.0f);
            g_loadingpulse.EndBootRequest();
            ReleaseJoy();
            break;
        default:
            break;
        }
    }
}

bool CBootSequence::FRunStateTest()
{
    const int32_t stateBefore = m_state;
    switch (m_state) {
    case BOOTSTATE_Pending:
        EnterState(BOOTSTATE_Start);
        break;
    case BOOTSTATE_Start: {
        const int32_t join = g_gametextlanguage.m_joinValue;
        if (join == -1)
            break;
        m_gate.fJoin = join == 1;
        if (m_gate.state == 0)
            m_gate.state = 1;
        EnterState(BOOTSTATE_BeginSound);
        break;
    }
    case BOOTSTATE_BeginSound:
        if (g_worldsound.stateLoad == kstateSoundLoaded)
            EnterState(BOOTSTATE_SplashMovie);
        break;
    case BOOTSTATE_SplashMovie:
        if (m_pjoy && m_pjoy->FIsBtnkPressed(kbtnkSkip, 0.0f) && g_gamestate.m_bSkipSplash) {
            ReleaseMovie();
            EnterState(BOOTSTATE_WaitAllSound);
        } else if (!m_pmovieSplash || m_pmovieSplash->FIsFinishedOrFailed()) {
            ReleaseMovie();
            EnterState(BOOTSTATE_WaitAllSound);
        }
        break;
    case BOOTSTATE_WaitAllSound:
        if (g_worldsound.stateLoad == kstateSoundLoaded)
            EnterState(BOOTSTATE_WaitTrophies);
        break;
    case BOOTSTATE_WaitTrophies:
        if (m_gate.state >= 2)
            EnterState(BOOTSTATE_WaitKickStarter);
        break;
    case BOOTSTATE_WaitKickStarter:
        if (m_gate.state == 5)
            EnterState(BOOTSTATE_Finalize);
        break;
    case BOOTSTATE_Finalize:
        if (g_loadingpulse.m_state != CLoadingPulse::kstateHidden)
            break;
        if (g_gametextlanguage.m_joinValue == 1) {
            // The co-op session's join takes over from here.
            EnterState(BOOTSTATE_Done);
            break;
        }
        if ((ILanguageCur() != 0) && PWorldCatalog()->PFindWorld(g_strTitleWorld.Psz()))
            g_worldmgr.WarpForTitleWorld(1);
        else if (ILanguageCur() == kLanguageSagewind || FLanguageFlag(g_gametextlanguage))
            // Queued like the other first warps: this sequence is still the running process.
            EnterSagewindMode(1, kgrfWarpQueue);
        else
            g_worldmgr.WarpToWorld(0, true, -1, -1);
        EnterState(BOOTSTATE_Done);
        break;
    default:
        break;
    }
    return m_state != stateBefore;
}

bool CBootSequence::Update()
{
    SoundManagerFrameStep();
    while (FAdvanceGate()) {
    }
    while (FRunStateTest()) {
    }
    return m_state != BOOTSTATE_Done;
}
