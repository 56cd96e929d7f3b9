#include "extern/qvapp/Src/qvdeviceprops.h"

#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/d3d12/d3d12.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qv {
namespace {

constexpr char kszPciDevices[] = "/sys/bus/pci/devices";
constexpr unsigned kPciClassDisplay = 0x03; // base class of display controllers

unsigned long ReadHex(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::string text;
    in >> text;
    return text.empty() ? 0 : std::strtoul(text.c_str(), nullptr, 16);
}

std::string ReadLine(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// The headless graphics device is this build's display adapter: it is listed
// like a PCI display controller, so the adapter in use is found among the
// machine's devices. It has no driver of its own to report.
void AppendHeadlessAdapters(std::vector<SQvDeviceProperties> *pOut)
{
    for (int i = 0; i < d3d12::AdapterCount(); ++i) {
        const d3d12::SAdapterDesc &desc = d3d12::PAdapter(i)->Desc();
        if (desc.fSoftware)
            continue;
        char szId[80];
        std::snprintf(szId, sizeof(szId), "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%08X&REV_%02X", desc.vendorId,
                      desc.deviceId, desc.subSysId, desc.revision);
        SQvDeviceProperties props;
        props.hardwareId = szId;
        props.deviceClass = "Display";
        props.description = WideToMultiByte(desc.description.c_str(), int(desc.description.size()), kcpUtf8);
        pOut->push_back(std::move(props));
    }
}

} // namespace

bool EnumerateDeviceProperties(const char *pszEnumerator, std::vector<SQvDeviceProperties> *pOut)
{
    pOut->clear();
    if (!pszEnumerator || std::strcmp(pszEnumerator, "PCI") != 0)
        return false;
    std::error_code ec;
    std::filesystem::directory_iterator it(kszPciDevices, ec);
    if (ec)
        return false;
    for (const std::filesystem::directory_entry &entry : it) {
        const std::filesystem::path &dir = entry.path();
        const unsigned long vendor = ReadHex(dir / "vendor");
        const unsigned long device = ReadHex(dir / "device");
        const unsigned long subVendor = ReadHex(dir / "subsystem_vendor");
        const unsigned long subDevice = ReadHex(dir / "subsystem_device");
        const unsigned long revision = ReadHex(dir / "revision");
        const unsigned long cls = ReadHex(dir / "class");
        char szId[80];
        std::snprintf(szId, sizeof(szId), "PCI\\VEN_%04lX&DEV_%04lX&SUBSYS_%04lX%04lX&REV_%02lX", vendor,
                      device, subDevice, subVendor, revision);
        SQvDeviceProperties props;
        props.hardwareId = szId;
        props.deviceClass = (cls >> 16) == kPciClassDisplay ? "Display" : "Other";
        const std::filesystem::path driver = std::filesystem::read_symlink(dir / "driver", ec);
        if (!ec) {
            props.driverKey = driver.filename().string();
            props.driverVersion =
                ReadLine(std::filesystem::path("/sys/module") / props.driverKey / "version");
        }
        char szDesc[80];
        std::snprintf(szDesc, sizeof(szDesc), "PCI device %04lx:%04lx (%s)", vendor, device,
                      dir.filename().c_str());
        props.description = szDesc;
        pOut->push_back(std::move(props));
    }
    AppendHeadlessAdapters(pOut);
    return true;
}

} // namespace qv
