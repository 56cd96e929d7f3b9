#include "ne/coop/snapshotcomp.h"

#include "ne/coop/snapobject.h"

void CSnapshotComp::MarkDirty(uint32_t grfFlags)
{
    for (int i = 0; i < kcNetPeerMax; ++i) {
        if (m_grfPeerSubscribed & (1u << i)) {
            m_ablockDirty[i].Set(m_type);
            m_ablockDirty[i].m_grfBits |= grfFlags;
        }
    }
}

void CSnapshotComp::ApplyAll()
{
    m_grfChanged = m_width >= 32 ? ~0u : (1u << m_width) - 1;
    Apply();
}

CSnapshotComp *CSnapObject::PComp(int type) const
{
    for (int i = 0; i < m_ccomp; ++i) {
        if (m_apcomp[i]->m_type == type)
            return m_apcomp[i];
    }
    return nullptr;
}

bool CSnapObject::FAddComp(CSnapshotComp *pcomp)
{
    if (m_ccomp >= kcSnapObjCompMax)
        return false;
    m_apcomp[m_ccomp++] = pcomp;
    return true;
}
