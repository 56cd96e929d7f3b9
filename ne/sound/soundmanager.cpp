#include "ne/sound/soundmanager.h"

#include "extern/standin/soundengine/soundengine.h"
#include "ne/script/statelistener.h"
#include "ne/sound/musicowner.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundemitterpos.h"
#include "ne/sound/soundinstance.h"
#include "ne/sound/soundplay.h"
#include "ne/world/gamemode.h"

CSoundManager g_soundmanager;

namespace {

constexpr int32_t kcVoiceLimit = 200;
constexpr int32_t kcVoiceLimitCoop = 88;

} // namespace

void CSoundManager::Init()
{
    static constexpr struct
    {
        uint64_t gameobj;
        const char *pszName;
    } s_agameobjFixed[] = {
        {kgameobjListener, "Listener"}, {kgameobjPadListener, "Pad Listener"},
        {kgameobjHaptics, "Haptics"},   {kgameobjAuxQuadDelay, "aux_quad_delay"},
        {kgameobjEngine, "Engine"},
    };
    for (const auto &fixed : s_agameobjFixed)
        sndeng::RegisterGameObj(fixed.gameobj, fixed.pszName);
    // The stream manager comes with the sound layer's own build.
    g_musicowner.Start();
}

void CSoundManager::Update()
{
    CSoundInstance::TakeEndReports();
    UpdateListener();
    SendListenerTransform();
    // A one-shot played here may queue another for the next frame.
    std::vector<SQueuedOneShot> aryoneshot;
    aryoneshot.swap(m_aryoneshot);
    for (const SQueuedOneShot &oneshot : aryoneshot)
        PlaySoundOneShotAtPos(oneshot.m_hashEvent, *oneshot.m_ppos);
    CSoundEmitter::FlushAll();
    // Fewer voices in the co-op mode.
    const int32_t cVoiceLimit = FIsSagewindMode() ? kcVoiceLimitCoop : kcVoiceLimit;
    if (cVoiceLimit != m_cVoiceLimit) {
        m_cVoiceLimit = cVoiceLimit;
        sndeng::SetMaxNumVoicesLimit(uint16_t(cVoiceLimit));
    }
}

void CSoundManager::QueueOneShot(CBasic *, const char *, uint64_t hashEvent, const SVec4 *ppos)
{
    if (ppos)
        m_aryoneshot.push_back({hashEvent, ppos});
}

void CSoundManager::UpdateEmitters()
{
    CSoundEmitter::UpdateAll();
}

CStateListener g_listenerSound;

void CSoundManager::ForgetQueuedProbe(const CSoundEmitterPos *ppos)
{
    if (ppos->m_iProbeQueue >= 0 && ppos->m_iProbeQueue < m_cProbe && m_apposProbe[ppos->m_iProbeQueue] == ppos)
        m_apposProbe[ppos->m_iProbeQueue] = nullptr;
}

void CSoundManager::ForgetOcclusionStart(const CSoundEmitter *pemitter)
{
    if (m_pemitterOcclusionNext == pemitter)
        m_pemitterOcclusionNext = nullptr;
}
