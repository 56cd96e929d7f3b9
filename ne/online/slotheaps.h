#pragma once

class CSlotHeap;

// The online services's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapActivityMatchMsg; // "SActivityMatchMsg"
// The next two are fixed: a full heap hands out nothing until a record is freed.
extern CSlotHeap g_slotheapWqwebRequestPage; // "CWqwebRequest::SPage"
extern CSlotHeap g_slotheapWqwebRequest;     // "CWqwebRequest"
extern CSlotHeap g_slotheapLeaderboardScore; // "CLeaderboardScore"
extern CSlotHeap g_slotheapScoreQueryWaiter; // "CScoreQueryWaiter"
