#include "ne/online/hashnames.h"

#include "ne/core/hashname.h"

#include <cstring>

namespace {

constexpr uint64_t kcbNodeBlock = 0x8000;

// Horse names, the "no name" text, the two islands' world ids and the unknown name.
constexpr const char *kapszBuiltin[] = {
    "u_horse_name_kage", "u_horse_name_kaze", "u_horse_name_hesk", "u_horse_name_sora", "Nil", "oskel", "vrh",
    "Unknown",
};

} // namespace

CHashNameTable::CHashNameTable() : m_arypBucket(MEMK_OidTable)
{
    m_allocNodes.m_memk = MEMK_OidTable;
    m_allocNodes.m_aryBlock.m_memk = MEMK_OidTable;
    m_allocNodes.m_cbBlock = kcbNodeBlock;
}

CHashNameTable::SNode *CHashNameTable::PNodeFind(uint64_t hash) const
{
    if (m_arypBucket.C() == 0)
        return nullptr;
    for (SNode *pnode = m_arypBucket[int(uint32_t(hash) % CBucket())]; pnode; pnode = pnode->pNext) {
        if (pnode->hash == hash)
            return pnode;
    }
    return nullptr;
}

void CHashNameTable::Rebuild(uint32_t cBucket)
{
    CAry<SNode *> arypOld(MEMK_OidTable);
    arypOld.Swap(m_arypBucket);
    m_arypBucket.SetCapacity(int(cBucket));
    for (uint32_t i = 0; i < cBucket; ++i)
        m_arypBucket.AppendPtr(nullptr);
    for (SNode *pnodeHead : arypOld) {
        for (SNode *pnode = pnodeHead, *pnodeNext; pnode; pnode = pnodeNext) {
            pnodeNext = pnode->pNext;
            SNode **ppnodeBucket = &m_arypBucket[int(uint32_t(pnode->hash) % cBucket)];
            pnode->pNext = *ppnodeBucket;
            *ppnodeBucket = pnode;
        }
    }
}

void CHashNameTable::Insert(uint64_t hash, const char *psz, bool fCopy)
{
    if (PNodeFind(hash))
        return;
    if (uint64_t(m_cNode) + 1 > 2 * uint64_t(CBucket()))
        Rebuild(2 * CBucket() + 1);
    if (fCopy) {
        const size_t cb = std::strlen(psz) + 1;
        char *pszCopy = static_cast<char *>(m_allocNodes.PvAllocRaw(cb, 1));
        std::memcpy(pszCopy, psz, cb);
        psz = pszCopy;
    }
    auto *pnode = static_cast<SNode *>(m_allocNodes.PvAllocRaw(sizeof(SNode), alignof(SNode)));
    SNode **ppnodeBucket = &m_arypBucket[int(uint32_t(hash) % CBucket())];
    *pnode = {hash, psz, *ppnodeBucket};
    *ppnodeBucket = pnode;
    ++m_cNode;
}

uint64_t CHashNameTable::Register(const char *psz, bool fCopy)
{
    const uint64_t hash = uint64_t(HashName(psz));
    Insert(hash, psz, fCopy);
    return hash;
}

const char *CHashNameTable::PszName(uint64_t hash) const
{
    const SNode *pnode = PNodeFind(hash);
    return pnode ? pnode->psz : nullptr;
}

CHashNameTable *PHashNameTable()
{
    static CHashNameTable s_table;
    return &s_table;
}

void RegisterBuiltinHashNames()
{
    CHashNameTable *ptable = PHashNameTable();
    ptable->Rebuild(CHashNameTable::s_cBucketStart);
    for (const char *psz : kapszBuiltin)
        ptable->Register(psz, false);
}

uint64_t RegisterHashName(const char *psz, bool fCopy)
{
    return PHashNameTable()->Register(psz, fCopy);
}

const char *PszHashName(uint64_t hash)
{
    return PHashNameTable()->PszName(hash);
}

bool FIsHashNameRegistered(uint64_t hash)
{
    return PHashNameTable()->FIsRegistered(hash);
}
