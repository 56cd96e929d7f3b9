#pragma once

class CSlotHeap;

// The AI job code's slot heaps, one per record type it makes and frees in numbers,
// each commented with the name it reports under. Built before main, ahead of every
// ordinary global, and freed at exit after them. Main thread; no lock.

extern CSlotHeap g_slotheapAssaultShapeClient; // "CAssaultShapeClient"
extern CSlotHeap g_slotheapGarrison;           // "CStandoffHelper::CGarrison"
extern CSlotHeap g_slotheapStage;              // "CStandoffHelper::CStage"
extern CSlotHeap g_slotheapStageBuilder;       // "CStandoffHelper::CStageBuilder"
extern CSlotHeap g_slotheapDanger;             // "CDangerManager::SDanger"
extern CSlotHeap g_slotheapJobPlan;            // "CJobPlan"
extern CSlotHeap g_slotheapLocomotionSolver;   // "CLocomotionSolverBase"
