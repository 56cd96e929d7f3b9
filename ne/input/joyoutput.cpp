#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/core/frameclock.h"
#include "ne/core/slotheap.h"
#include "ne/input/hapticsmgr.h"
#include "ne/input/joy.h"
#include "ne/input/padslotdefaults.h"
#include "ne/input/rumblepresets.h"
#include "ne/input/slotheaps.h"
#include "ne/input/usermgr.h"
#include "ne/math/vec.h"
#include "ne/profile/playerprofile.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundplay.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>
#include <new>

// The output side of controller objects: rumbles, trigger feedback and the light bar, and their
// per-slot mixing by priority.

class CJoy::CRumble
{
public:
    static void *operator new(size_t) noexcept { return g_slotheapJoyRumble.PvAlloc(); }
    static void operator delete(void *pv) noexcept
    {
        if (pv)
            g_slotheapJoyRumble.Free(pv);
    }

    int32_t rumk;       // 0..20, -1 for a sound-event rumble
    uint64_t hashEvent; // -1 for a preset
    float dtDuration;   // seconds; g_dtRumbleEndless until stopped
    float strength;     // -1 until first set
    int32_t handle;
    CSound *psound; // counted
    uint8_t fMuted;
    uint8_t fLoop;
    SRumbleStep astep[kcRumbleStepMax];
    int32_t cstep;
    int32_t tickStart; // unscaled clock
    int32_t tickStepStart;
    int32_t istep;
};

static_assert(sizeof(CJoy::CRumble) <= 128, "a rumble fits its slot heap's slot");

namespace {

constexpr uint64_t khashNone = ~uint64_t{0};
constexpr float kLevelSubtle = 0.5f;

int32_t s_handleRumble = 0;

int32_t TickUnscaled()
{
    return g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
}

float Seconds(int32_t dtick)
{
    return float(dtick) / float(TICKS_PER_SECOND);
}

bool FHasAbscapk(const SJoyRequest &req, int32_t abscapk)
{
    return (req.grfAbscapk & (uint64_t{1} << abscapk)) != 0;
}

bool FAudioHaptics()
{
    return PHapticsManager()->FIsActive();
}

// Applies a strength by the preference: the sound's parameter and the scaled motor pattern.
void ApplyStrength(CJoy::CRumble *prumble, float strength)
{
    const float s = RumbleStrengthForPref(g_gamestate.GetPadOption(PADOPTK_Rumble), strength);
    prumble->strength = strength;
    SetGlobalRtpc(khashRtpcRumbleStrength, prumble->fMuted ? 0.0f : s, prumble->psound);
    if (const SRumblePreset *ppreset = PRumblePresetFromKind(prumble->rumk)) {
        for (int i = 0; i < ppreset->pattern.cstep; ++i) {
            prumble->astep[i] = ppreset->pattern.astep[i];
            prumble->astep[i].bMotorLeft = uint8_t(float(ppreset->pattern.astep[i].bMotorLeft) * s);
            prumble->astep[i].bMotorRight = uint8_t(float(ppreset->pattern.astep[i].bMotorRight) * s);
        }
    }
}

void StopAndFree(CJoy::CRumble *prumble)
{
    if (prumble->psound) {
        prumble->psound->Stop();
        ReleaseSound(prumble->psound);
    }
    delete prumble;
}

} // namespace

int32_t CJoy::StartRumbleOf(const SJoyRequest &req, int32_t rumk, uint64_t hashEvent, float dtDuration,
                            float strength, CBasic *pobj)
{
    if (!FHasAbscapk(req, ABSCAPK_Rumble))
        return -1;
    const SRumblePreset *ppreset = PRumblePresetFromKind(rumk);
    if (rumk >= 0 && !ppreset)
        return -1;
    if (rumk < 0 && hashEvent == khashNone)
        return -1;
    CRumble *prumble = new CRumble;
    if (!prumble)
        return -1;
    *prumble = {};
    prumble->rumk = ppreset ? rumk : -1;
    prumble->hashEvent = ppreset ? ppreset->hashSoundEvent : hashEvent;
    prumble->dtDuration = dtDuration;
    prumble->strength = -1.0f;
    prumble->handle = ++s_handleRumble;
    prumble->tickStart = prumble->tickStepStart = TickUnscaled();
    if (ppreset) {
        prumble->fLoop = ppreset->pattern.fLoop;
        prumble->cstep = ppreset->pattern.cstep;
    }
    prumble->psound = PlaySoundOnObjectBone(prumble->hashEvent, pobj ? pobj : m_pobjView, -1, SVec4{0, 0, 0, 0});
    float dtBank = 0.0f;
    if (!ppreset && FindSoundBankEntry(hashEvent, &dtBank) && dtBank != g_dtRumbleEndless)
        prumble->dtDuration = dtBank;
    ApplyStrength(prumble, strength);
    m_aprumble.Append(prumble);
    return prumble->handle;
}

int32_t CJoy::StartRumble(uint64_t hashEvent, float dtDuration, float strength, CBasic *pobj)
{
    return StartRumbleOf(setCapture.req, -1, hashEvent, dtDuration, strength, pobj);
}

int32_t CJoy::StartRumbleSimple(uint64_t hashEvent, float dtDuration, float strength, CBasic *pobj)
{
    return StartRumbleOf(setPeek.req, -1, hashEvent, dtDuration, strength, pobj);
}

int32_t CJoy::StartRumblePreset(int32_t rumk, float dtDuration, float strength)
{
    return rumk < 0 ? -1 : StartRumbleOf(setCapture.req, rumk, khashNone, dtDuration, strength, nullptr);
}

int32_t CJoy::StartRumblePresetSimple(int32_t rumk, float dtDuration, float strength)
{
    return rumk < 0 ? -1 : StartRumbleOf(setPeek.req, rumk, khashNone, dtDuration, strength, nullptr);
}

CJoy::CRumble *CJoy::PRumble(int32_t handle) const
{
    if (handle == -1)
        return nullptr;
    for (CRumble *prumble : m_aprumble)
        if (prumble->handle == handle)
            return prumble;
    return nullptr;
}

void CJoy::StopRumble(int32_t handle)
{
    for (int i = 0; i < m_aprumble.C(); ++i) {
        if (handle != -1 && m_aprumble[i]->handle == handle) {
            StopAndFree(m_aprumble[i]);
            m_aprumble.RemoveAt(i);
            return;
        }
    }
}

void CJoy::StopAllRumbles()
{
    while (!m_aprumble.FEmpty()) {
        StopAndFree(m_aprumble[m_aprumble.C() - 1]);
        m_aprumble.RemoveAt(m_aprumble.C() - 1);
    }
}

void CJoy::SetRumbleStrength(int32_t handle, float strength)
{
    if (CRumble *prumble = PRumble(handle))
        ApplyStrength(prumble, strength);
}

void CJoy::SetRumbleDuration(int32_t handle, float dtDuration)
{
    if (CRumble *prumble = PRumble(handle))
        prumble->dtDuration = dtDuration;
}

bool CJoy::FIsRumbleActive(int32_t handle) const
{
    return PRumble(handle) != nullptr;
}

STriggerFeedback *CJoy::PTriggerFeedback(int32_t btnk, bool fPeek)
{
    const SJoyRequest &req = fPeek ? setPeek.req : setCapture.req;
    if (!req.FHasBtnk(btnk))
        return nullptr;
    const int32_t fbtn = MapBtnkToBit(btnk);
    return fbtn == kfbtnL2 ? &m_atf[0] : fbtn == kfbtnR2 ? &m_atf[1] : nullptr;
}

void CJoy::SetTriggerFeedbackNormal(int32_t btnk, float pos, float strength, bool fPeek)
{
    if (STriggerFeedback *ptf = PTriggerFeedback(btnk, fPeek))
        *ptf = TriggerFeedbackNormal(g_gamestate.GetPadOption(PADOPTK_Rumble), pos, strength);
}

void CJoy::SetTriggerFeedbackGun(int32_t btnk, float start, float end, float strength, bool fPeek)
{
    if (STriggerFeedback *ptf = PTriggerFeedback(btnk, fPeek))
        *ptf = TriggerFeedbackGun(g_gamestate.GetPadOption(PADOPTK_Rumble), start, end, strength);
}

void CJoy::SetTriggerFeedbackVibrate(int32_t btnk, float pos, float amplitude, float frequency, bool fPeek)
{
    if (STriggerFeedback *ptf = PTriggerFeedback(btnk, fPeek))
        *ptf = TriggerFeedbackVibrate(g_gamestate.GetPadOption(PADOPTK_Rumble), pos, amplitude, frequency);
}

void CJoy::ClearTriggerFeedback(int32_t btnk, bool fPeek)
{
    if (STriggerFeedback *ptf = PTriggerFeedback(btnk, fPeek))
        *ptf = {};
}

void CJoy::SetLightBarColor(uint32_t rgba)
{
    if (!m_fLocked && FHasAbscapk(setCapture.req, ABSCAPK_LightBar))
        m_rgbaLightBar = rgba;
}

void CJoy::ResetLightBarColor()
{
    SetLightBarColor(g_rgbaLightBarDefault);
}

namespace {

// Advances a rumble's steps; false once it no longer runs (it is then stopped).
bool FAdvanceRumble(CJoy::CRumble *prumble, bool fAudio, int32_t tickNow)
{
    const bool fRunning = fAudio ? FIsSoundActive(prumble->psound) : prumble->istep < prumble->cstep;
    if (!fRunning)
        return false;
    if (prumble->dtDuration != g_dtRumbleEndless &&
        Seconds(tickNow - prumble->tickStart) >= prumble->dtDuration) {
        if (prumble->psound)
            prumble->psound->Stop();
        prumble->istep = prumble->cstep;
        return false;
    }
    while (prumble->istep < prumble->cstep) {
        const float dtStep = prumble->astep[prumble->istep].dtStep;
        if (dtStep == g_dtRumbleEndless || Seconds(tickNow - prumble->tickStepStart) < dtStep)
            break;
        prumble->tickStepStart += int32_t(std::lround(dtStep * float(TICKS_PER_SECOND)));
        if (++prumble->istep >= prumble->cstep && prumble->fLoop)
            prumble->istep = 0;
    }
    return fAudio || prumble->istep < prumble->cstep;
}

// The master haptics level follows the slots that hold a pad; an empty slot leaves it alone.
bool FRumbleOff(bool fPad, bool fHasPad)
{
    const int32_t rumpref = g_gamestate.GetPadOption(PADOPTK_Rumble);
    qv::IQvInput *pinput = qv::GetInput();
    // A game mod's "DisableRumble" holds the world's lock 0x40.
    const bool fOff = rumpref == RUMPREF_Off || !fPad || (pinput && pinput->VibrationStrength() == 0.0f) ||
                      g_worldmgr.FIsLock40Held();
    if (fHasPad)
        SetHapticsEmitterRtpc(khashRtpcHapticsMaster, fOff                        ? 0.0f
                                                      : rumpref == RUMPREF_Subtle ? kLevelSubtle
                                                                                  : 1.0f);
    return fOff;
}

} // namespace

void MixRumbles(SPadSlot *pslot, bool fPad)
{
    const bool fAudio = FAudioHaptics();
    const int32_t tickNow = TickUnscaled();
    for (int i = 0; i < pslot->joys.Count(); ++i) {
        CJoy *pjoy = static_cast<CJoy *>(pslot->joys.PJoy(i));
        for (int j = pjoy->m_aprumble.C() - 1; j >= 0; --j)
            if (!FAdvanceRumble(pjoy->m_aprumble[j], fAudio, tickNow))
                pjoy->StopRumble(pjoy->m_aprumble[j]->handle);
    }
    const bool fOff = FRumbleOff(fPad && pslot->playerPlatform >= 0, pslot->playerPlatform >= 0);
    uint8_t bLeft = 0, bRight = 0;
    if (!fOff) {
        bool fMuted = false;
        for (int i = 0; i < pslot->joys.Count(); ++i) {
            CJoy *pjoy = static_cast<CJoy *>(pslot->joys.PJoy(i));
            const bool fCaptures = FHasAbscapk(pjoy->setCapture.req, ABSCAPK_Rumble);
            if (!fCaptures && !FHasAbscapk(pjoy->setPeek.req, ABSCAPK_Rumble))
                continue;
            for (CJoy::CRumble *prumble : pjoy->m_aprumble) {
                if (fAudio) {
                    if (bool(prumble->fMuted) != fMuted) {
                        prumble->fMuted = fMuted;
                        ApplyStrength(prumble, prumble->strength);
                    }
                } else if (!fMuted && prumble->istep < prumble->cstep) {
                    bLeft = std::max(bLeft, prumble->astep[prumble->istep].bMotorLeft);
                    bRight = std::max(bRight, prumble->astep[prumble->istep].bMotorRight);
                }
            }
            fMuted = fMuted || fCaptures;
        }
    }
    qv::IQvInput *pinput = qv::GetInput();
    if (!fAudio && fPad && pinput && pslot->playerPlatform >= 0) {
        const int32_t device = pinput->DeviceSlotOfPlayer(pslot->playerPlatform);
        pinput->SetMotor(device, 0, float(bRight) / 255.0f);
        pinput->SetMotor(device, 1, float(bLeft) / 255.0f);
    }
}

void UpdateTriggerFeedback(SPadSlot *pslot)
{
    qv::IQvInput *pinput = qv::GetInput();
    const int32_t afbtn[2] = {kfbtnL2, kfbtnR2};
    for (int t = 0; t < 2; ++t) {
        STriggerFeedback tf = {};
        for (int i = 0; i < pslot->joys.Count(); ++i) {
            const CJoy *pjoy = static_cast<const CJoy *>(pslot->joys.PJoy(i));
            bool fCapture = false, fPeek = false;
            for (int32_t btnk = 0; btnk < kcBtnk; ++btnk) {
                if (MapBtnkToBit(btnk) != afbtn[t])
                    continue;
                fCapture = fCapture || pjoy->setCapture.req.FHasBtnk(btnk);
                fPeek = fPeek || pjoy->setPeek.req.FHasBtnk(btnk);
            }
            if (fCapture || (fPeek && pjoy->m_atf[t].mode != kTriggerModeOff)) {
                tf = pjoy->m_atf[t];
                break;
            }
        }
        if (tf.FSameEffect(pslot->atfSent[t]))
            continue;
        pslot->atfSent[t] = tf;
        const int32_t player = pslot->playerPlatform;
        if (!pinput || player < 0 || !pinput->FIsOnGamepad(player))
            continue;
        qv::Input::TriggerEffect effect = {};
        effect.mode = tf.mode;
        switch (tf.mode) {
        case kTriggerModeNormal:
            effect = {float(tf.a), float(tf.b) / 8.0f, 0.0f, tf.mode};
            break;
        case kTriggerModeGun:
            effect = {float(tf.a), float(tf.b), float(tf.c) / 8.0f, tf.mode};
            break;
        case kTriggerModeVibrate:
            effect = {float(tf.a), float(tf.b) / 8.0f, float(tf.c), tf.mode};
            break;
        default:
            break;
        }
        pinput->SetTriggerEffect(pinput->DeviceSlotOfPlayer(player), effect, t);
    }
}
