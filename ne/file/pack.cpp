#include "ne/file/pack.h"

#include "ne/file/packset.h"
#include "ne/object/so.h"
#include "ne/world/spawnset.h"

CPack *g_ppackWorld = nullptr;

extern const uint32_t g_cbCPack = sizeof(CPack);

namespace {

constexpr int8_t kkindPackCountsSolids = 8;

} // namespace

CPack::CPack(uint64_t hashName, int8_t kind) : m_hashName(hashName), m_kind(kind)
{
    g_packset.AddPack(this);
}

CPack::~CPack()
{
    while (m_plinkFirst)
        RemoveObject(m_plinkFirst);
    CSpawnSet::Release(m_pspawnset);
    m_pspawnset = nullptr;
    g_packset.RemovePack(this);
}

void CPack::AddObject(SPackLink *plink)
{
    plink->m_ppack = this;
    plink->m_plinkNext = nullptr;
    plink->m_plinkPrev = m_plinkLast;
    if (m_plinkLast)
        m_plinkLast->m_plinkNext = plink;
    else
        m_plinkFirst = plink;
    m_plinkLast = plink;
    if (m_kind == kkindPackCountsSolids && plink->m_plo && FIsSo(plink->m_plo))
        ++m_cObject;
}

void CPack::RemoveObject(SPackLink *plink)
{
    if (plink->m_ppack != this)
        return;
    if (plink->m_plinkPrev)
        plink->m_plinkPrev->m_plinkNext = plink->m_plinkNext;
    else
        m_plinkFirst = plink->m_plinkNext;
    if (plink->m_plinkNext)
        plink->m_plinkNext->m_plinkPrev = plink->m_plinkPrev;
    else
        m_plinkLast = plink->m_plinkPrev;
    plink->m_plinkNext = plink->m_plinkPrev = nullptr;
    plink->m_ppack = nullptr;
    if (m_kind == kkindPackCountsSolids && plink->m_plo && FIsSo(plink->m_plo) && m_cObject > 0)
        --m_cObject;
}

CProxyFile *PObjectDefinitionClass(const CPack *ppack)
{
    if (!ppack || !ppack->m_pspawnset || ppack->m_pspawnset->m_approxy.FEmpty())
        return nullptr;
    return ppack->m_pspawnset->m_approxy[0];
}

int32_t CPack::LookupIndexTableDirect(int32_t i) const
{
    if (!m_pnIndexTable || i < 0 || i >= m_pnIndexTable[0])
        return -1;
    return m_pnIndexTable[2 + i];
}

int32_t CPack::LookupIndexTable(int32_t i) const
{
    if (!m_pnIndexTable || i < 0 || i >= m_pnIndexTable[1] || m_pnIndexTable[0] < 0)
        return -1;
    return m_pnIndexTable[2 + int64_t(m_pnIndexTable[0]) + i];
}
