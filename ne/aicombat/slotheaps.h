#pragma once

#include <cstdint>

class CSlotHeap;

// The AI combat code's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapLineOfSightRequest;       // "CAttacker::CLineOfSightRequest"
extern CSlotHeap g_slotheapSharedMark;               // "CAttacker::SSharedMark"
extern CSlotHeap g_slotheapCombatThreat;             // "CCombatThreat"
extern CSlotHeap g_slotheapObservable;               // "Observable"
extern CSlotHeap g_slotheapCombatPersonaAccessThunk; // "CCombatPersonaAccessThunk"
extern CSlotHeap g_slotheapCombatPersonaEquipThunk;  // "CCombatPersonaEquipThunk"
extern CSlotHeap g_slotheapAttentionPointThunk;      // "CAttentionPointThunk"
extern CSlotHeap g_slotheapAttentionFocus;           // "CAttentionManager::SFocus"
extern CSlotHeap g_slotheapCombatWave;               // "CCombatWave"

// The combat wave's record size as built, read when its heap is constructed; 0 stands
// for the older record of 1744 bytes.
extern const int32_t g_cbCombatWave;
constexpr int32_t kcbCombatWaveOld = 1744;

constexpr int32_t CbCombatWaveSlot(int32_t cbCombatWave)
{
    return cbCombatWave != 0 ? cbCombatWave : kcbCombatWaveOld;
}
