#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stand-in for the machine's read-only side of the device tree, headless: the local machine's
// registry values that describe devices and keyboard layouts, and the device-interface lists of
// the setup interface. By default it describes only the US keyboard layout; tests fill the rest.
// Any thread may call; one lock guards the state.
namespace devtree {

constexpr uint32_t kErrorFileNotFound = 2;

// A text value under the local machine's root ("SYSTEM\CurrentControlSet\...", any case).
bool ReadMachineString(const std::string &keyPath, const std::string &valueName, std::u16string *pOut,
                       uint32_t *pError);

// A present device of a device-interface class.
struct SInterfaceDevice
{
    std::string interfaceClass; // "{EC87F1E3-...}"
    std::string enumerator;     // "USB"
    std::u16string classGuid;   // the device's setup class
    std::u16string hardwareId;  // "USB\VID_045E&PID_028E&REV_0114"
    std::u16string description;
    std::u16string instanceId;
    bool fReadFails = false; // its properties cannot be read
};
// The present devices of an interface class under an enumerator; false with the error code
// when the list cannot be made.
bool ListInterfaceDevices(const std::string &interfaceClass, const std::string &enumerator,
                          std::vector<SInterfaceDevice> *pOut, uint32_t *pError);

// Test seams.
void SetMachineString(const std::string &keyPath, const std::string &valueName, const std::u16string &text);
void AddInterfaceDevice(const SInterfaceDevice &device);
void SetListError(uint32_t error);
void Reset();

} // namespace devtree
