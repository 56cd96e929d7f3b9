#include "ne/world/objectdirectory.h"

#include "ne/reflect/classrec.h"
#include "ne/reflect/loadable.h"

SLoadable *CObjectDirectory::PFind(uint64_t hash) const
{
    const int64_t key = int64_t(hash);
    int iLo = 0;
    int iHi = m_c;
    while (iLo < iHi) {
        const int iMid = iLo + (iHi - iLo) / 2;
        if (m_aentry[iMid].hash < key)
            iLo = iMid + 1;
        else
            iHi = iMid;
    }
    if (iLo == m_c || m_aentry[iLo].hash != key || !m_aentry[iLo].ppslot)
        return nullptr;
    return *m_aentry[iLo].ppslot;
}

int CObjectDirectory::CollectOfClass(int32_t cid, int cMax, SLoadable **apload) const
{
    int c = 0;
    for (int i = 0; i < m_c && c < cMax; ++i) {
        SLoadable *pload = m_aentry[i].ppslot ? *m_aentry[i].ppslot : nullptr;
        if (pload && FClassIdIsA(pload->m_cid, cid))
            apload[c++] = pload;
    }
    return c;
}
