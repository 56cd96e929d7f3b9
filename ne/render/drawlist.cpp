#include "ne/render/drawlist.h"

#include "ne/render/globset.h"
#include "ne/render/renderview.h"

void CDrawList::Init(CRenderView *pview)
{
    m_pview = pview;
    m_aitem.m_c = 0;
}

void CDrawList::Flush(CRenderView *pview)
{
    if (pview && m_aitem.C() > 0)
        pview->AddPacket(m_aitem.begin(), m_aitem.C());
    m_aitem.m_c = 0;
}

void SubmitVisiblePartsForSlot(CDrawList *pdl, int passSlot, const SVisiblePart *apart, int cPart)
{
    pdl->m_aitem.Reserve(pdl->m_aitem.C() + cPart);
    for (int i = 0; i < cPart; ++i) {
        if (apart[i].pinst->m_fHidden)
            continue;
        pdl->m_aitem.Append({apart[i], passSlot});
    }
}

void SubmitVisibleParts(CDrawList *pdl, const SVisiblePart *apart, int cPart)
{
    SubmitVisiblePartsForSlot(pdl, -1, apart, cPart);
}

void CRenderView::AddPacket(const SDrawItem *aitem, int citem)
{
    std::lock_guard<std::mutex> lock(m_mutexPacket);
    m_apacket.emplace_back(aitem, aitem + citem);
}
