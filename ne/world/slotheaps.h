#pragma once

class CSlotHeap;

// The world manager's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapSpawnSet; // "CSpawnSet"
