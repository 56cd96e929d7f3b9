#pragma once

class CSlotHeap;

// The damage code's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapHitch;               // "CHitchManager::SHitch::s_slotheap"
extern CSlotHeap g_slotheapDamageResult;        // "CDamageResult"
extern CSlotHeap g_slotheapDamageRec;           // "CDamageRec"
extern CSlotHeap g_slotheapPredicateVariants;   // "PredicateVariants"
extern CSlotHeap g_slotheapTarget;              // "CTarget"
extern CSlotHeap g_slotheapTandemRecord;        // "CTandemRecord"
extern CSlotHeap g_slotheapDoorResponseHandler; // "CDoor::CDoorResponseHandler"
