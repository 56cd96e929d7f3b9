#include "ne/scene/shadowmapmgr.h"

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
