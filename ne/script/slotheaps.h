#pragma once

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
