// Sound natives: playing sound events and voice lines, stopping sounds, sound states and their holders, sound
// pauses, global sound parameters, the music, and pad rumbles.

#include "ne/anim/lipsync.h"
#include "ne/input/joy.h"
#include "ne/math/vec.h"
#include "ne/natives/nativebodies.h"
#include "ne/object/so.h"
#include "ne/sound/listener.h"
#include "ne/sound/musicowner.h"
#include "ne/sound/rumblesound.h"
#include "ne/natives/nativeblock.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundinfo.h"
#include "ne/sound/soundpausethunk.h"
#include "ne/sound/soundplay.h"
#include "ne/sound/soundstatepusher.h"
#include "ne/sound/soundstates.h"

namespace {

constexpr uint64_t koidNone = ~uint64_t(0);
constexpr int32_t kboneRoot = -1;

// A sound handed back with its maker's reference, for the result slot: the slot's own
// reference, taken as the thunk stores it, replaces the maker's.
CSound *PSoundForSlot(CSound *psound)
{
    if (psound)
        --psound->refcount;
    return psound;
}

} // namespace

CSound *NativeSndEffect(const CGlobalNativeCtx *, uint64_t oideffect)
{
    return oideffect == koidNone ? nullptr : PSoundForSlot(PlaySoundNoEmitter(oideffect));
}

CSound *NativeSndEffectPos(const CGlobalNativeCtx *, uint64_t oideffect, const SVec4 &pos)
{
    return oideffect == koidNone ? nullptr
                                 : PSoundForSlot(PlaySoundOnObjectBone(oideffect, nullptr, kboneRoot, pos));
}

CSound *NativeSndEffectObj(const CGlobalNativeCtx *, uint64_t oideffect, CXo *xo)
{
    return oideffect == koidNone
               ? nullptr
               : PSoundForSlot(PlaySoundOnObjectBone(oideffect, xo, kboneRoot, SVec4{0, 0, 0, 0}));
}

CSound *NativeSndEffectJoint(const CGlobalNativeCtx *, uint64_t oideffect, CXo *xo, int32_t jntid)
{
    return oideffect == koidNone
               ? nullptr
               : PSoundForSlot(PlaySoundOnObjectBone(oideffect, xo, jntid, SVec4{0, 0, 0, 0}));
}

CSound *NativeSndEffectChannel(const CGlobalNativeCtx *, uint64_t oideffect, uint64_t oidchannel)
{
    return oideffect == koidNone ? nullptr : PSoundForSlot(PlaySoundOnEmitterId(oideffect, oidchannel));
}

CSound *NativeSndEventObj(const CGlobalNativeCtx *, uint64_t oideffect, CSo *source)
{
    return NativeSndEventJoint(nullptr, oideffect, source, kboneRoot);
}

CSound *NativeSndEventJoint(const CGlobalNativeCtx *, uint64_t oideffect, CSo *source, int32_t jntid)
{
    const uint64_t hashEvent = source ? source->GetSoundParam(oideffect) : koidNone;
    return hashEvent == koidNone
               ? nullptr
               : PSoundForSlot(PlaySoundOnObjectBone(hashEvent, source, jntid, SVec4{0, 0, 0, 0}));
}

CSound *NativeSndVoice(const CGlobalNativeCtx *, uint64_t tbid, CXo *pxo)
{
    return tbid == koidNone ? nullptr : PSoundForSlot(PlayVoiceLineOnObject(tbid, koidNone, pxo));
}

CSound *NativeSndVoiceFx(const CGlobalNativeCtx *, uint64_t tbid, uint64_t oidevent, CXo *pxo)
{
    return tbid == koidNone ? nullptr : PSoundForSlot(PlayVoiceLineOnObject(tbid, oidevent, pxo));
}

CSound *NativeSndVoiceChannel(const CGlobalNativeCtx *, uint64_t tbid, uint64_t oidchannel)
{
    return tbid == koidNone ? nullptr : PSoundForSlot(PlayVoiceLineOnEmitterId(tbid, koidNone, oidchannel));
}

CSound *NativeSndVoiceFxChannel(const CGlobalNativeCtx *, uint64_t tbid, uint64_t oidevent,
                                uint64_t oidchannel)
{
    return tbid == koidNone ? nullptr : PSoundForSlot(PlayVoiceLineOnEmitterId(tbid, oidevent, oidchannel));
}

void NativeStopSpeaking(const CGlobalNativeCtx *, CXo *xo)
{
    if (xo)
        Lipsync::g_linemanager.RemoveLinesOfSpeaker(xo);
}

void NativeStopSnd(const CGlobalNativeCtx *, CSound *snd, float dtfade)
{
    if (snd)
        snd->FadeOut(dtfade);
}

void NativeSetSoundState(const CGlobalNativeCtx *, uint64_t oidgroup, uint64_t oidvalue, int32_t pri)
{
    OverrideSoundStateByName(oidgroup, oidvalue, pri);
}

CSoundStatePusher *NativeSndStPushCreate(const CGlobalNativeCtx *, uint64_t oidgroup, uint64_t oidvalue,
                                         int32_t pri)
{
    return new CSoundStatePusher(oidgroup, oidvalue, pri);
}

void NativeSetSoundStateEnum(const CGlobalNativeCtx *, uint64_t oidgroup, int32_t nvalue, int32_t pri)
{
    OverrideSoundStateFromTable(oidgroup, nvalue, pri);
}

CSoundStatePusher *NativeSndStPushCreateEnum(const CGlobalNativeCtx *, uint64_t oidgroup, int32_t nvalue,
                                             int32_t pri)
{
    auto *ppusher = new CSoundStatePusher;
    ppusher->InitByIndex(oidgroup, nvalue, pri);
    return ppusher;
}

CSoundPauseThunk *NativeSoundPauseCreate(const CGlobalNativeCtx *, int32_t pausek)
{
    return new CSoundPauseThunk(pausek);
}

void NativeSetSoundParameter(const CGlobalNativeCtx *, uint64_t oidparameter, float gvalue)
{
    if (const uint32_t id = SoundIdFromHash(oidparameter))
        SetGlobalRtpc(g_soundemitterEngine.m_gameobj, id, gvalue);
}

void NativeResetSoundParameter(const CGlobalNativeCtx *, uint64_t oidparameter)
{
    if (const uint32_t id = SoundIdFromHash(oidparameter))
        ResetRtpcOnEmitter(&g_soundemitterEngine, id);
}

void NativePostMusicTrigger(const CGlobalNativeCtx *, uint64_t oidtrigger)
{
    if (g_musicowner.m_psoundLoop)
        g_musicowner.m_psoundLoop->PostTrigger(oidtrigger);
}

void NativeStopMusic(const CGlobalNativeCtx *)
{
    g_musicowner.StopMusicLoop();
}

int32_t NativeStartRumble(const CGlobalNativeCtx *, uint64_t oidnamehaptic, float dt, float u)
{
    return g_pjoyGlobal ? g_pjoyGlobal->StartRumble(oidnamehaptic, dt, u, nullptr) : -1;
}

int32_t NativeStartRumblePreset(const CGlobalNativeCtx *, int32_t rumk, float dt, float u)
{
    return g_pjoyGlobal ? g_pjoyGlobal->StartRumblePreset(rumk, dt, u) : -1;
}

// A listener on the object point with the weight and priority; the script holds it.
CListener *NativeListenerNew(const CGlobalNativeCtx *, CXo *xo, const SVec4 &pos, float rviewtofocus,
                             int32_t pri)
{
    return new CListener(xo, pos, rviewtofocus, pri);
}

// CSound "seek" (tseek: float at 0): a negative time takes the request back.
void SoundSeekNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *psound = static_cast<CSound *>(pbasic);
    if (psound->m_pinstance)
        psound->m_pinstance->SetSeekSeconds(NativeBlock::Val<float>(static_cast<const uint8_t *>(pvArgs)));
}

// CSound "SET_PARAMETER" (oidparameter: OID at 0, gvalue: float at 8), cached on the sound's emitter.
void SoundSetParameterNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    if (CSoundEmitter *pemitter = static_cast<CSound *>(pbasic)->m_pemitter)
        pemitter->SetRtpcByHash(NativeBlock::Val<uint64_t>(pb), NativeBlock::Val<float>(pb + 8));
}

// CSound "SET_SWITCH" (group: OID at 0, state: OID at 8), set at once on the sound's emitter.
void SoundSetSwitchNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    if (CSoundEmitter *pemitter = static_cast<CSound *>(pbasic)->m_pemitter)
        pemitter->SetSwitchByHashes(NativeBlock::Val<uint64_t>(pb), NativeBlock::Val<uint64_t>(pb + 8), false);
}
