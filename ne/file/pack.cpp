#include "ne/file/pack.h"
#include "ne/anim/clipstack.h"
#include "ne/file/famgr.h"
#include "ne/file/faop.h"
#include "ne/file/packformat.h"
#include "ne/file/packheader.h"
#include "ne/file/packset.h"
#include "ne/file/slotheaps.h"
#include "ne/file/texman.h"
#include "ne/object/so.h"
#include "ne/world/spawnset.h"

#include <cstdint>
#include <new>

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
    // The clip stacks belong to their animation sets: they only forget this pack.
    while (SPackClipStackNode *pnode = m_pcsnodeFirst) {
        CAnimSet::CClipStack *pcs = PClipStackFromIndex(pnode->m_iclipstack);
        if (pcs && pcs->m_ppack == this) {
            pcs->m_ppack = nullptr;
            pcs->m_inodePack = -1;
        }
        UnlinkClipStackNode(pnode);
    }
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

void CPack::PushClipStack(CAnimSet *panimset, int32_t iclipstack)
{
    CAnimSet::CClipStack *pcs = PClipStackFromIndex(iclipstack);
    if (!pcs)
        return;
    if (pcs->m_ppack)
        pcs->m_ppack->PopClipStack(pcs->m_panimset, iclipstack);
    void *pv = g_slotheapPackCsFree.PvAlloc();
    if (!pv)
        return;
    const int inode = g_slotheapPackCsFree.IndexFromSlot(pv);
    if (inode < 0 || inode > INT16_MAX) {
        // The clip stack keeps a 16-bit node index: a node beyond it could not be found again.
        g_slotheapPackCsFree.Free(pv);
        return;
    }
    auto *pnode = new (pv) SPackClipStackNode;
    pnode->m_panimset = panimset;
    pnode->m_iclipstack = iclipstack;
    pnode->m_pprev = m_pcsnodeLast;
    if (m_pcsnodeLast)
        m_pcsnodeLast->m_pnext = pnode;
    else
        m_pcsnodeFirst = pnode;
    m_pcsnodeLast = pnode;
    pcs->m_ppack = this;
    pcs->m_inodePack = int16_t(inode);
}

void CPack::PopClipStack(CAnimSet *panimset, int32_t iclipstack)
{
    (void)panimset;
    CAnimSet::CClipStack *pcs = PClipStackFromIndex(iclipstack);
    if (!pcs || pcs->m_ppack != this || pcs->m_inodePack < 0)
        return;
    auto *pnode = static_cast<SPackClipStackNode *>(g_slotheapPackCsFree.PSlotFromIndex(pcs->m_inodePack));
    pcs->m_inodePack = -1;
    pcs->m_ppack = nullptr;
    if (pnode)
        UnlinkClipStackNode(pnode);
}

void CPack::UnlinkClipStackNode(SPackClipStackNode *pnode)
{
    if (pnode->m_pprev)
        pnode->m_pprev->m_pnext = pnode->m_pnext;
    else
        m_pcsnodeFirst = pnode->m_pnext;
    if (pnode->m_pnext)
        pnode->m_pnext->m_pprev = pnode->m_pprev;
    else
        m_pcsnodeLast = pnode->m_pprev;
    pnode->~SPackClipStackNode();
    g_slotheapPackCsFree.Free(pnode);
}

void CPack::ReleaseClipStacks()
{
    while (SPackClipStackNode *pnode = m_pcsnodeFirst) {
        CAnimSet::CClipStack *pcs = PClipStackFromIndex(pnode->m_iclipstack);
        if (pcs && pcs->m_ppack == this)
            ReleaseClipStack(pnode->m_panimset, pcs); // it takes itself off the list
        if (m_pcsnodeFirst == pnode)
            UnlinkClipStackNode(pnode); // a node its stack no longer names
    }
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
