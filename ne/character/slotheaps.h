#pragma once

class CSlotHeap;

// The character code's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapEmotion;             // "CEmotionPool::SEmotion"
extern CSlotHeap g_slotheapCombatMod;           // "CCombatMod"
extern CSlotHeap g_slotheapFreezeThunk;         // "CFreezeThunk slotheap"
extern CSlotHeap g_slotheapIgnoreAvoidance;     // "CIgnoreAvoidance slotheap"
extern CSlotHeap g_slotheapStashThunk;          // "STASH_THUNK"
extern CSlotHeap g_slotheapStepMod;             // "CStepMod"
extern CSlotHeap g_slotheapTrainingTagThunk;    // "CTrainingTagThunk slotheap"
extern CSlotHeap g_slotheapTraitContext;        // "CTraitContext slotheap"
extern CSlotHeap g_slotheapSectionBindOverride; // "CSectionBindOverride"
extern CSlotHeap g_slotheapShamanThunk;         // "CShamanThunk"
