#pragma once

#include "ne/core/ary.h"

#include <cstdint>

// A wait for install chunks: state 1 or 2 while installing, 0 when done.
struct SInstallWait
{
    int32_t state = 0;
    int64_t ticksStart = 0; // performance counter
    float progress = 1.0f;  // 0..1
    CAry<int32_t> arychunk{MEMK_Ary};
};

// The streaming install as the game waits for it: chunks of content that arrive while playing.
// An installation that does not stream has every chunk; m_cChunkMissing counts the bytes still
// due otherwise. Main thread.
class CInstallManager
{
public:
    void BeginWait(SInstallWait *pwait, const int32_t *achunk, int cchunk, float progress);
    // 1 or 2 while installing, else done; progress and the remaining count.
    int32_t QueryWait(SInstallWait *pwait, float *pprogress, int64_t *pcRemaining);
    void ResetWait(SInstallWait *pwait, float progress);
    void RefreshTaskItems() { ++m_cRefresh; }

    int64_t m_cRemaining = 0; // units still to install for the chunks waited for
    int32_t m_cRefresh = 0;
    SInstallWait m_waitWarp;
};

extern CInstallManager g_installmgr;
