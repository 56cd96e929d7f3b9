#pragma once

// The storage device the game runs from: detected once at start-up, logged,
// published to the platform's system information, and deciding how
// DirectStorage is started. Main thread.

constexpr int kcchStorageDeviceName = 80;

// The device holding a path (host form): SSD and NVMe flags and its name.
// False when it cannot be determined.
bool FQueryStorageDevice(const char *pszPath, bool *pfSsd, bool *pfNvme, char *pszName, int cchName);

// Start-up phase 1, once, after the file access manager has started.
void LogStorageDevice();
