#include "ne/sound/soundplay.h"

#include "ne/object/lo.h"
#include "ne/sound/rumblesound.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinstance.h"

#include <new>

namespace {

constexpr uint64_t khashNone = ~uint64_t(0);

// A handle on a new instance of the event on the emitter, placed at the position (or null);
// null when a heap is exhausted. The handle takes one handle of the instance and one
// reference of the position.
CSound *PSoundNew(uint64_t hashEvent, CSoundEmitter *pemitter, CSoundEmitterPos *ppos)
{
    CSoundInstance *pinst = CSoundInstance::PNew(pemitter, hashEvent);
    if (!pinst)
        return nullptr;
    auto *psound = new (std::nothrow) CSound;
    if (!psound) {
        pinst->Kill();
        return nullptr;
    }
    psound->m_hashEvent = hashEvent;
    psound->m_pemitter = pemitter;
    psound->m_pinstance = pinst;
    pinst->AddHandle();
    psound->m_ppos = ppos;
    if (ppos)
        ppos->AddRef();
    return psound;
}

} // namespace

// Requests that other parts of the sound layer serve (voice lines, sound-rules emitters) are
// refused until those parts exist, so nothing seems to play that never ends.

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
    CSoundEmitterPos *ppos = nullptr;
    if (CLo *plo = pobj ? PLoFromBasic(pobj) : nullptr) {
        ppos = AcquireObjectEmitter(plo, bone, offset);
    } else if (CSoundEmitter *pemitter = CSoundEmitter::PNew(EMITTERK_Ordinary, nullptr)) {
        ppos = CSoundEmitterPos::PNew(pemitter, nullptr, -1, offset);
    }
    return ppos ? PSoundNew(hashEvent, ppos->m_pemitter, ppos) : nullptr;
}

CSound *PlaySoundOnEmitterId(uint64_t, uint64_t)
{
    return nullptr;
}

CSound *PlayVoiceLineOnObject(uint64_t, uint64_t, CBasic *)
{
    return nullptr;
}

CSound *PlayVoiceLineOnEmitterId(uint64_t, uint64_t, uint64_t)
{
    return nullptr;
}
