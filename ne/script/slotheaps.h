#pragma once

#include <cstdint>

class CSlotHeap;

// The script runtime's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

// Counted vectors.
extern CSlotHeap g_slotheapCountedVector; // reports as its category, "CountedVector"
// Environments; they link to one another by index in 30-bit fields, 0 meaning none.
extern CSlotHeap g_slotheapSpliceEnv; // reports as its category, "CSpliceEnv"
// Counted matrices.
extern CSlotHeap g_slotheapCountedMatrix;   // reports as its category, "CountedMatrix"
extern CSlotHeap g_slotheapSignalArgsThunk; // "CSignalArgsThunk"
// Script threads.
extern CSlotHeap g_slotheapSpliceThread; // reports as its category, "Splice"
// Script records addressed by index, 0 meaning none.
extern CSlotHeap g_slotheapSpliceIndexed;    // reports as its category, "Splice"
extern CSlotHeap g_slotheapSpliceCallRecord; // "SSpliceCallRecord"
extern CSlotHeap g_slotheapSpliceObjectCtx;  // "CSpliceObjectCtx"
extern CSlotHeap g_slotheapSpliceList;       // "CSpliceList"
extern CSlotHeap g_slotheapSpliceStruct;     // "CSpliceStruct"
extern CSlotHeap g_slotheapBinnedTiny;       // "CBinnedSlotHeaps::Tiny"
extern CSlotHeap g_slotheapBinnedSmall;      // "CBinnedSlotHeaps::Small"
extern CSlotHeap g_slotheapBinnedMedium;     // "CBinnedSlotHeaps::Medium"
extern CSlotHeap g_slotheapBinnedLarge;      // "CBinnedSlotHeaps::Large"
extern CSlotHeap g_slotheapExpressionNode;   // "CExpressionTree::SNode"

// The blocks of script storage (environment frames, list and struct data), from four size
// classes with no header per block: whoever frees a block names its size again, and the
// size picks the heap. Main thread; no lock.
class CBinnedSlotHeaps
{
public:
    // The largest request each bin serves, smallest bin first.
    static constexpr int s_acbLimit[] = {8, 32, 64, 128};
    static constexpr uint64_t s_cbAlignLarge = 16;

    // A block of at least cb bytes from the smallest bin whose limit is at least cb,
    // reporting that limit in *pcbClass; above the largest limit a block of the default
    // heap aligned 16, reporting cb. pvOld (null, or a block above the largest limit) is
    // reallocated when the request is above the largest limit too, and left alone
    // otherwise. Null when no block can be had.
    static void *PvAlloc(uint64_t cb, void *pvOld = nullptr, uint64_t *pcbClass = nullptr);
    // Returns a block of cb bytes to the heap the same size rule picks; null is ignored.
    static void Free(uint64_t cb, void *pv);
};
