#pragma once

#include <cstdint>
#include <vector>

// Places allocations inside one heap block: an address-ordered list of nodes that cover the
// block exactly and a free list ordered by size, allocated best-fit with alignment padding and
// merged on free. It keeps no state of its own and takes no locks: every operation gets the pool,
// and the pool's owner serialises them.
class CGpuBlockStrategy
{
public:
    static constexpr int s_cNodeChunk = 512;
    static constexpr uint64_t s_ibFail = ~0ull;

    struct SNode
    {
        uint32_t cb;
        uint32_t ib;
        uint16_t cRef;      // 0: free
        uint32_t cbAlign;   // the allocation's alignment
        uint32_t cbPadding; // absorbed from the node after it
        uint64_t user;
        SNode *pnodeNext; // address order
        SNode *pnodePrev;
        SNode *pnodeNextFree; // free list, ascending size
        SNode *pnodePrevFree;
    };
    static_assert(sizeof(SNode) == 64);

    struct SChunk
    {
        SNode anode[s_cNodeChunk];
        SChunk *pchunkNext = nullptr;
    };

    struct SPool
    {
        uint64_t cbTotal = 0;
        uint64_t cbUsed = 0;
        int32_t cAlloc = 0;
        SNode *pnodeFirst = nullptr;
        SNode *pnodeFreeHead = nullptr;
        SNode *pnodeSpare = nullptr;
        SChunk chunk;
        SChunk *pchunkMore = nullptr;
    };

    // A range of the pool in address order, runs of the same state joined.
    struct SRange
    {
        uint64_t ibBegin;
        uint64_t ibEnd;
        uint64_t fAllocated;
    };
    // One allocation: (size without absorbed padding) << 20 | low 20 bits of its alignment.
    struct SAllocation
    {
        uint64_t word;
        uint64_t user;
    };

    SPool *CreatePool(uint64_t cb, uint32_t cbAlign);
    void DestroyPool(SPool *ppool);
    bool FitsInto(uint64_t cbExisting, uint32_t cbAlignExisting, uint64_t cb, uint32_t cbAlign) const;
    // The offset, or s_ibFail when nothing fits; *ppnode gets the allocation's node.
    uint64_t Allocate(SPool *ppool, uint64_t cb, uint32_t cbAlign, SNode **ppnode);
    // True when the last reference went and the node's bytes are free again.
    bool Free(SPool *ppool, SNode *pnode);
    void AddRef(SPool *ppool, SNode *pnode);
    uint32_t RefCount(const SPool *ppool, const SNode *pnode) const;
    void SetUserData(SPool *ppool, SNode *pnode, uint64_t user);
    bool IsEmpty(const SPool *ppool) const;
    uint64_t TotalSize(const SPool *ppool) const { return ppool->cbTotal; }
    uint64_t UsedBytes(const SPool *ppool) const { return ppool->cbUsed; }
    std::vector<SRange> ListRanges(const SPool *ppool) const;
    std::vector<SAllocation> ListAllocations(const SPool *ppool) const;

private:
    SNode *PNewNode(SPool *ppool);
    void SpareNode(SPool *ppool, SNode *pnode);
    void InsertFree(SPool *ppool, SNode *pnode);
    void UnlinkFree(SPool *ppool, SNode *pnode);
};
