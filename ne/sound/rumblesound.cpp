#include "ne/sound/rumblesound.h"

#include "extern/standin/soundengine/soundengine.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinfo.h"
#include "ne/sound/soundinstance.h"

namespace {

float s_rHapticsMaster = 1.0f;

} // namespace

CSound::~CSound()
{
    if (m_pinstance)
        m_pinstance->ReleaseHandle();
    if (m_ppos)
        m_ppos->Release();
}

void CSound::DropPosition()
{
    CSoundEmitterPos *ppos = m_ppos;
    if (!ppos)
        return;
    m_ppos = nullptr;
    ppos->Release();
    if (ppos->m_cRef == 0)
        ppos->Free(); // its emitter resends its positions
}

bool CSound::FSharedPlayGoesOn() const
{
    const CSoundEmitter *pemitter = m_pinstance ? m_pinstance->m_pemitter : nullptr;
    return pemitter && pemitter->m_emitterk == EMITTERK_MultiPoint && pemitter->m_pposHead;
}

void CSound::Stop()
{
    DropPosition();
    if (FSharedPlayGoesOn())
        return;
    m_fActive = false;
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
    if (!FSharedPlayGoesOn())
        m_pinstance->FadeOut(dt);
}

void CSound::SetPosition(const SVec4 &pos)
{
    if (m_ppos) {
        m_ppos->SetOffset(pos);
        return;
    }
    if (!m_pinstance)
        return;
    m_ppos = CSoundEmitterPos::PNew(m_pinstance->m_pemitter, nullptr, -1, pos);
    if (m_ppos)
        m_ppos->AddRef();
}

SVec4 CSound::GetPosition() const
{
    return m_ppos ? m_ppos->PosWorld() : SVec4{0, 0, 0, 0};
}

void CSound::SetDirection(const SVec4 &dir)
{
    SetSoundSourceDirection(m_ppos, dir);
}

bool CSound::FIsPlaying() const
{
    return FIsSoundActive(this);
}

bool CSound::FTracksPlayPosition() const
{
    return m_pinstance ? m_pinstance->m_fTrackPosition != 0 : m_fTrackPlayPosition;
}

void CSound::SetTrackPlayPosition(bool fTrack)
{
    if (fTrack)
        EnablePlayPosition();
}

float CSound::GetPlaySeconds() const
{
    return m_pinstance ? m_pinstance->GetPlaySeconds() : m_secPlay;
}

void CSound::EnablePlayPosition()
{
    m_fTrackPlayPosition = true;
    if (m_pinstance)
        m_pinstance->EnablePlayPosition();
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
