#include "ne/sound/soundplay.h"

#include "ne/character/step.h"
#include "ne/object/so.h"
#include "ne/reflect/classrec.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundrules.h"
#include "ne/sound/voicelinedb.h"
#include "ne/world/proxysite.h"

#include <new>

namespace {

constexpr uint64_t khashNone = ~uint64_t(0);
// The bone a character is heard from when no bone is asked for.
constexpr uint64_t khashBoneVoice = 0xf4965128fa;

// A handle on the instance, placed at the position (or null); null when a heap is exhausted.
// The handle takes one handle of the instance and one reference of the position.
CSound *PSoundOn(CSoundInstance *pinst, CSoundEmitterPos *ppos)
{
    auto *psound = new (std::nothrow) CSound;
    if (!psound)
        return nullptr;
    psound->m_hashEvent = pinst->m_hashEvent;
    psound->m_pemitter = pinst->m_pemitter;
    psound->m_pinstance = pinst;
    pinst->AddHandle();
    psound->m_ppos = ppos;
    if (ppos)
        ppos->AddRef();
    return psound;
}

// A handle on a new instance of the event on the emitter.
CSound *PSoundNew(uint64_t hashEvent, CSoundEmitter *pemitter, CSoundEmitterPos *ppos)
{
    CSoundInstance *pinst = CSoundInstance::PNew(pemitter, hashEvent);
    if (!pinst)
        return nullptr;
    CSound *psound = PSoundOn(pinst, ppos);
    if (!psound)
        pinst->Kill();
    return psound;
}

// The character a sound on the object is heard from, or null: the object itself, or the object a
// proxy site stands for.
const CSo *PCharacterOf(CLo *plo)
{
    CLo *ploTarget = PResolveProxySite(plo);
    return ploTarget && FClassIdIsA(ploTarget->ClassId(), kcidStep) ? static_cast<const CSo *>(ploTarget)
                                                                     : nullptr;
}

// A one-shot lets go of its handle at once; a looping event would then never end, so it is
// killed before it plays.
void DropOneShot(CSound *psound)
{
    if (!psound)
        return;
    if (psound->m_pinstance->m_fLooping)
        psound->m_pinstance->Kill();
    ReleaseSound(psound);
}

} // namespace

CSound *PlaySoundNoEmitter(uint64_t hashEvent)
{
    if (hashEvent == khashNone)
        return nullptr;
    CSoundEmitter *pemitter = CSoundEmitter::PNew(EMITTERK_Ordinary, nullptr);
    return pemitter ? PSoundNew(hashEvent, pemitter, nullptr) : nullptr;
}

CSound *PlaySoundOnObjectBone(uint64_t hashEvent, CBasic *pobj, int32_t bone, const SVec4 &offset)
{
    if (hashEvent == khashNone)
        return nullptr;
    CLo *plo = pobj ? PLoFromBasic(pobj) : nullptr;
    if (CSoundInstance *pinstMulti = MultiPointInstance(hashEvent)) {
        CSoundEmitterPos *ppos = CSoundEmitterPos::PNew(pinstMulti->m_pemitter, plo, bone, offset);
        CSound *psound = ppos ? PSoundOn(pinstMulti, ppos) : nullptr;
        if (!psound && pinstMulti->m_cHandle == 0)
            pinstMulti->Kill(); // nothing would ever let go of it
        return psound;
    }
    CSoundEmitterPos *ppos = nullptr;
    if (plo) {
        if (bone == -1) {
            if (const CSo *pchar = PCharacterOf(plo))
                bone = pchar->GetModelBoneIndex(khashBoneVoice);
        }
        ppos = AcquireObjectEmitter(plo, bone, offset);
    } else if (CSoundEmitter *pemitter = CSoundEmitter::PNew(EMITTERK_Ordinary, nullptr)) {
        ppos = CSoundEmitterPos::PNew(pemitter, nullptr, -1, offset);
    }
    return ppos ? PSoundNew(hashEvent, ppos->m_pemitter, ppos) : nullptr;
}

CSound *PlaySoundOnEmitterId(uint64_t hashEvent, uint64_t oidEmitter)
{
    if (hashEvent == khashNone)
        return nullptr;
    CSoundEmitter *pemitter = EmitterFromRulesId(oidEmitter);
    return pemitter ? PSoundNew(hashEvent, pemitter, nullptr) : nullptr;
}

void PlaySoundOneShot(uint64_t hashEvent)
{
    DropOneShot(PlaySoundNoEmitter(hashEvent));
}

void PlaySoundOneShotAtPos(uint64_t hashEvent, const SVec4 &pos)
{
    DropOneShot(PlaySoundOnObjectBone(hashEvent, nullptr, -1, pos));
}

void PlaySoundOneShotOnObject(uint64_t hashEvent, CBasic *pobj)
{
    DropOneShot(PlaySoundOnObjectBone(hashEvent, pobj, -1, SVec4{0, 0, 0, 0}));
}

namespace {

// The voice events that play a line's first event; any other line plays its second one.
constexpr uint64_t s_ahashVoiceEvent[] = {
    0x0a945419bb535115, 0x1989643dd268e3a3, 0x31e600630d89a435, 0x48ee3d4bfb8983ee, 0x4d96833897bd8445,
    0x68883e9e37d70b08, 0x76017e9459896820, 0x7795a2800d131bbe, 0x8d9f0c6bfc79a237, 0x97a2b9d5d8bf2b56,
    0x9a7f9df50582de2f, 0xbdb44ad80280cb69, 0xbf6d0bfed2905fef, 0xe0ca8a96a88d2167, 0xe946d636b2a408e1,
};

// The line of the key chosen for the voice; false when none is (its file name may still be
// empty: nothing is said then).
bool FSelectLine(SVoiceLineResult *presult, uint64_t key, uint64_t hashEvent, uint64_t voice, const CLo *pspeaker)
{
    if (key == khashNone || !FHasVoiceLineKey(key))
        return false;
    SelectVoiceLine(presult, key, voice, hashEvent, pspeaker);
    return presult->m_idLine != -1 && !presult->m_strFile.FEmpty();
}

uint64_t HashVoiceEvent(const SVoiceLineResult &result)
{
    for (uint64_t hash : s_ahashVoiceEvent) {
        if (hash == result.m_eventFirst)
            return result.m_eventFirst;
    }
    return result.m_eventSecond;
}

// The line's media, length and delay on a new play.
void ApplyLine(CSound *psound, const SVoiceLineResult &result, float secDelay)
{
    CSoundInstance *pinst = psound->m_pinstance;
    if (!pinst->FActive())
        return;
    pinst->m_idLine = int32_t(result.m_idLine);
    pinst->SetFileName(result.m_strFile);
    if (result.m_secDuration > 0.0f)
        pinst->m_secMaxDuration = result.m_secDuration;
    pinst->SetStartDelay(secDelay);
}

} // namespace

CSound *PlayVoiceLineOnObject(uint64_t tbid, uint64_t hashEvent, CBasic *pobjSpeaker, uint64_t voice, float secDelay)
{
    CLo *ploSpeaker = pobjSpeaker ? PLoFromBasic(pobjSpeaker) : nullptr;
    SVoiceLineResult result;
    if (!FSelectLine(&result, tbid, hashEvent, voice, ploSpeaker))
        return nullptr;
    CSound *psound = PlaySoundOnObjectBone(HashVoiceEvent(result), ploSpeaker, -1, SVec4{0, 0, 0, 0});
    if (psound)
        ApplyLine(psound, result, secDelay);
    return psound;
}

CSound *PlayVoiceLineOnEmitterId(uint64_t tbid, uint64_t hashEvent, uint64_t oidEmitter, uint64_t voice,
                                 float secDelay)
{
    SVoiceLineResult result;
    if (!FSelectLine(&result, tbid, hashEvent, voice, nullptr))
        return nullptr;
    CSound *psound = PlaySoundOnEmitterId(HashVoiceEvent(result), oidEmitter);
    if (psound)
        ApplyLine(psound, result, secDelay);
    return psound;
}
