#include "ne/camera/photomode.h"

#include "ne/anim/rigpose.h"
#include "ne/boot/platformidentity.h"
#include "ne/camera/cmanimated.h"
#include "ne/camera/view.h"
#include "ne/character/hero.h"
#include "ne/cine/screenfade.h"
#include "ne/coop/coopmode.h"
#include "ne/core/frameclock.h"
#include "ne/object/lo.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicecallback.h"
#include "ne/sound/soundmodes.h"
#include "ne/ui/openscreens.h"
#include "ne/world/worldmgr.h"

#include <algorithm>

namespace {

// Script callbacks of camera modes around photo mode.
constexpr int32_t kevidAllowPhotoMode = 176;
constexpr int32_t kevidSuspendForPhotoMode = 177;
constexpr int32_t kevidResumeAfterPhotoMode = 178;
constexpr int32_t kScreenKindBlocksPhotoMode = 79;
constexpr float kflFadeLevelMax = 1.0f - 1.0f / 255.0f;

uintptr_t WatcherEntry(CPhotoMode *pphoto)
{
    return reinterpret_cast<uintptr_t>(static_cast<IPtrSetWatcher *>(pphoto)) | CPtrSet::kgrfWatcher;
}

void FirePhotoModeChanged(int32_t n)
{
    CSignalArgs args;
    args.args[args.count++].AssignInt(n);
    FireSignal(&g_signalhub, kSignalPhotoModeChanged, &args);
}

bool FModeAllowsPhotoMode(CCm *pcm)
{
    if (pcm->ClassId() == kcidCmAnimated)
        return static_cast<CCmAnimated *>(pcm)->m_fAllowPhotoMode != 0;
    bool fAllow = false;
    PRunSpliceCallback(pcm, kevidAllowPhotoMode, 2, nullptr, &fAllow);
    return fAllow;
}

} // namespace

CPhotoMode *PPhotoMode()
{
    static CPhotoMode s_photomode;
    return &s_photomode;
}

CPhotoMode::CPhotoMode() = default;

CPhotoMode::~CPhotoMode()
{
    SetFocus(nullptr);
    SetTrackedRef(&m_pcmSuspended, nullptr);
}

bool CPhotoMode::FCanEnter()
{
    CCm *pcmHero = PCameraOfObject(g_pHero);
    if (!g_pHero || !pcmHero)
        return false;
    if (!pcmHero->FIsActiveMode()) {
        CView *pview = g_worldmgr.PCurrentView();
        CCm *pcm = pview ? pview->m_pcmActive : nullptr;
        if (!pcm || !FModeAllowsPhotoMode(pcm))
            return false;
    }
    CPhotoMode *pphoto = PPhotoMode();
    if (!pphoto->m_ploFocus)
        return false;
    if (std::find(g_OpenScreenKinds.begin(), g_OpenScreenKinds.end(), kScreenKindBlocksPhotoMode) !=
        g_OpenScreenKinds.end())
        return false;
    if (FIsSagewindMode()) {
        const int32_t slots = CoopPlayerSlotsState();
        if (!g_coopmode.fManager || !g_coopmode.fReady || slots == 1 || slots == 2 ||
            !FCoopCharactersSettled() || g_coopmode.acPending[0] != 0 || g_coopmode.acPending[1] != 0 ||
            !FCoopPhotoModeAllowed())
            return false;
    }
    if (FAnyScreenFadeActive(g_screenfade) || g_screenfade.level > kflFadeLevelMax)
        return false;
    // The hero's pose must be complete before the world stops, unless it already stopped.
    return pphoto->m_state == kPhotoModeActive || FHeroPoseEntriesReady();
}

void CPhotoMode::Request(bool fOn)
{
    if (fOn) {
        if (m_state == kPhotoModeOff && FCanEnter())
            SetState(kPhotoModeRequested);
    } else if (m_state != kPhotoModeOff) {
        SetState(kPhotoModeLeaving);
    }
}

void CPhotoMode::Update()
{
    for (;;) {
        const int32_t stateStart = m_state;
        if (m_state == kPhotoModeRequested)
            SetState(FCanEnter() ? kPhotoModeActive : kPhotoModeOff);
        else if (m_state == kPhotoModeLeaving)
            SetState(kPhotoModeOff);
        if (m_state == stateStart)
            return;
    }
}

void CPhotoMode::SetState(int32_t state)
{
    if (state == m_state)
        return;
    if (m_state == kPhotoModeActive) {
        if (CCm *pcm = static_cast<CCm *>(m_pcmSuspended)) {
            if (pcm->ClassId() == kcidCmAnimated) {
                if (CView *pview = g_worldmgr.PCurrentView())
                    pcm->AttachToView(pview);
            } else {
                PRunSpliceCallback(pcm, kevidResumeAfterPhotoMode);
            }
            SetTrackedRef(&m_pcmSuspended, nullptr);
        }
        LeaveMenuLayer();
        ReleaseSoundMode(kSoundModePhoto);
        g_frameclock.SetScaleFactor(kFactorPhotoMode, 1.0f, nullptr);
        FirePhotoModeChanged(0);
    }
    m_state = state;
    m_tickState = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    if (state == kPhotoModeActive) {
        CCm *pcmHero = PCameraOfObject(g_pHero);
        if (!pcmHero || !pcmHero->FIsActiveMode()) {
            CView *pview = g_worldmgr.PCurrentView();
            CCm *pcm = pview ? pview->m_pcmActive : nullptr;
            SetTrackedRef(&m_pcmSuspended, pcm);
            if (pcm) {
                if (pcm->ClassId() == kcidCmAnimated)
                    pcm->DetachFromView();
                else
                    PRunSpliceCallback(pcm, kevidSuspendForPhotoMode);
            }
        }
        g_frameclock.SetScaleFactor(kFactorPhotoMode, 0.0f, nullptr);
        AcquireSoundMode(kSoundModePhoto);
        EnterMenuLayer();
        FirePhotoModeChanged(1);
    }
    const bool fPoseWanted = state == kPhotoModeRequested || state == kPhotoModeActive;
    if (fPoseWanted && !m_ppose) {
        m_ppose = std::make_unique<CRigPose>();
        m_tickPose = g_frameclock.m_aclk[CLOCKK_Game].m_tick;
        m_dtPose = g_frameclock.m_aclk[CLOCKK_Game].m_dt;
    } else if (!fPoseWanted) {
        m_ppose.reset();
    }
    g_frameclock.SetScaleFactor(kFactorPhotoModeTime,
                                m_state == kPhotoModeActive && !m_fKeepTimeRunning ? 0.0f : 1.0f, nullptr);
}

void CPhotoMode::SetEnabledOption(bool fOn)
{
    g_gamestate.SetPhotoModeOption(fOn);
    if (!fOn)
        SetState(kPhotoModeOff);
}

bool CPhotoMode::FOptionEnabled() const
{
    return g_gamestate.m_dataLive.m_fPhotoModeOption != 0;
}

void CPhotoMode::SetKeepTimeRunning(bool fKeep, void *pvArg)
{
    if (fKeep == m_fKeepTimeRunning)
        return;
    m_fKeepTimeRunning = fKeep;
    g_frameclock.SetScaleFactor(kFactorPhotoModeTime, m_state == kPhotoModeActive && !fKeep ? 0.0f : 1.0f,
                                pvArg);
}

void CPhotoMode::SetFocus(CLo *plo)
{
    if (plo == m_ploFocus)
        return;
    if (m_ploFocus)
        m_ploFocus->referrers.Remove(reinterpret_cast<void *>(WatcherEntry(this)));
    m_ploFocus = plo;
    if (plo)
        plo->referrers.Add(reinterpret_cast<void *>(WatcherEntry(this)));
}

void CPhotoMode::OnFocusLost()
{
    SetFocus(nullptr);
    SetState(kPhotoModeOff);
}

void CPhotoMode::OnTargetGone(void *)
{
    OnFocusLost();
}

void CPhotoMode::StorePose(int32_t tick, float dt, const CRigPose &pose)
{
    m_tickPose = tick;
    m_dtPose = dt;
    if (m_ppose)
        m_ppose->CopyFrom(pose);
}

void CPhotoMode::GetPose(int32_t *ptick, float *pdt, const CRigPose **pppose) const
{
    *ptick = m_tickPose;
    *pdt = m_dtPose;
    *pppose = m_ppose.get();
}
