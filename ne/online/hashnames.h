#pragma once

#include "ne/core/allocstack.h"
#include "ne/core/ary.h"

#include <cstdint>

// The texts behind 64-bit name hashes that the program has seen, so that logs and reports can
// print a name instead of a number. Grows only; nodes and copied texts live in an arena that
// is never popped. No lock: a registration must not overlap another one or a lookup (main
// thread in practice).
class CHashNameTable
{
public:
    static constexpr uint32_t s_cBucketStart = 16411;

    struct SNode
    {
        uint64_t hash;
        const char *psz; // the caller's static text or a copy in the arena
        SNode *pNext;
    };

    CHashNameTable();
    CHashNameTable(const CHashNameTable &) = delete;
    CHashNameTable &operator=(const CHashNameTable &) = delete;

    // Moves every node into cBucket buckets.
    void Rebuild(uint32_t cBucket);
    // The text's hash; a new hash gets a node (its own copy of the text with fCopy, else the
    // caller's pointer, which must then live as long as the process).
    uint64_t Register(const char *psz, bool fCopy);
    const char *PszName(uint64_t hash) const;
    bool FIsRegistered(uint64_t hash) const { return PszName(hash) != nullptr; }

    uint32_t CBucket() const { return uint32_t(m_arypBucket.C()); }
    int CNode() const { return m_cNode; }

private:
    SNode *PNodeFind(uint64_t hash) const;
    // Adds the node unless the hash is present.
    void Insert(uint64_t hash, const char *psz, bool fCopy);

    CAry<SNode *> m_arypBucket;
    CAllocLinear m_allocNodes; // arena of nodes and copied texts
    int m_cNode = 0;
};

CHashNameTable *PHashNameTable();

// Start-up phase 0: the table gets its first 16411 buckets and the built-in names.
void RegisterBuiltinHashNames();
uint64_t RegisterHashName(const char *psz, bool fCopy);
// Null for a hash never registered.
const char *PszHashName(uint64_t hash);
bool FIsHashNameRegistered(uint64_t hash);
