#pragma once

class CSlotHeap;

// The script natives's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapFocusEntry;           // "CFocusEntry"
extern CSlotHeap g_slotheapSpliceDrawContext;    // "CSpliceDrawContext"
extern CSlotHeap g_slotheapFloatKeys;            // "CFloatKeys"
extern CSlotHeap g_slotheapRandomNumberSequence; // "CRandomNumberSequence"
extern CSlotHeap g_slotheapSpliceSmoothParams;   // "CSpliceSmoothParams"
