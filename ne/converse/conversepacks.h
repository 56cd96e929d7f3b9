#pragma once

#include <cstdint>

// The conversation layer's table of kind-8 packs: a pack name hash to its index (-1 when
// absent), and the mask of indices whose pack is spawned. Its owner fills the table and asks
// the pack set to rebind. Main thread.
int32_t ConversePackIndex(uint64_t hashPack);
void SetConversePackIndex(uint64_t hashPack, int32_t index);
void ClearConversePacks();
// A bound kind-8 pack changed public state.
void ConversePackStateChanged(int32_t index, int32_t stateOld, int32_t stateNew);
bool FConversePackSpawned(int32_t index);
void ClearConversePackMask();

// The streaming-install content groups: the group of a file or pack name hash (255 when it
// belongs to none), and whether a group is there to read (false only for a known group
// not yet installed). While tracking is off every group counts as available.
uint8_t ContentGroupOfFile(uint64_t hashName);
bool FContentGroupAvailable(uint8_t group);
void SetContentGroupOfFile(uint64_t hashName, uint8_t group);
void SetContentGroupInstalled(uint8_t group, bool fInstalled);
extern bool g_fContentTracking;
