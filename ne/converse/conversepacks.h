#pragma once

#include <cstdint>

// The streaming-install content groups: the group of a file or pack name hash (255 when it
// belongs to none), and whether a group is there to read (false only for a known group
// not yet installed). While tracking is off every group counts as available.
uint8_t ContentGroupOfFile(uint64_t hashName);
bool FContentGroupAvailable(uint8_t group);
void SetContentGroupOfFile(uint64_t hashName, uint8_t group);
void SetContentGroupInstalled(uint8_t group, bool fInstalled);
extern bool g_fContentTracking;
