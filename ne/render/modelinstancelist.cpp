#include "ne/render/modelinstancelist.h"

#include "ne/render/globset.h"

CModelInstanceList g_modelInstanceList;

void CModelInstanceList::Add(CGlobSet *pinst)
{
    pinst->m_iList = m_apinst.C();
    m_apinst.Append(pinst);
}

void CModelInstanceList::Remove(CGlobSet *pinst)
{
    m_apinst.RemoveIndexed(pinst, &CGlobSet::m_iList);
}

const SOcclusionGrid *PValueIfSet(const SOptionalOcclusionGrid &holder)
{
    return holder.fPresent ? &holder.grid : nullptr;
}

bool Grid2DSampleBoxGlobal(const SAabb &box, const SXform &xf)
{
    return Grid2DSampleBox(box, xf, PValueIfSet(g_modelInstanceList.m_occlusion));
}

bool Grid2DSampleWorldBox(const SAabb &boxWorld, const SXform &xf)
{
    return Grid2DSampleWorldBox(boxWorld, xf, PValueIfSet(g_modelInstanceList.m_occlusion));
}

bool FVisProgramOfKind(const SGlobSetModel *pmodel, int kind, const uint8_t **ppb, uint32_t *pcb)
{
    if (!pmodel || kind < 0 || kind >= kcVisProgramKind)
        return false;
    const SVisProgram &prog = pmodel->aprog[kind];
    if (!pmodel->pbVis || prog.cb == 0 || uint64_t(prog.ib) + prog.cb > pmodel->cbVis)
        return false;
    *ppb = pmodel->pbVis + prog.ib;
    *pcb = prog.cb;
    return true;
}

int VisProgramKindOfViewKind(int viewKind)
{
    if (viewKind >= 0 && viewKind <= 5)
        return viewKind;
    if (viewKind >= 9 && viewKind <= 13)
        return viewKind - 3;
    return 0;
}
