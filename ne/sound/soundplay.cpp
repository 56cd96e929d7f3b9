#include "ne/sound/soundplay.h"

#include "ne/character/step.h"
#include "ne/object/so.h"
#include "ne/reflect/classrec.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundrules.h"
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
        return ppos ? PSoundOn(pinstMulti, ppos) : nullptr;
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

CSound *PlayVoiceLineOnObject(uint64_t, uint64_t, CBasic *, uint64_t, float)
{
    return nullptr;
}

CSound *PlayVoiceLineOnEmitterId(uint64_t, uint64_t, uint64_t, uint64_t, float)
{
    return nullptr;
}
