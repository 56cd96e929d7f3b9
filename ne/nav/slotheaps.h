#pragma once

class CSlotHeap;

// The navigation's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapAvoid;            // "CAvoidManager::SAvoid"
extern CSlotHeap g_slotheapSpatialHash;      // "SpatialHash"
extern CSlotHeap g_slotheapScoringEngine;    // "CScoringEngine"
extern CSlotHeap g_slotheapDistanceField;    // "CTacticalMapManager::CDistanceField"
extern CSlotHeap g_slotheapTacticalMap;      // "CTacticalMapManager::CMap"
extern CSlotHeap g_slotheapSpotChunks;       // "SpotChunks"
extern CSlotHeap g_slotheapMicroPathLink;    // "CMicroPath::SLink"
extern CSlotHeap g_slotheapMicroPath;        // "CMicroPath::SPath"
extern CSlotHeap g_slotheapObstaclePath;     // "CObstaclePath::SPath"
extern CSlotHeap g_slotheapObstaclePathLink; // "CObstaclePath::SLink"
