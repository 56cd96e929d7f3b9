#include "ne/camera/cm.h"
#include "ne/camera/view.h"

#include <algorithm>

void CView::AddCameraMode(CCm *pcm)
{
    // Highest priority first. A mode of the same priority as listed ones goes in front of the
    // first of them met by a binary search, so a newly attached mode wins over an equal one.
    const int32_t priority = static_cast<int32_t>(pcm->m_priority);
    auto cmp = [](const CCm *pcmA, int32_t p) { return static_cast<int32_t>(pcmA->m_priority) - p; };
    size_t iInsert = m_apcm.size();
    if (!m_apcm.empty() && cmp(m_apcm.back(), priority) <= 0) {
        size_t lo = 0, hi = m_apcm.size();
        iInsert = hi;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            const int32_t d = cmp(m_apcm[mid], priority);
            if (d == 0) {
                iInsert = mid;
                break;
            }
            if (d > 0)
                lo = mid + 1;
            else
                hi = mid;
            iInsert = lo;
        }
    }
    m_apcm.insert(m_apcm.begin() + static_cast<std::ptrdiff_t>(iInsert), pcm);
    RefreshActiveCameraMode();
}

void CView::RemoveCameraMode(CCm *pcm)
{
    auto it = std::find(m_apcm.begin(), m_apcm.end(), pcm);
    if (it != m_apcm.end())
        m_apcm.erase(it);
    RefreshActiveCameraMode();
}

void CView::RefreshActiveCameraMode()
{
    CCm *pcmNew = m_apcm.empty() ? nullptr : m_apcm.front();
    if (pcmNew == m_pcmActive)
        return;
    if (m_pcmActive)
        m_pcmActive->Deactivate(pcmNew);
    m_pcmActive = pcmNew;
    if (pcmNew)
        pcmNew->Activate();
}

void CView::ReactivateCameraMode()
{
    if (!m_pcmActive)
        return;
    m_pcmActive->Deactivate(m_pcmActive);
    m_pcmActive->Activate();
}
