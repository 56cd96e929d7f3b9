#include "ne/sound/musicowner.h"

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
