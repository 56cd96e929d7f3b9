#pragma once

class CSlotHeap;

// The game object model's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapLoPackLink;        // "CLoPackLink"
extern CSlotHeap g_slotheapSolveAfterThunk;   // "CXoSolve::CSolveAfterThunk"
extern CSlotHeap g_slotheapObjectMod;         // "OBJECT_MOD"
extern CSlotHeap g_slotheapLimitUnspawnEntry; // "CLimitUnspawnManager::SEntry"
