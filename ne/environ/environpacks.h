#pragma once

#include <cstdint>

// The environment layer's table of kind-24 and kind-25 packs: a pack name hash to its index
// (negative when absent), whether a bound pack may spawn, and the busy word that holds a
// kind-3 pack in its unload request. Its owner fills the table and asks the pack set to
// rebind. Main thread.
int32_t EnvironPackIndex(uint64_t hashPack);
void SetEnvironPackIndex(uint64_t hashPack, int32_t index);
void ClearEnvironPacks();
// A tile pack spawns once the active terrain holds its tile resident, so what it places
// stands on uploaded ground; with no terrain active, or a tile the terrain does not have,
// nothing will upload it and it does not wait.
bool FEnvironPackReady(int32_t index);
extern int32_t g_nEnvironBusy;
// A world is named: its base pack request goes (back) into the pack pager.
void InsertWorldBasePackRequest();
