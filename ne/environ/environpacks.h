#pragma once

#include <cstdint>

// The environment layer's table of kind-24 and kind-25 packs: a pack name hash to its index
// (negative when absent), a ready byte per index (a bound pack spawns only once its byte is
// set) and the busy word that holds a kind-3 pack in its unload request. Its owner fills
// them and asks the pack set to rebind. Main thread.
int32_t EnvironPackIndex(uint64_t hashPack);
void SetEnvironPackIndex(uint64_t hashPack, int32_t index);
void ClearEnvironPacks();
bool FEnvironPackReady(int32_t index);
void SetEnvironPackReady(int32_t index, bool fReady);
extern int32_t g_nEnvironBusy;
