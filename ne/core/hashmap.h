#pragma once

#include "ne/core/ary.h"
#include "ne/core/memk.h"

#include <cstddef>
#include <cstdint>

// The fold of a 64-bit key that tables keyed by 64-bit hashes bucket by
// and compare before the key: high word XOR low word.
inline uint32_t FoldKey64(uint64_t key)
{
    return uint32_t(key >> 32) ^ uint32_t(key);
}

// The two chained hash containers. Neither takes a lock: each belongs to one
// thread at a time.

// Map from a 32-bit hash and a 64-bit key to a 64-bit value. Nodes come from
// blocks that live as long as the map; removed nodes go to a free list and
// are reused first. Insert never looks for the key, so a key inserted twice
// is stored twice: owners look up first.
class CHashMap
{
public:
    struct SNode
    {
        uint64_t key;
        uint64_t value;
        uint32_t hash;
        SNode *pNext; // next node of the bucket or of the free list
    };

    CHashMap() = default;
    CHashMap(const CHashMap &) = delete;
    CHashMap &operator=(const CHashMap &) = delete;
    ~CHashMap();

    int C() const { return m_c; }

    // Stores a new node and returns its value slot.
    uint64_t *Insert(uint32_t hash, uint64_t key, uint64_t value);

    // The value slot of the newest node with this hash and key, or null.
    uint64_t *PFind(uint32_t hash, uint64_t key) const
    {
        if (m_cBucket == 0)
            return nullptr;
        for (SNode *pnode = m_apBucket[hash % uint32_t(m_cBucket)]; pnode; pnode = pnode->pNext) {
            if (pnode->hash == hash && pnode->key == key)
                return &pnode->value;
        }
        return nullptr;
    }

    // Unlinks the newest node with this hash and key onto the free list;
    // false when there is none.
    bool FRemove(uint32_t hash, uint64_t key);
    // The same for the node that also holds this value, for maps whose key may repeat.
    bool FRemoveValue(uint32_t hash, uint64_t key, uint64_t value);

    // Returns every node to the free list; buckets and node blocks stay with the map.
    void Clear();
    // Clears the map, then inserts every node of src under its stored hash. Nothing happens
    // when src is this map.
    void CopyFrom(const CHashMap &src);
    // Calls fn(node) for every node, bucket after bucket, each bucket from its head.
    template <class F> void ForEach(F fn) const
    {
        for (int i = 0; i < m_cBucket; ++i) {
            for (const SNode *pnode = m_apBucket[i]; pnode; pnode = pnode->pNext)
                fn(*pnode);
        }
    }

    // Room for c more nodes without further allocation: the free nodes, topped up by one block
    // of exactly the missing count.
    void ReserveNodes(int c);
    // One block of cNode nodes in front of the free list.
    void AddNodeBlock(int cNode);

    CAry<SNode *> m_aryBlock;     // node blocks, freed only with the map
    uint32_t m_nUnused = 0;       // kept for the layout; never touched here
    int m_cBucket = 0;            // 0 before the first insertion
    int m_c = 0;                  // nodes in the map
    SNode **m_apBucket = nullptr; // m_cBucket chains
    SNode *m_pFree = nullptr;     // reusable nodes

private:
    bool FRemoveMatching(uint32_t hash, uint64_t key, bool fValue, uint64_t value);
};

static_assert(sizeof(CHashMap::SNode) == 32);
static_assert(offsetof(CHashMap::SNode, hash) == 16 && offsetof(CHashMap::SNode, pNext) == 24);
static_assert(sizeof(CHashMap) == 56);
static_assert(offsetof(CHashMap, m_nUnused) == 24 && offsetof(CHashMap, m_cBucket) == 28);
static_assert(offsetof(CHashMap, m_c) == 32 && offsetof(CHashMap, m_apBucket) == 40);
static_assert(offsetof(CHashMap, m_pFree) == 48);

// Table of 64-bit values under 32-bit keys, one node per key, with prime
// bucket counts and chains sorted by key.
struct HashTable
{
    struct SNode
    {
        uint64_t value;
        SNode *pNext;
        uint32_t key;
    };

    HashTable() = default;
    HashTable(const HashTable &) = delete;
    HashTable &operator=(const HashTable &) = delete;
    ~HashTable();

    // Room for c nodes: the first bucket-table prime of at least c becomes
    // the bucket count and the prime after it the next growth point. Never
    // shrinks; every node is relinked into its sorted place.
    void Reserve(int c);

    uint64_t *PFind(uint32_t key) const;
    // The value slot of key: a new node holding value, or the present node
    // unchanged (then *pfAdded is false).
    uint64_t *PInsert(uint32_t key, uint64_t value, bool *pfAdded = nullptr);
    bool FRemove(uint32_t key);

    int m_c = 0;                  // nodes
    int m_cBucket = 0;            // 0 or a bucket-table prime
    SNode **m_apBucket = nullptr; // m_cBucket sorted chains
    int m_cGrowAt = 1;            // node count that triggers the next growth
};

static_assert(sizeof(HashTable::SNode) == 24 && offsetof(HashTable::SNode, key) == 16);
static_assert(sizeof(HashTable) == 24);
static_assert(offsetof(HashTable, m_apBucket) == 8 && offsetof(HashTable, m_cGrowAt) == 16);

// Bucket count for c nodes: the first table prime of at least c, and the next
// prime as the growth point; (0, 1) for c <= 0; the largest prime and the
// largest int beyond the table.
void PickHashTablePrime(int c, int *pcBucket, int *pcGrowAt);
// The first prime of the small table (0, 1, 2, 5, 11, 23, 53, ...) of at
// least c: 0 for c <= 0, the largest prime beyond the table.
int PickSmallHashPrime(int c);

// Frees every node and the buckets of a map and leaves it empty.
void DestroyHashMap(CHashMap *pmap);
void DestroyHashMap(HashTable *ptable);
