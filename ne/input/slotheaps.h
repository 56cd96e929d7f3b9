#pragma once

class CSlotHeap;

// The controller layer's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapJoy;       // "CJoy"
extern CSlotHeap g_slotheapJoyRumble; // "CJoy::CRumble"
