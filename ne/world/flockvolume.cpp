#include "ne/world/flockvolume.h"

#include "ne/script/basic.h"

extern const uint32_t g_cbCFlockVolume = sizeof(CFlockVolume);

void *PvCreateCFlockVolume(void *pvArena)
{
    return PvCreateBasic<CFlockVolume>(pvArena);
}
void DestroyCFlockVolume(void *pv)
{
    DeleteVirtualObject(pv);
}

namespace {

CBasic **PpbasicOf(CLo **pplo)
{
    return reinterpret_cast<CBasic **>(pplo);
}

} // namespace

CFlockVolume::~CFlockVolume()
{
    for (int i = 0; i < m_cfactory; ++i)
        DropObjectRef(PpbasicOf(&m_afactory[i].m_ploFactory));
}

void CFlockVolume::AddBoidFactory(CLo *ploFactory, int32_t cboid)
{
    if (!ploFactory || m_cfactory >= kcFactoryMax)
        return;
    for (int i = 0; i < m_cfactory; ++i) {
        if (m_afactory[i].m_ploFactory == ploFactory)
            return;
    }
    SFactoryEntry &entry = m_afactory[m_cfactory++];
    TakeObjectRef(PpbasicOf(&entry.m_ploFactory), ploFactory);
    entry.m_cboid = cboid;
}

void CFlockVolume::RemoveBoidFactory(CLo *ploFactory)
{
    if (!ploFactory)
        return;
    int i = 0;
    while (i < m_cfactory && m_afactory[i].m_ploFactory != ploFactory)
        ++i;
    if (i == m_cfactory)
        return;
    DropObjectRef(PpbasicOf(&m_afactory[i].m_ploFactory));
    // The weak slots move, so each is registered again at its new place.
    for (; i + 1 < m_cfactory; ++i) {
        CLo *plo = m_afactory[i + 1].m_ploFactory;
        DropObjectRef(PpbasicOf(&m_afactory[i + 1].m_ploFactory));
        TakeObjectRef(PpbasicOf(&m_afactory[i].m_ploFactory), plo);
        m_afactory[i].m_cboid = m_afactory[i + 1].m_cboid;
    }
    --m_cfactory;
}
