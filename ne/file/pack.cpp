#include "ne/file/pack.h"

#include "ne/file/famgr.h"
#include "ne/file/faop.h"
#include "ne/file/packformat.h"
#include "ne/file/packheader.h"
#include "ne/file/packset.h"
#include "ne/file/texman.h"
#include "ne/object/so.h"
#include "ne/world/spawnset.h"

CPack *g_ppackWorld = nullptr;

extern const uint32_t g_cbCPack = sizeof(CPack);

namespace {

constexpr int8_t kkindPackCountsSolids = 8;

bool FKindHasSpawnLimit(int kind)
{
    return kind == 23 || kind == 26 || kind == 27 || kind == 28;
}

} // namespace

CPack::CPack(uint64_t hashName, int8_t kind) : CPack("", hashName, kind) {}

CPack::CPack(const char *pszName, uint64_t hashName, int8_t kind)
    : m_strName(pszName ? pszName : ""), m_hashName(hashName), m_kind(kind)
{
    m_fLimit = FKindHasSpawnLimit(kind) ? 0 : 0xff;
    m_wBinding = PackBindingWord(kind, hashName);
    m_allocMisc.m_memk = MEMK_PackMisc;
    g_packset.AddPack(this);
}

CPack::~CPack()
{
    g_packset.RemovePack(this);
    g_texman.FreeOwnerTable(&m_ptexowner);
    m_allocMisc.FreeBlocks();
    while (m_plinkFirst)
        RemoveObject(m_plinkFirst);
    if (m_pfile) {
        g_famgr.FCancelFile(m_pfile, false);
        ReleaseUnderOwnerLock(m_pfile);
        m_pfile = nullptr;
    }
    CSpawnSet::Release(m_pspawnset);
    m_pspawnset = nullptr;
    if (m_pheader) {
        m_pheader->Release();
        m_pheader = nullptr;
    }
    if (g_ppackWorld == this)
        g_ppackWorld = nullptr;
}

void RequestTexmanResource(CPack *ppack, uint64_t hash, int32_t kind)
{
    if (ppack)
        g_texman.Request(hash, uint8_t(kind), &ppack->m_ptexowner);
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

int32_t CPack::CSection() const
{
    if (!m_pheader || !m_pheader->ptoc || m_pheader->ptoc->state != SPackTocBlock::kLoaded)
        return 0;
    return PackTocView(m_pheader->ptoc).csection;
}

SPackSection *CPack::ASection() const
{
    if (!CSection())
        return nullptr;
    return PackTocView(m_pheader->ptoc).asection;
}

void *CPack::PvOffset(int64_t offset, uint64_t cb, int32_t *pisectionCursor) const
{
    SPackSection *asection = ASection();
    int32_t isection = pisectionCursor ? *pisectionCursor : -1;
    void *pv = PackOffsetToAddress(asection, CSection(), offset, &isection);
    if (!pv)
        return nullptr;
    const SPackSection &section = asection[isection];
    if (uint64_t(offset - int64_t(section.offset)) + cb > section.cb)
        return nullptr;
    if (pisectionCursor)
        *pisectionCursor = isection;
    return pv;
}

bool CPack::FOwnsRange(const void *pv, uint64_t cb) const
{
    const uint64_t address = reinterpret_cast<uint64_t>(pv);
    const SPackSection *asection = ASection();
    for (int32_t i = 0, c = CSection(); i < c; ++i) {
        const SPackSection &section = asection[i];
        if (section.address && address >= section.address &&
            address - section.address <= section.cbAllocated &&
            cb <= section.cbAllocated - (address - section.address))
            return true;
    }
    return false;
}
