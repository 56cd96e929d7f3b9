#include "ne/render/viewfanout.h"

SExtraViewSet *g_pextraviewset = nullptr;

void SViewFanout::Reset()
{
    m_aprviewHanded.clear();
    m_prviewPreStep = nullptr;
    m_kindMainJob = kViewJobNone;
    for (CJobDependency &dep : m_adep)
        dep.Reset();
    ++m_cReset;
}

void SViewFanout::MainViewPreStep(CRenderView *prviewMain)
{
    m_prviewPreStep = prviewMain;
}

void SViewFanout::Hand(CRenderView *prview)
{
    m_aprviewHanded.push_back(prview);
}

void SViewFanout::DispatchViewJob(CRenderView *prviewMain)
{
    m_kindMainJob = prviewMain ? kViewJobMain : kViewJobNone;
}

void SViewFanout::Finish()
{
    ++m_cFinish;
}
