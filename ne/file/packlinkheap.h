#pragma once

#include "ne/core/ary.h"

#include <cstdint>

// The heap that holds link sections between their read and their linking: one block with
// an address-sorted free list, first fit from the highest address down. A request larger
// than the heap comes from the default heap instead. Main thread.
class CPackLinkHeap
{
public:
    static constexpr uint64_t s_cbHeader = 32;

    CPackLinkHeap() = default;
    ~CPackLinkHeap() { Destroy(); }
    CPackLinkHeap(const CPackLinkHeap &) = delete;
    CPackLinkHeap &operator=(const CPackLinkHeap &) = delete;

    // Frees the block and every outsize allocation, then makes a new block of cb bytes.
    void Reset(uint64_t cb);
    void Destroy();
    // The data address (16-aligned) or null when the heap cannot hold it now but could later.
    void *Alloc(uint32_t cb, uint64_t owner);
    // Null and addresses this heap did not give out are ignored.
    void Free(void *pv);

    // Free bytes in the block (headers of free blocks included) and the free-block count.
    uint64_t CbFree() const;
    int CFreeBlock() const;

private:
    struct SFreeBlock
    {
        SFreeBlock *pNext; // higher address
        SFreeBlock *pPrev;
        uint64_t cb;
    };

    uint8_t *m_pb = nullptr;
    uint64_t m_cb = 0;
    SFreeBlock *m_pfreeHead = nullptr; // lowest address
    SFreeBlock *m_pfreeTail = nullptr; // highest address
    CAry<void *> m_arypvOutsize;
    CAry<void *> m_arypvUsed; // data addresses given out from the block
};
