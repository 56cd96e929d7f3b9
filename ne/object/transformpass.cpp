#include "ne/object/transformpass.h"

#include "ne/object/so.h"

SSoList g_transformPassList;

namespace {

// The open spawn scope and its value.
bool g_fPassScope = false;
uint32_t g_seedPassScope = 0;

// The walk's next object: an unlink of that object moves it on, so a walk
// survives members leaving under it.
CSo *g_psoPassNext = nullptr;

} // namespace

void AppendToTransformPass(CSo *pso)
{
    if (pso->FInTransformPass())
        return;
    pso->m_transformLink.m_psoPrev = g_transformPassList.m_psoLast;
    pso->m_transformLink.m_psoNext = nullptr;
    if (g_transformPassList.m_psoLast)
        g_transformPassList.m_psoLast->m_transformLink.m_psoNext = pso;
    else
        g_transformPassList.m_psoFirst = pso;
    g_transformPassList.m_psoLast = pso;
}

void UnlinkFromTransformPass(CSo *pso)
{
    if (!pso->FInTransformPass())
        return;
    SSoLink &link = pso->m_transformLink;
    if (g_psoPassNext == pso)
        g_psoPassNext = link.m_psoNext;
    if (link.m_psoPrev)
        link.m_psoPrev->m_transformLink.m_psoNext = link.m_psoNext;
    else
        g_transformPassList.m_psoFirst = link.m_psoNext;
    if (link.m_psoNext)
        link.m_psoNext->m_transformLink.m_psoPrev = link.m_psoPrev;
    else
        g_transformPassList.m_psoLast = link.m_psoPrev;
    link = SSoLink{};
}

bool CSo::FInTransformPass() const
{
    return g_transformPassList.m_psoFirst == this || m_transformLink.m_psoPrev != nullptr;
}

void SaveObjectPrevTransforms()
{
    for (CSo *pso = g_transformPassList.m_psoFirst; pso; pso = g_psoPassNext) {
        g_psoPassNext = pso->m_transformLink.m_psoNext;
        pso->m_xformPrev = pso->m_xformRoot;
        pso->m_posBasePrev = pso->m_posBase;
        pso->m_posOffsetPrev = pso->m_posOffset;
        // Unmoved since the last pass: the previous transform has caught up.
        if (!(pso->m_bXformFlags & CSo::kfXformMoved))
            UnlinkFromTransformPass(pso);
        pso->m_bXformFlags &= uint8_t(~(CSo::kfXformMoved | CSo::kfXformMovedPrev));
    }
    g_psoPassNext = nullptr;
}

void BeginTransformPass(uint32_t seed)
{
    g_fPassScope = true;
    g_seedPassScope = seed;
}

void ClearTransformPassList()
{
    g_fPassScope = false;
    g_seedPassScope = 0;
}

bool FInTransformPassScope(uint32_t *pseed)
{
    if (g_fPassScope && pseed)
        *pseed = g_seedPassScope;
    return g_fPassScope;
}
