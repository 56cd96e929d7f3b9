#pragma once

class CSlotHeap;

// The physics's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapCallbackBreakSequenceToState; // "CSo::CCallbackBreakSequenceToState"
extern CSlotHeap g_slotheapCallbackDemolish;             // "CSo::CCallbackDemolish"
extern CSlotHeap g_slotheapBreakSnapshotFlush;           // "CBreakSnapshotComp::CCallbackFlush"
extern CSlotHeap g_slotheapPhysSetMod;                   // "CPhysSet::SMod"
extern CSlotHeap g_slotheapPhysTree;                     // "SPhysTree"
extern CSlotHeap g_slotheapShockwaveEffect;              // "CShockwaveManager::SEffect"
extern CSlotHeap g_slotheapShockwave;                    // "CShockwaveManager::SShockwave"
