#pragma once

#include "ne/core/ary.h"
#include "ne/core/memk.h"
#include "ne/core/vmem.h"

#include <cstdint>

// One block of a region heap, free or used, kept outside the region. Every block is in
// the address tree and in the address order; free blocks and small-object pages also
// sit in a list (the free list, or their size class's list).
struct SVmBlock
{
    enum : uint8_t
    {
        kFree = 0,
        kUsed = 1,
        kPage = 2,
    };

    SVmBlock *pLeft;
    SVmBlock *pRight;
    SVmBlock *pParent;
    SVmBlock *pPrevAddr; // the block before it in the region, or null
    SVmBlock *pNextAddr;
    uint64_t address;
    uint64_t cb;
    uint16_t offset; // used block or page: the alignment padding before its memory
    uint8_t kind;
    uint8_t colour; // 1 red, 0 black
};
static_assert(sizeof(SVmBlock) == 64, "used-block records fill the \"CVmRegionSingle\" slots");

// A free block or a page: a block that is also in a list.
struct SVmListBlock : SVmBlock
{
    SVmListBlock *pNextList;
    SVmListBlock *pPrevList;
};
static_assert(sizeof(SVmListBlock) <= 80, "free-block records fill the \"CVmRegionAvail\" slots");

// A page of equal slots serving one size class.
struct SVmPage : SVmListBlock
{
    static constexpr int s_cSlotMax = 256;

    uint8_t iClass;
    uint16_t cSlotFree;
    uint8_t aiSlotFree[s_cSlotMax]; // a stack: the top, aiSlotFree[cSlotFree - 1], goes first
};
static_assert(sizeof(SVmPage) <= 352, "page records fill the \"CVmRegionMeta\" slots");

// A heap over regions of virtual memory whose bookkeeping lives outside them: blocks in a
// red-black tree by address, free blocks in a first-fit list, and requests of up to 1024
// bytes served from pages of seven size classes. The main heap also defers frees by a
// frame. No lock: one thread at a time uses a heap (the main thread for the main heap).
class CVmRegionHeap
{
public:
    static constexpr int s_cClass = 7;
    static constexpr int s_cFrameMark = 4;
    static constexpr int s_cDeferredPerBlock = 2048;

    struct SList
    {
        SVmListBlock *pHead;
        SVmListBlock *pTail;
    };

    CVmRegionHeap() = default;
    ~CVmRegionHeap();
    CVmRegionHeap(const CVmRegionHeap &) = delete;
    CVmRegionHeap &operator=(const CVmRegionHeap &) = delete;

    // Null when nothing fits (or no record is left); the category is the caller's.
    void *Alloc(uint64_t cb, uint64_t cbAlign, memk memk);
    // Alloc, then a copy of cb bytes from pvSrc when it is not null.
    void *AllocCopy(uint64_t cb, const void *pvSrc, uint64_t cbAlign, memk memk);
    // A used block straight from the free list, without size classes; null when nothing fits.
    void *AllocBlock(uint32_t cb, uint32_t cbAlign);
    // Null, unknown pointers, pointers into free blocks and slot addresses that are not a
    // slot's start are ignored.
    void Free(void *pv);
    // Releases the whole used block holding the address; anything else is ignored.
    void FreeBlock(void *pv);
    // Reserves region iRegion of the virtual region table (not committed) and appends it
    // as one free block. False when it cannot be reserved.
    bool AddRegion(int iRegion);
    // Appends a range the caller owns and keeps alive as one free block at the free
    // list's tail. False when no record is left.
    bool AddRange(void *pv, uint64_t cb);
    // Start-up phase 0, after the pack pools' minimum counts: commits the main region of
    // the memory profile's size and sets the pack page budgets.
    void Reserve();
    // Returns every block to the heap's record heaps and forgets its ranges; a committed
    // main region is decommitted.
    void Destroy();

    // The deferred frees: a pointer queued during one frame is freed at the end of the next.
    void FreeDeferred(void *pv);
    void MarkFrame();
    void ReleaseOldestFrame();

    // Checks the tree, the address order and the lists (tests and validation builds).
    bool FValid() const;

    SVmBlock *m_pblockRoot = nullptr;
    SList m_listFree = {};
    SList m_alistClass[s_cClass] = {};
    uint64_t m_addressBase = 0; // the committed main region, 0 without one
    uint64_t m_addressEnd = 0;
    uint64_t m_cbRegion = 0;
    CVirtualRange m_vrange;

    // Deferred frees: blocks of s_cDeferredPerBlock pointers.
    CAry<void **> m_aryppvDeferred;
    int32_t m_iDeferredFirst = 0; // the first pointer not yet freed, from the first block's start
    int32_t m_cDeferred = 0;      // pointers deferred so far, from the first block's start
    int32_t m_acDeferredMark[s_cFrameMark] = {};
    int32_t m_iMarkStart = 0;
    int32_t m_cMark = 0;

private:
    struct SFit
    {
        uint64_t address;
        uint64_t cb;
        uint64_t cbPad;
        SVmBlock *pPrevAddr; // where the new block goes in the address order
        SVmBlock *pNextAddr;
    };

    bool FFirstFit(uint64_t cb, uint64_t cbAlign, SFit *pfit);
    // Links a new record over the fitted range into the address order and the tree.
    void LinkFitted(SVmBlock *pblock, const SFit &fit);
    void *PvAllocLarge(uint64_t cb, uint64_t cbAlign);
    void *PvAllocSmall(int iClass);
    void ReleaseBlock(SVmBlock *pblock);
    void FreeSlot(SVmPage *ppage, uint64_t address);

    SVmBlock *PBlockContaining(uint64_t address) const;
    void TreeInsert(SVmBlock *pblock);
    void TreeRemove(SVmBlock *pblock);
    void RotateLeft(SVmBlock *pblock);
    void RotateRight(SVmBlock *pblock);
    void Transplant(SVmBlock *pblockOld, SVmBlock *pblockNew);
};

extern CVmRegionHeap g_vmregionheapMain;
