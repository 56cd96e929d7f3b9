#include "ne/object/transformpass.h"

#include "ne/object/so.h"

SSoList g_transformPassList;

namespace {

// The walk's next object: an unlink of that object moves it on, so a walk
// survives members leaving under it.
CSo *g_psoPassNext = nullptr;

void AppendToPass(CSo *pso)
{
    pso->m_transformLink.m_psoPrev = g_transformPassList.m_psoLast;
    pso->m_transformLink.m_psoNext = nullptr;
    if (g_transformPassList.m_psoLast)
        g_transformPassList.m_psoLast->m_transformLink.m_psoNext = pso;
    else
        g_transformPassList.m_psoFirst = pso;
    g_transformPassList.m_psoLast = pso;
}

void UnlinkFromPass(CSo *pso)
{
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

} // namespace

bool CSo::FInTransformPass() const
{
    return g_transformPassList.m_psoFirst == this || m_transformLink.m_psoPrev != nullptr;
}

void CSo::CacheWorldMatrix()
{
    CXoSolve::CacheWorldMatrix();
    RebuildPalette();
    m_bXformFlags |= kfXformMoved;
    if (!FInTransformPass())
        AppendToPass(this);
}

void CSo::MarkSolvedThisFrame()
{
    CXoSolve::MarkSolvedThisFrame();
    m_bXformFlags &= uint8_t(~(kfXformMoved | kfXformMovedPrev));
    m_xformPrev = m_xformRoot;
}

void CSo::OnRemove()
{
    m_bXformFlags &= uint8_t(~(kfXformMoved | kfXformMovedPrev));
    if (FInTransformPass())
        UnlinkFromPass(this);
    CXoSolve::OnRemove();
}

CSo::~CSo()
{
    // The list must never keep a dead object, whatever path ended it.
    if (FInTransformPass())
        UnlinkFromPass(this);
    FreeBoneBuffers();
}

void SaveObjectPrevTransforms()
{
    for (CSo *pso = g_transformPassList.m_psoFirst; pso; pso = g_psoPassNext) {
        g_psoPassNext = pso->m_transformLink.m_psoNext;
        pso->m_xformPrev = pso->m_xformRoot;
        // Unmoved since the last pass: the previous transform has caught up.
        if (!(pso->m_bXformFlags & CSo::kfXformMoved))
            UnlinkFromPass(pso);
        pso->m_bXformFlags &= uint8_t(~(CSo::kfXformMoved | CSo::kfXformMovedPrev));
    }
    g_psoPassNext = nullptr;
}
