#include "ne/sound/rumblesound.h"

#include "extern/standin/soundengine/soundengine.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinfo.h"
#include "ne/sound/soundinstance.h"

#include <new>

namespace {

float s_rHapticsMaster = 1.0f;

} // namespace

CSound *PlaySoundOnObject(uint64_t hashEvent, CBasic *)
{
    CSound *psound = new (std::nothrow) CSound;
    if (psound)
        psound->m_hashEvent = hashEvent;
    return psound;
}

CSound::~CSound()
{
    if (m_pinstance)
        m_pinstance->ReleaseHandle();
    if (m_ppos)
        m_ppos->Release();
}

void CSound::DropPosition()
{
    if (m_ppos) {
        m_ppos->Release();
        m_ppos = nullptr;
    }
}

void CSound::Stop()
{
    m_fActive = false;
    DropPosition();
    if (m_pinstance)
        m_pinstance->Stop();
}

void CSound::FadeOut(float dt)
{
    m_dtFadeOut = dt > 0.0f ? dt : 0.0f;
    if (!m_pinstance) {
        if (!(dt > 0.0f))
            Stop();
        return;
    }
    DropPosition();
    m_pinstance->FadeOut(dt);
}

int32_t CSound::PostTrigger(uint64_t hashTrigger)
{
    const uint32_t idTrigger = SoundIdFromHash(hashTrigger);
    if (idTrigger == 0 || !m_pemitter) // no sound-info table gives 0 as well
        return 0;
    return sndeng::PostTrigger(idTrigger, m_pemitter->m_gameobj);
}

bool FIsSoundActive(const CSound *psound)
{
    return psound && psound->m_fActive && (!psound->m_pinstance || psound->m_pinstance->FActive());
}

void ReleaseSound(CSound *psound)
{
    if (psound && --psound->refcount == 0)
        delete psound;
}

void SetGlobalRtpc(uint64_t hashParam, float value, CSound *psound)
{
    if (psound && hashParam == khashRtpcRumbleStrength)
        psound->m_rStrength = value;
}

bool FindSoundBankEntry(uint64_t, float *)
{
    // No sound bank with rumble events is loaded yet.
    return false;
}

void SetHapticsEmitterRtpc(uint64_t hashParam, float value)
{
    if (hashParam == khashRtpcHapticsMaster)
        s_rHapticsMaster = value;
}

float HapticsMasterLevel()
{
    return s_rHapticsMaster;
}
