#include "ne/render/meshdeformer.h"

#include "ne/render/commandcontext.h"

CMeshDeformer g_meshdeformer;

CMeshDeformer::CMeshDeformer() : m_actx(new CCommandContext[s_cContext]) {}

CMeshDeformer::~CMeshDeformer() = default;

CCommandContext *CMeshDeformer::PContext(int i)
{
    return &m_actx[i];
}

void CMeshDeformer::Init()
{
    for (int i = 0; i < s_cContext; ++i)
        m_actx[i].ReinitState();
}

void CMeshDeformer::BeginFrame()
{
    for (int i = 0; i < s_cContext; ++i) {
        // A list dropped by an overflowing frame is not carried into the next one.
        m_actx[i].m_acmd.clear();
        m_actx[i].ResetEngineState();
        m_actx[i].MarkAllStateDirty();
    }
    m_fOverflow.store(0);
}

void CMeshDeformer::EndFrame()
{
    m_cItem.store(0);
}

int32_t CMeshDeformer::ITakeItem()
{
    const int32_t i = m_cItem.fetch_add(1);
    if (i >= s_cItemMax) {
        m_fOverflow.store(1);
        return -1;
    }
    return i;
}
