#pragma once

class CSlotHeap;

// The conversation code's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

// Fixed: a full heap hands out nothing until a record is freed.
extern CSlotHeap g_slotheapLipsyncChunk;   // "Lipsync::SChunk"
extern CSlotHeap g_slotheapLipsyncLine;    // "Lipsync::SLine"
extern CSlotHeap g_slotheapChatterRequest; // "CChatterRequest"
