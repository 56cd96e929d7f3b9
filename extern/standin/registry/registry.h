#pragma once

#include <cstdint>
#include <string>

// Stand-in for the current user's registry: a tree of keys holding 32-bit and text values,
// kept in one file under the per-user config root and rewritten atomically (a temporary file of
// its own, then rename) on every change, so values survive a restart. Key and value names
// compare without regard to ASCII case. Any thread may call; one lock guards the tree. Several
// processes may share the file, as they would the registry: each change is made under an
// exclusive lock on the file, over what is on disk then, and reads see what others wrote.
namespace reg {

struct SKeyHandle;
using HKey = SKeyHandle *;

// Result codes.
constexpr uint32_t kOk = 0;
constexpr uint32_t kNotFound = 2;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kMoreData = 234;
constexpr uint32_t kWriteFault = 29; // the change could not be saved and was not made

// Value types.
constexpr uint32_t kTypeSz = 1;    // text with its terminating zero
constexpr uint32_t kTypeDword = 4; // 4 bytes

// The root of the current user's tree; never needs closing.
HKey CurrentUser();
// The root of the machine's tree, which is read-only: this machine's facts where the program
// reads them ("SOFTWARE\Microsoft\Windows NT\CurrentVersion": the kernel release as
// CurrentMajorVersionNumber, CurrentMinorVersionNumber, CurrentBuild (text) and UBR, and the
// system's name as ProductName; "SOFTWARE\Microsoft\Cryptography": MachineGuid;
// "HARDWARE\DESCRIPTION\System\CentralProcessor\0": ProcessorNameString), filled from the
// host on first use. Creating keys or setting values there gives kAccessDenied. Never needs
// closing.
HKey LocalMachine();

// Opens an existing key below root ("A\B\C"; empty components are ignored).
uint32_t OpenKey(HKey root, const char *pszSubKey, HKey *phkOut);
// Opens the key, creating it and any missing parent first.
uint32_t CreateKey(HKey root, const char *pszSubKey, HKey *phkOut);
uint32_t CloseKey(HKey hk);

// Reads a value. Any of type, data and size may be null; with data, *pcbData is the buffer
// size on entry. A buffer too small gives kMoreData; the size needed is always returned.
uint32_t QueryValue(HKey hk, const char *pszName, uint32_t *pType, void *pvData, uint32_t *pcbData);
// Writes a value; the key must exist. On kWriteFault the tree keeps its previous value.
uint32_t SetValue(HKey hk, const char *pszName, uint32_t type, const void *pvData, uint32_t cbData);

// The file that holds the tree, under the config root of the per-user folders.
std::string StoreFilePath();

// Drops the tree from memory; the next call reads the file again, as a new process would.
void Unload();

// Test seam for the machine's tree: set or remove a value or a key with everything below it;
// ResetMachine brings back the host's facts.
void SetMachineValueForTest(const char *pszKey, const char *pszName, uint32_t type, const void *pvData,
                            uint32_t cbData);
void RemoveMachineValueForTest(const char *pszKey, const char *pszName);
void RemoveMachineKeyForTest(const char *pszKey);
void ResetMachine();

} // namespace reg
