#include "ne/object/taskgraphattacher.h"

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"

extern const uint32_t g_cbCTaskgraphAttacher = sizeof(CTaskgraphAttacher);

void *PvCreateCTaskgraphAttacher(void *pvArena)
{
    return PvCreateBasic<CTaskgraphAttacher>(pvArena);
}

void DestroyCTaskgraphAttacher(void *pv)
{
    DeleteVirtualObject(pv);
}

void CTaskgraphAttacher::RequestRemove()
{
    CSo::RequestRemove();
    for (CLo *plo = m_lolistChild.m_ploFirst; plo; plo = plo->m_linkSibling.m_ploNext) {
        if (PLoFromBasic(plo))
            plo->SetTaskSpan(m_iFirstTask, m_iLastTask);
    }
    const int state = GetTaskSpanState();
    if (state != -1)
        ApplyStateChange(-1, state);
}

void CTaskgraphAttacher::ApplyStateChange(int kind, int arg)
{
    CSo::ApplyStateChange(kind, arg);
    // A child may leave the list while it takes the change: step past it first.
    CLo *ploNext = nullptr;
    for (CLo *plo = m_lolistChild.m_ploFirst; plo; plo = ploNext) {
        ploNext = plo->m_linkSibling.m_ploNext;
        if (PLoFromBasic(plo))
            plo->ApplyStateChange(kind, arg);
    }
}
