#include "ne/anim/lipsync.h"

#include "ne/object/lo.h"
#include "ne/sound/rumblesound.h"

namespace Lipsync {

CLineManager g_linemanager;

namespace {

constexpr float kdtFadeLine = 0.1f;

void HoldWeak(CLo **pplo)
{
    if (*pplo)
        (*pplo)->referrers.Add(pplo);
}

void DropWeak(CLo **pplo)
{
    if (*pplo)
        (*pplo)->referrers.Remove(pplo);
    *pplo = nullptr;
}

} // namespace

void CLineManager::Append(SList *plist, SVoiceLine *pline)
{
    HoldWeak(&pline->m_ploSpeaker);
    HoldWeak(&pline->m_ploLipAnim);
    plist->Append(pline);
}

void CLineManager::RemoveLine(SList *plist, SVoiceLine *pline)
{
    plist->Unlink(pline);
    if (FIsSoundActive(pline->m_psound))
        pline->m_psound->FadeOut(kdtFadeLine);
    if (CLo *ploLipAnim = pline->m_ploLipAnim) {
        DropWeak(&pline->m_ploLipAnim);
        CLo::Destroy(ploLipAnim);
    }
    ReleaseSound(pline->m_psound);
    DropWeak(&pline->m_ploSpeaker);
    delete pline;
}

void CLineManager::RemoveLinesOfSpeaker(const CLo *ploSpeaker)
{
    m_listPlaying.Walk([this, ploSpeaker](SVoiceLine *pline) {
        if (pline->m_ploSpeaker == ploSpeaker)
            RemoveLine(&m_listPlaying, pline);
    });
}

void CLineManager::RemoveLinesByHash(uint64_t hash)
{
    m_listPlaying.Walk([this, hash](SVoiceLine *pline) {
        if (!pline->m_ploSpeaker && pline->m_hashLine == hash)
            RemoveLine(&m_listPlaying, pline);
    });
}

void CLineManager::Clear()
{
    while (m_listWaiting.pHead)
        RemoveLine(&m_listWaiting, m_listWaiting.pHead);
    while (m_listPlaying.pHead)
        RemoveLine(&m_listPlaying, m_listPlaying.pHead);
}

} // namespace Lipsync
