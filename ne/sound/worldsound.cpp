#include "ne/sound/worldsound.h"

#include "extern/standin/soundengine/soundengine.h"
#include "ne/core/identity.h"
#include "ne/sound/musicowner.h"
#include "ne/sound/soundemitter.h"
#include "ne/sound/soundinfo.h"
#include "ne/sound/soundinstance.h"

namespace {

constexpr uint32_t kidEventPackageChange = 418453197;
constexpr uint32_t kidEventWorldChange = 125043077;
constexpr int32_t kstateLoadDone = 3;

} // namespace

SWorldSound g_worldsound;

void PauseAmbientEmitters()
{
    ++g_worldsound.cAmbientPause;
}

void ResumeAmbientEmitters()
{
    if (g_worldsound.cAmbientPause > 0)
        --g_worldsound.cAmbientPause;
}

void SoundUnloadCounterRaise()
{
    ++g_worldsound.cUnload;
}

void SoundUnloadCounterLower()
{
    if (g_worldsound.cUnload > 0)
        --g_worldsound.cUnload;
}

void SoundUnloadStep()
{
    ++g_worldsound.cUnloadStep;
}

void StopWorldSounds()
{
    ++g_worldsound.cWorldSoundStop;
}

void PostGlobalSoundEvent(uint32_t idEvent)
{
    g_worldsound.idEventLast = idEvent;
    ++g_worldsound.cEvent;
    if (g_psoundinfo)
        sndeng::PostEvent(idEvent, kgameobjEngine, 0, nullptr, nullptr);
}

void PostPackageChangeSound()
{
    PostGlobalSoundEvent(kidEventPackageChange);
    for (CSoundEmitter *pemitter = CSoundEmitter::PFirst(); pemitter; pemitter = pemitter->m_pemitterNext) {
        for (CSoundInstance *pinst = pemitter->m_pinstHead; pinst; pinst = pinst->m_pinstNext)
            pinst->Finalise();
    }
}

void PostWorldChangeSound()
{
    g_musicowner.m_fWarpSound = 1;
    PostGlobalSoundEvent(kidEventWorldChange);
}

void LoadModeSoundPackages(int mode)
{
    g_worldsound.modePackages = mode;
}

void ReloadLocalizedSoundArchive(bool fForce)
{
    const int language = g_gametextlanguage.m_languageVoice;
    if (!fForce && language == g_worldsound.languageArchive)
        return;
    g_worldsound.languageArchive = language;
    ++g_worldsound.cArchiveMount;
}

void SoundPackageLoadStep(int)
{
    // A finished load starts over: a world load reloads the packages its sound mode asked for.
    if (g_worldsound.stateLoad == 0 || g_worldsound.stateLoad == kstateLoadDone)
        g_worldsound.stateLoad = 1;
}

void SoundManagerFrameStep()
{
    if (g_worldsound.stateLoad > 0 && g_worldsound.stateLoad < kstateLoadDone)
        ++g_worldsound.stateLoad;
}
