#pragma once

class CSlotHeap;

// The multiplayer session's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapVoiceChatSubscription;     // "CVoiceChat::SSubscription"
extern CSlotHeap g_slotheapMessageSendRecord;         // "SMessageSendRecord"
extern CSlotHeap g_slotheapSnapshotEventSubscription; // "SSnapshotEventSubscription"
extern CSlotHeap g_slotheapDirtyBlock;                // "SDirtyBlock"
// The next three own no block until their first allocation.
extern CSlotHeap g_slotheapMsg;      // "g_slotheapMsg"
extern CSlotHeap g_slotheapSnaprep;  // "g_slotheapSnaprep"
extern CSlotHeap g_slotheapSnapsent; // "g_slotheapSnapsent"
