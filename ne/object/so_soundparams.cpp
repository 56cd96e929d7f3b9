// The solid object's sound-event parameters.

#include "ne/core/hashmap.h"
#include "ne/object/so.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinfo.h"

namespace {

constexpr uint64_t khashNil = ~0ull;

// The emitter of the object at the named bone, found or made.
CSoundEmitter *PEmitterAtBone(CLo *plo, uint64_t hashBone)
{
    int32_t iBone = -1;
    if (hashBone != khashNil && FIsSo(plo))
        iBone = static_cast<CSo *>(plo)->GetBoneIndex(hashBone);
    CSoundEmitterPos *ppos = AcquireObjectEmitter(plo, iBone, g_vecZero);
    return ppos ? ppos->m_pemitter : nullptr;
}

} // namespace

void CSo::SetSoundParam(uint64_t key, uint64_t value)
{
    const uint32_t hash = FoldKey64(key);
    if (!m_pSoundParams)
        m_pSoundParams = new CHashMap;
    if (uint64_t *pvalue = m_pSoundParams->PFind(hash, key))
        *pvalue = value;
    else
        m_pSoundParams->Insert(hash, key, value);
}

uint64_t CSo::GetSoundParam(uint64_t key) const
{
    const uint64_t *pvalue = m_pSoundParams ? m_pSoundParams->PFind(FoldKey64(key), key) : nullptr;
    return pvalue ? *pvalue : ~0ull;
}

void CSo::SetBoneSoundParam(CLo *plo, uint64_t hashParam, float value, uint64_t hashBone)
{
    const uint32_t id = SoundIdFromHash(hashParam);
    if (!id)
        return;
    if (CSoundEmitter *pemitter = PEmitterAtBone(plo, hashBone))
        pemitter->SetRtpc(id, value);
}

void CSo::ResetBoneSoundParam(CLo *plo, uint64_t hashParam, uint64_t hashBone)
{
    const uint32_t id = SoundIdFromHash(hashParam);
    if (!id)
        return;
    if (CSoundEmitter *pemitter = PEmitterAtBone(plo, hashBone))
        ResetRtpcOnEmitter(pemitter, id);
}

void CSo::SetBoneSoundSwitch(CLo *plo, uint64_t hashGroup, uint64_t hashState, uint64_t hashBone)
{
    const uint32_t idGroup = AkIdOrSoundIdFromHash(hashGroup);
    const uint32_t idState = AkIdOrSoundIdFromHash(hashState);
    if (!idGroup || !idState)
        return;
    if (CSoundEmitter *pemitter = PEmitterAtBone(plo, hashBone))
        pemitter->SetSwitch(idGroup, idState, true);
}

void CSo::SetBoneSoundSwitchFromEnum(CLo *plo, uint64_t hashEnumType, int32_t value, uint64_t hashBone)
{
    const uint32_t idGroup = AkIdOrSoundIdFromHash(hashEnumType);
    if (!idGroup)
        return;
    if (CSoundEmitter *pemitter = PEmitterAtBone(plo, hashBone))
        pemitter->SetSwitchFromEnum(idGroup, value, true);
}
