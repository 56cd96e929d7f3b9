#pragma once

#include <cstdint>
#include <string>

// The machine's read-only tree behind reg::LocalMachine(): facts of this machine in the places
// the program reads them from, filled from the host (uname, /proc, /etc/machine-id) on first use.
// Nothing the program calls changes it; tests change it through the seam in registry.h.
namespace reg {

// Whether the key at this path (components joined by "\") exists.
bool FMachineKeyExists(const std::string &path);
// QueryValue on the machine tree.
uint32_t MachineQueryValue(const std::string &path, const char *pszName, uint32_t *pType, void *pvData,
                           uint32_t *pcbData);

} // namespace reg
