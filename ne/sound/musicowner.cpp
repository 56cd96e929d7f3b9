#include "ne/sound/musicowner.h"

#include "ne/character/hero.h"
#include "ne/object/lo.h"
#include "ne/script/signalargs.h"
#include "ne/sound/rumblesound.h"

extern const uint32_t g_cbCMusicOwner = sizeof(CMusicOwner);

CMusicOwner g_musicowner;

CMusicOwner::~CMusicOwner()
{
    ReleaseSound(m_psoundLoop);
}

void CMusicOwner::StopMusicLoop()
{
    if (m_psoundLoop) {
        m_psoundLoop->FadeOut(0.0f);
        ReleaseSound(m_psoundLoop);
        m_psoundLoop = nullptr;
    }
    m_fLoopFailed = 0;
}

void CMusicOwner::Start()
{
    Subscribe(kSignalHeroMissionFailed);
}

void CMusicOwner::OnSignal(int32_t signalNumber, CSignalArgs *pargs)
{
    // Only the local hero's failure changes the music.
    if (signalNumber == kSignalHeroMissionFailed && g_pHero &&
        pargs->ArgObject(0) == static_cast<CBasic *>(g_pHero))
        m_fFailed = 1;
}
