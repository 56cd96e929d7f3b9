#pragma once

class CSlotHeap;

// The sound layer's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapSound;             // "CSound"
extern CSlotHeap g_slotheapSoundEmitter;      // "CSoundEmitter"
extern CSlotHeap g_slotheapSoundEmitterPos;   // "CSoundEmitterPos"
extern CSlotHeap g_slotheapSoundInstance;     // "CSoundInstance"
extern CSlotHeap g_slotheapSoundEmitterQuery; // "SoundEmitterQuery"
extern CSlotHeap g_slotheapContactEffects;    // "SContactEffects"
extern CSlotHeap g_slotheapMeleeImpactSound;  // "CMeleeImpactSound"
extern CSlotHeap g_slotheapMeleeImpactSounds; // "CMeleeImpactSounds"
// The combat-sound target tree; the scene's box tree has a heap of the same name.
extern CSlotHeap g_slotheapCombatSoundTreeNode; // "CBoundingBoxTree::SNode"
