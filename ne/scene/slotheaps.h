#pragma once

class CSlotHeap;

// The scene renderer's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

// The scene's box tree; the sound layer's combat-sound tree has a heap of the same name.
extern CSlotHeap g_slotheapBoundingBoxTreeNode; // "CBoundingBoxTree::SNode"
