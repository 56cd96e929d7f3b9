#include "ne/core/hashmap.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

constexpr int kcBucketFirst = 53;
constexpr int kcNodeBlockSmall = 4;   // the first two blocks
constexpr int kcNodeBlockMedium = 16; // the third
constexpr int kcNodeBlockLarge = 64;  // every later one

// Each about double the one before.
constexpr int s_acBucketPrime[] = {53,    107,   223,    457,    919,    1847,   3697,    7411,    14827,
                                   29663, 59333, 118669, 237343, 474707, 949423, 1898861, 3797723, 7595453};
constexpr int kcGrowAtMax = 0x7fffffff;
// The small sizes, then the bucket primes.
constexpr int s_acSmallPrime[] = {0,     1,     2,      5,      11,     23,     53,      107,
                                  223,   457,   919,    1847,   3697,   7411,   14827,   29663,
                                  59333, 118669, 237343, 474707, 949423, 1898861, 3797723, 7595453};

// Zeroed array of c bucket heads from global new.
template <class TNode> TNode **PapBucketNew(int c)
{
    uint64_t cb = uint64_t(c) * sizeof(TNode *);
    void *pv = ::operator new(cb, std::nothrow);
    if (!pv)
        FatalOutOfMemory(cb, "hash buckets");
    std::memset(pv, 0, cb);
    return static_cast<TNode **>(pv);
}

} // namespace

// CHashMap

CHashMap::~CHashMap()
{
    DestroyHashMap(this);
}

void CHashMap::AddNodeBlock(int cNode)
{
    const uint64_t cb = uint64_t(cNode) * sizeof(SNode);
    SNode *pblock = static_cast<SNode *>(::operator new(cb, std::nothrow));
    if (!pblock)
        FatalOutOfMemory(cb, "hash map nodes");
    m_aryBlock.Append(pblock);
    for (int i = 0; i < cNode; ++i)
        pblock[i].pNext = i + 1 < cNode ? &pblock[i + 1] : m_pFree;
    m_pFree = pblock;
}

void CHashMap::ReserveNodes(int c)
{
    for (SNode *pnode = m_pFree; pnode && c > 0; pnode = pnode->pNext)
        --c;
    if (c > 0)
        AddNodeBlock(c);
}

uint64_t *CHashMap::Insert(uint32_t hash, uint64_t key, uint64_t value)
{
    int64_t cNeeded = int64_t(m_c) + 1;
    if (cNeeded > 2 * int64_t(m_cBucket)) {
        int64_t cBucket = m_cBucket ? m_cBucket : kcBucketFirst;
        while (2 * cBucket < cNeeded)
            cBucket = 2 * cBucket + 1;
        SNode **apBucket = PapBucketNew<SNode>(int(cBucket));
        for (int i = 0; i < m_cBucket; ++i) {
            for (SNode *pnode = m_apBucket[i]; pnode;) {
                SNode *pnodeNext = pnode->pNext;
                SNode **ppHead = &apBucket[pnode->hash % uint32_t(cBucket)];
                pnode->pNext = *ppHead;
                *ppHead = pnode;
                pnode = pnodeNext;
            }
        }
        ::operator delete(m_apBucket);
        m_apBucket = apBucket;
        m_cBucket = int(cBucket);
    }

    if (!m_pFree) {
        int cBlock = m_aryBlock.C();
        AddNodeBlock(cBlock < 2 ? kcNodeBlockSmall : (cBlock == 2 ? kcNodeBlockMedium : kcNodeBlockLarge));
    }

    SNode *pnode = m_pFree;
    m_pFree = pnode->pNext;
    pnode->key = key;
    pnode->value = value;
    pnode->hash = hash;
    SNode **ppHead = &m_apBucket[hash % uint32_t(m_cBucket)];
    pnode->pNext = *ppHead;
    *ppHead = pnode;
    ++m_c;
    return &pnode->value;
}

bool CHashMap::FRemove(uint32_t hash, uint64_t key)
{
    return FRemoveMatching(hash, key, false, 0);
}

bool CHashMap::FRemoveValue(uint32_t hash, uint64_t key, uint64_t value)
{
    return FRemoveMatching(hash, key, true, value);
}

bool CHashMap::FRemoveMatching(uint32_t hash, uint64_t key, bool fValue, uint64_t value)
{
    if (m_cBucket == 0)
        return false;
    for (SNode **ppnode = &m_apBucket[hash % uint32_t(m_cBucket)]; *ppnode; ppnode = &(*ppnode)->pNext) {
        SNode *pnode = *ppnode;
        if (pnode->hash == hash && pnode->key == key && (!fValue || pnode->value == value)) {
            *ppnode = pnode->pNext;
            pnode->pNext = m_pFree;
            m_pFree = pnode;
            --m_c;
            return true;
        }
    }
    return false;
}

void CHashMap::Clear()
{
    for (int i = 0; i < m_cBucket; ++i) {
        for (SNode *pnode = m_apBucket[i]; pnode;) {
            SNode *pnodeNext = pnode->pNext;
            pnode->pNext = m_pFree;
            m_pFree = pnode;
            pnode = pnodeNext;
        }
        m_apBucket[i] = nullptr;
    }
    m_c = 0;
}

void CHashMap::CopyFrom(const CHashMap &src)
{
    if (&src == this)
        return;
    Clear();
    src.ForEach([this](const SNode &node) { Insert(node.hash, node.key, node.value); });
}

void DestroyHashMap(CHashMap *pmap)
{
    for (CHashMap::SNode *pblock : pmap->m_aryBlock)
        ::operator delete(pblock);
    pmap->m_aryBlock.Free();
    ::operator delete(pmap->m_apBucket);
    pmap->m_apBucket = nullptr;
    pmap->m_pFree = nullptr;
    pmap->m_cBucket = 0;
    pmap->m_c = 0;
}

// HashTable

void PickHashTablePrime(int c, int *pcBucket, int *pcGrowAt)
{
    if (c <= 0) {
        *pcBucket = 0;
        *pcGrowAt = 1;
        return;
    }
    const int *pcEnd = std::end(s_acBucketPrime);
    const int *pc = std::lower_bound(std::begin(s_acBucketPrime), pcEnd, c);
    if (pc == pcEnd || pc + 1 == pcEnd) {
        *pcBucket = pcEnd[-1];
        *pcGrowAt = kcGrowAtMax;
        return;
    }
    *pcBucket = pc[0];
    *pcGrowAt = pc[1];
}

int PickSmallHashPrime(int c)
{
    if (c <= 0)
        return 0;
    const int *pcEnd = std::end(s_acSmallPrime);
    const int *pc = std::lower_bound(std::begin(s_acSmallPrime), pcEnd, c);
    return pc == pcEnd ? pcEnd[-1] : *pc;
}

namespace {

// The link that key belongs before in its sorted chain; *pfFound when a node
// with key is there.
HashTable::SNode **PpnodeSorted(HashTable::SNode **ppnode, uint32_t key, bool *pfFound)
{
    while (*ppnode && (*ppnode)->key < key)
        ppnode = &(*ppnode)->pNext;
    *pfFound = *ppnode && (*ppnode)->key == key;
    return ppnode;
}

} // namespace

HashTable::~HashTable()
{
    DestroyHashMap(this);
}

void HashTable::Reserve(int c)
{
    int cBucket;
    int cGrowAt;
    PickHashTablePrime(c, &cBucket, &cGrowAt);
    if (cBucket <= m_cBucket)
        return;
    SNode **apBucket = PapBucketNew<SNode>(cBucket);
    for (int i = 0; i < m_cBucket; ++i) {
        for (SNode *pnode = m_apBucket[i]; pnode;) {
            SNode *pnodeNext = pnode->pNext;
            bool fFound;
            SNode **ppnode = PpnodeSorted(&apBucket[pnode->key % uint32_t(cBucket)], pnode->key, &fFound);
            pnode->pNext = *ppnode;
            *ppnode = pnode;
            pnode = pnodeNext;
        }
    }
    ::operator delete(m_apBucket);
    m_apBucket = apBucket;
    m_cBucket = cBucket;
    m_cGrowAt = cGrowAt;
}

uint64_t *HashTable::PFind(uint32_t key) const
{
    if (m_cBucket == 0)
        return nullptr;
    bool fFound;
    SNode **ppnode = PpnodeSorted(&m_apBucket[key % uint32_t(m_cBucket)], key, &fFound);
    return fFound ? &(*ppnode)->value : nullptr;
}

uint64_t *HashTable::PInsert(uint32_t key, uint64_t value, bool *pfAdded)
{
    if (m_cBucket == 0)
        Reserve(1);
    bool fFound;
    SNode **ppnode = PpnodeSorted(&m_apBucket[key % uint32_t(m_cBucket)], key, &fFound);
    if (pfAdded)
        *pfAdded = !fFound;
    if (fFound)
        return &(*ppnode)->value;

    SNode *pnode = new (std::nothrow) SNode{value, *ppnode, key};
    if (!pnode)
        FatalOutOfMemory(sizeof(SNode), "hash table node");
    *ppnode = pnode;
    ++m_c;
    if (m_c >= m_cGrowAt)
        Reserve(m_c);
    return &pnode->value;
}

bool HashTable::FRemove(uint32_t key)
{
    if (m_cBucket == 0)
        return false;
    bool fFound;
    SNode **ppnode = PpnodeSorted(&m_apBucket[key % uint32_t(m_cBucket)], key, &fFound);
    if (!fFound)
        return false;
    SNode *pnode = *ppnode;
    *ppnode = pnode->pNext;
    delete pnode;
    --m_c;
    return true;
}

void DestroyHashMap(HashTable *ptable)
{
    if (ptable->m_cBucket == 0)
        return;
    if (ptable->m_c != 0) {
        ptable->m_c = 0;
        for (int i = 0; i < ptable->m_cBucket; ++i) {
            HashTable::SNode *pnode = ptable->m_apBucket[i];
            ptable->m_apBucket[i] = nullptr;
            while (pnode) {
                HashTable::SNode *pnodeNext = pnode->pNext;
                delete pnode;
                pnode = pnodeNext;
            }
        }
    }
    ptable->m_cBucket = 0;
    ptable->m_cGrowAt = 1;
    ::operator delete(ptable->m_apBucket);
    ptable->m_apBucket = nullptr;
}
