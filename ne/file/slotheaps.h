#pragma once

class CSlotHeap;

// The file layer's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapVmRegionAvail;  // "CVmRegionAvail"
extern CSlotHeap g_slotheapVmRegionMeta;   // "CVmRegionMeta"
extern CSlotHeap g_slotheapVmRegionSingle; // "CVmRegionSingle"
extern CSlotHeap g_slotheapRamFile;        // "CRamFile"
extern CSlotHeap g_slotheapRamRead;        // "CRamRead"
extern CSlotHeap g_slotheapFrac;           // "CFrac"; under the read-ahead manager's lock
extern CSlotHeap g_slotheapTexmanRead;     // "TexmanRead"
constexpr unsigned kcbSlotFrac = 640;
constexpr unsigned kcbSlotTexmanRead = 128;
extern CSlotHeap g_slotheapFaFileInArchive; // "CFaFileInArchive"; under the file access manager's lock
// No block until the first allocation.
extern CSlotHeap g_slotheapClassCtx;            // "CClassCtx"
extern CSlotHeap g_slotheapPackHeader;          // "CPackHeader"
extern CSlotHeap g_slotheapPackCsFree;          // "CPackCsFree"
extern CSlotHeap g_slotheapPackLoadPageContext; // "CPackLoadPageContext"
