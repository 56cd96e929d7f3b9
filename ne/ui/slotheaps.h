#pragma once

class CSlotHeap;

// The UI's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapUiMessageItem; // "CUiMessageQueue::CItem"
// The next two are fixed: a full heap hands out nothing until a record is freed.
extern CSlotHeap g_slotheapSubtitle; // "CSubtitleMgr::m_slotheapSubtitle"
extern CSlotHeap g_slotheapSubline;  // "CSubtitleMgr::m_slotheapSubline"
