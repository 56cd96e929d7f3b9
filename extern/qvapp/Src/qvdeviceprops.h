#pragma once

#include <string>
#include <vector>

// The devices present on the machine with the properties the platform layer asks about.
// Pure reads of the system's device tree; safe on any thread.
namespace qv {

struct SQvDeviceProperties
{
    std::string hardwareId;  // "PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssssss&REV_rr"
    std::string deviceClass; // "Display" for display adapters
    std::string driverKey;   // the driver's name; empty without a driver
    std::string description;
    std::string driverVersion; // as the driver reports it; empty when it does not
};

// The present devices of an enumerator ("PCI"); other enumerators list nothing here.
bool EnumerateDeviceProperties(const char *pszEnumerator, std::vector<SQvDeviceProperties> *pOut);

} // namespace qv
