#include "ne/scene/shadowmapmgr.h"

#include <cstddef>

CShadowMapManager g_ashadowmapmgr[kcShadowMapManager];

void CShadowMapManager::PrepareMainViews(const CView *pviewMain)
{
    m_pviewMain = pviewMain;
}

void CShadowMapManager::QueueShadowJobs(CRenderView *prview)
{
    m_aprviewQueued.push_back(prview);
}

void CShadowMapManager::FlushFrameList()
{
    m_cFlushed = int32_t(m_aprviewQueued.size());
}

void CShadowMapManager::FinishFrame()
{
    ++m_cFrameFinished;
}

void CShadowMapManager::ResetFrame()
{
    m_aprviewQueued.clear();
    m_pviewMain = nullptr;
    m_cFlushed = 0;
}

void CShadowMapManager::ResizeSlices(int c)
{
    const int cOld = int(m_aslice.size());
    m_aslice.resize(size_t(c < 0 ? 0 : c));
    for (int i = cOld; i < int(m_aslice.size()); ++i)
        m_aslice[size_t(i)].m_index = i;
}

void CShadowMapManager::ReleaseSlices()
{
    std::vector<SShadowSlice>().swap(m_aslice);
}
