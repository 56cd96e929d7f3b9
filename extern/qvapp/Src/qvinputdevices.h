#pragma once

#include "extern/standin/rawinput/rawinput.h"

#include <cstdint>
#include <string>
#include <vector>

// The raw-input device inventory that the input service writes to the log at start-up, and the
// listing of Xbox receivers at the end of the pad set-up. Game thread, start-up only.
namespace qv {

// One device of the device tree with the properties a pad asks about.
struct SQvDeviceRecord
{
    std::u16string hardwareId;
    std::u16string setupClass;
    std::u16string driverKey;
    std::u16string friendlyName;
    std::u16string description;
    std::u16string instanceId;
    std::u16string interfacePath; // empty unless asked for and found
};

// The devices of a PnP enumerator, as records. Only "HID" lists devices here, from the system's
// HID stack; with a container id only the devices of that container (exact match), and with
// fInterfacePath each record carries the interface path to open it by. Any thread.
std::vector<SQvDeviceRecord> EnumerateDeviceProperties(const char *pszEnumerator, const std::u16string *pcontainer,
                                                       bool fInterfacePath);

class QvDevice
{
public:
    QvDevice(uint64_t handle, std::string name, const rawin::SDeviceInfo &info)
        : m_handle(handle), m_name(std::move(name)), m_info(info)
    {
    }
    virtual ~QvDevice() = default;
    // The text between the braces of the name (inclusive), and where "VID_" and "PID_" stand.
    virtual std::string ReadDescription(const std::string &guidText, size_t posVendor, size_t posProduct);
    virtual void Describe() = 0;

    // Fills the description; false when the name holds no interface id in braces.
    bool FSetup();
    const std::string &Description() const { return m_description; }

    uint64_t m_handle;
    std::string m_name;
    rawin::SDeviceInfo m_info; // as read from the raw-input list
    std::string m_description;
    uint32_t m_vendorId = 0;
    uint32_t m_productId = 0;
};

// Logs every Microsoft receiver among the present devices of the Xbox receiver class.
void EnumerateXboxReceivers();

} // namespace qv
