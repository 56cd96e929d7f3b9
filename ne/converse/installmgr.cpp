#include "ne/converse/installmgr.h"

#include "ne/core/frameclock.h"

CInstallManager g_installmgr;

void CInstallManager::BeginWait(SInstallWait *pwait, const int32_t *achunk, int cchunk, float progress)
{
    pwait->state = 1;
    pwait->ticksStart = CFrameClock::s_links.pfnCounter();
    pwait->progress = progress;
    pwait->arychunk.m_c = 0;
    for (int i = 0; i < cchunk; ++i)
        pwait->arychunk.Append(achunk[i]);
}

int32_t CInstallManager::QueryWait(SInstallWait *pwait, float *pprogress, int64_t *pcRemaining)
{
    if (pwait->state == 1 && m_cRemaining <= 0) {
        pwait->state = 0;
        pwait->progress = 1.0f;
    }
    *pprogress = pwait->progress;
    *pcRemaining = pwait->state ? m_cRemaining : 0;
    return pwait->state;
}

void CInstallManager::ResetWait(SInstallWait *pwait, float progress)
{
    pwait->state = 0;
    pwait->progress = progress;
    pwait->arychunk.m_c = 0;
}
