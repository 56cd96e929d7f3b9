#include "ne/cine/polycutplayer.h"

#include "ne/core/heap.h"
#include "ne/environ/renderparams.h"
#include "ne/file/packformat.h"

CPolycutPlayer g_polycutplayer;
CPolycut *g_pPolycutPlaying = nullptr;
CRenderParamBlock g_polycutParamBlocks[2];

void CPolycutPlayer::Init()
{
    // Stream rings and slots come with polycut streaming; nothing can be created before then.
}

void CPolycutPlayer::TickTimeline()
{
    // No polycut can be current yet.
}

void CPolycutPlayer::TickFrame()
{
    // No polycut is loaded yet, so no slot streams and nothing ticks.
}

void CPolycutPlayer::TickStages()
{
    // The play queue stays empty until polycuts can be loaded.
}

void CPolycutPlayer::TickPresentation()
{
    // No polycut can be current yet.
}

int CPolycutPlayer::AllocPackSection(CPack *, SPackSection *psection)
{
    // Until polycut streaming keeps its own rings, the sections come from the default heap.
    constexpr uint64_t kcbAlign = 16;
    const uint64_t cb = SectionAllocSize(psection);
    if (cb > UINT32_MAX)
        return 0;
    void *pv = PvAllocAligned(cb ? cb : 1, kcbAlign);
    if (!pv)
        return 0;
    psection->cbAllocated = uint32_t(cb);
    psection->address = reinterpret_cast<uint64_t>(pv);
    return 1;
}

void CPolycutPlayer::ReleasePackSection(CPack *, uint64_t address)
{
    MemFree(reinterpret_cast<void *>(address));
}

bool CPolycutPlayer::FLookAhead(const CPolycut *ppolycut, float dtAhead, float aflPos[3], float *pfov) const
{
    if (!ppolycut || ppolycut->m_tCutNext < 0.0f)
        return false;
    const float dt = ppolycut->m_tCutNext - ppolycut->m_tElapsed;
    if (dt < 0.0f || dt > dtAhead)
        return false;
    for (int k = 0; k < 3; ++k)
        aflPos[k] = ppolycut->m_aflPosCutNext[k];
    *pfov = ppolycut->m_fovCutNext;
    return true;
}
