#pragma once

#include "ne/core/ary.h"
#include "ne/core/memk.h"

#include <cstdint>

// Fixed-size slots handed out from large blocks through an intrusive free
// list: a free slot's first 8 bytes link to the next free slot, a used slot
// carries nothing of the heap's. Blocks come from the default heap.
//
// No lock: each heap is used by one thread at a time (its owner's). Every live heap is also
// listed, in the order built, so that it can be found by the name it reports under; the list
// has a lock of its own, since owners build heaps on their own threads.
class CSlotHeap
{
public:
    static constexpr int s_cBlockUnbounded = 2147483647;

    CSlotHeap(memk memk, int cSlotInitial, int cSlotGrow, int cBlockMax, const char *pszName, uint8_t iFirst,
              uint64_t cbAlign, int cbSlot);
    ~CSlotHeap();
    CSlotHeap(const CSlotHeap &) = delete;
    CSlotHeap &operator=(const CSlotHeap &) = delete;

    // Null when the heap is fixed and full, or no block could be added.
    void *PvAlloc();
    // The caller has destroyed the record; the slot is reused first (LIFO).
    void Free(void *pv);

    void Grow();
    void *PvAddBlock(int cSlot);
    // Every slot back to the heap, the grow blocks freed; records in it die.
    void Reset();
    // Frees all blocks and the block list; a second call does nothing.
    void Destroy();

    // The nth live heap (0 the first built) that reports under the name; null when none.
    static CSlotHeap *PFind(const char *pszName, int nth = 0);
    // The live heaps that report under the name.
    static int CNamed(const char *pszName);

    void *PSlotFromIndex(int i) const;
    // m_iFirst - 1 for null or a pointer outside the heap.
    int IndexFromSlot(const void *pv) const;

    uint8_t m_fDestroyed = 0;
    int m_cSlotInitial = 0;
    uint64_t m_cbInitial = 0; // m_cSlotInitial * m_cbStride
    int m_cSlotGrow = 0;      // 0: the heap is fixed
    uint64_t m_cbGrow = 0;
    int m_cBlockMax = 0; // as stored; not enforced
    uint64_t m_cbStride = 0;
    uint64_t m_cbAlign = 0; // >= 8
    void *m_pvFree = nullptr;

    // Block base pointers; block 0 is the initial block when m_cSlotInitial != 0.
    // Its category is the heap's.
    CAry<void *> m_aryBlock;

    int m_iFirst = 0;
    int m_cSlot = 0;
    int m_cSlotUsed = 0;
    const char *m_pszName = nullptr;

private:
    void Register();
    void Unregister();

    CSlotHeap *m_pslotheapPrev = nullptr; // the list of live heaps
    CSlotHeap *m_pslotheapNext = nullptr;
};

// A heap that is never destroyed, so that records freed after the static destructors still go
// back to a live heap: its arguments are constant-initialised, and it is built by the early
// group before main (see SSlotHeapBuildEarly) or by its first user if that comes sooner.
struct SSlotHeapNeverDestroyed
{
    memk memkHeap;
    int cSlotInitial;
    int cSlotGrow;
    const char *pszName;
    uint64_t cbAlign;
    int cbSlot;
    CSlotHeap *pheap; // null until built

    CSlotHeap *P() { return pheap ? pheap : PBuild(); }
    CSlotHeap *PBuild();
};

// Builds a never-destroyed heap when its own initialiser runs: define one with QM_INIT_EARLY.
struct SSlotHeapBuildEarly
{
    explicit SSlotHeapBuildEarly(SSlotHeapNeverDestroyed *pheapnd) { pheapnd->P(); }
};

inline void *CSlotHeap::PvAlloc()
{
    void *pv = m_pvFree;
    if (!pv) {
        if (m_cSlotGrow == 0)
            return nullptr;
        Grow();
        pv = m_pvFree;
        if (!pv)
            return nullptr;
    }
    m_pvFree = *static_cast<void **>(pv);
    ++m_cSlotUsed;
    return pv;
}

inline void CSlotHeap::Free(void *pv)
{
    *static_cast<void **>(pv) = m_pvFree;
    m_pvFree = pv;
    --m_cSlotUsed;
}
