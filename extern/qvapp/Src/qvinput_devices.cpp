#include "extern/qvapp/Src/qvinputdevices.h"
#include "extern/qvapp/Src/qvinputimpl.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/padlib/padhid.h"
#include "extern/padlib/padlib.h"
#include "extern/standin/hid/hid.h"
#include "extern/standin/devicetree/devicetree.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace qv {
namespace {

constexpr char kszChannel[] = "Input";
constexpr char kszEnumKey[] = "SYSTEM\\CurrentControlSet\\Enum\\";
constexpr char kszOemKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\Joystick\\OEM\\";
constexpr char kszXusbClass[] = "{EC87F1E3-C13B-4100-B5F7-8B84D54260CB}";
constexpr uint32_t kMicrosoftVendor = 0x045E;
constexpr size_t kcchDevicePrefix = 4; // "\\?\"

std::string Narrow(const std::u16string &text)
{
    return WideToMultiByte(text.data(), int(text.size()), kcpUtf8);
}

uint32_t HexAfter(const std::string &text, size_t pos)
{
    unsigned v = 0;
    if (pos == std::string::npos || std::sscanf(text.c_str() + pos + 4, "%4X", &v) != 1)
        return 0;
    return v;
}

class QvKeyboardDevice final : public QvDevice
{
public:
    using QvDevice::QvDevice;
    void Describe() override
    {
        LogChannel(
            kszChannel,
            "Keyboard            \"%s\"   type %d subType %d mode %d function %d indicators %d total %d",
            m_description.c_str(), m_info.keyboardType, m_info.keyboardSubType, m_info.keyboardMode,
            m_info.functionKeys, m_info.indicators, m_info.keysTotal);
    }
};

class QvMouseDevice final : public QvDevice
{
public:
    using QvDevice::QvDevice;
    void Describe() override
    {
        LogChannel(kszChannel,
                   "Mouse               \"%s\"   id %d buttons %d sampleRate %d horizontalWheel %s",
                   m_description.c_str(), m_info.mouseId, m_info.mouseButtons, m_info.sampleRate,
                   m_info.fHorizontalWheel ? "yes" : "no");
    }
};

class QvHumanInterfaceDevice : public QvDevice
{
public:
    using QvDevice::QvDevice;
    std::string ReadDescription(const std::string &guidText, size_t posVendor, size_t posProduct) override
    {
        if (posVendor != std::string::npos && posProduct != std::string::npos &&
            m_name.rfind("\\\\?\\HID#", 0) == 0) {
            const size_t end = m_name.find_first_of("#&", posProduct);
            const std::string ids =
                m_name.substr(posVendor, end == std::string::npos ? std::string::npos : end - posVendor);
            std::u16string text;
            uint32_t error = 0;
            if (devtree::ReadMachineString(kszOemKey + ids, "OEMName", &text, &error))
                return Narrow(text);
        }
        return QvDevice::ReadDescription(guidText, posVendor, posProduct);
    }
    void Describe() override
    {
        LogChannel(kszChannel,
                   "Human Input Device  \"%s\"   product %d vendor %d version %d usage %d usagePage %d",
                   m_description.c_str(), m_info.productId, m_info.vendorId, m_info.versionNumber,
                   m_info.usage, m_info.usagePage);
    }
};

class QvJoystickDevice final : public QvHumanInterfaceDevice
{
public:
    QvJoystickDevice(uint64_t handle, std::string name, const rawin::SDeviceInfo &info)
        : QvHumanInterfaceDevice(handle, std::move(name), info),
          m_fXInput(m_name.find("IG_") != std::string::npos)
    {
    }
    void Describe() override
    {
        LogChannel(
            kszChannel,
            "Joystick            \"%s\"   product %d vendor %d version %d usage %d usagePage %d xinput %s",
            m_description.c_str(), m_info.productId, m_info.vendorId, m_info.versionNumber, m_info.usage,
            m_info.usagePage, m_fXInput ? "yes" : "no");
    }

private:
    bool m_fXInput;
};

} // namespace

std::string QvDevice::ReadDescription(const std::string &, size_t, size_t)
{
    const size_t brace = m_name.find('{');
    if (m_name.size() < kcchDevicePrefix || brace == std::string::npos || brace < kcchDevicePrefix + 1)
        return "";
    std::string path = kszEnumKey + m_name.substr(kcchDevicePrefix, brace - 1 - kcchDevicePrefix);
    for (char &ch : path)
        if (ch == '#')
            ch = '\\';
    std::u16string value;
    uint32_t error = 0;
    if (!devtree::ReadMachineString(path, "DeviceDesc", &value, &error))
        return "";
    const size_t semi = value.rfind(u';');
    return Narrow(semi == std::u16string::npos ? value : value.substr(semi + 1));
}

bool QvDevice::FSetup()
{
    const size_t posVendor = m_name.find("VID_");
    const size_t posProduct =
        posVendor == std::string::npos ? std::string::npos : m_name.find("PID_", posVendor);
    if (posVendor != std::string::npos && posProduct != std::string::npos) {
        m_vendorId = HexAfter(m_name, posVendor);
        m_productId = HexAfter(m_name, posProduct);
    }
    const size_t open = m_name.find('{');
    const size_t close = open == std::string::npos ? std::string::npos : m_name.find('}', open);
    if (close == std::string::npos)
        return false;
    m_description = ReadDescription(m_name.substr(open, close - open + 1), posVendor, posProduct);
    if (m_description.empty()) {
        char sz[256];
        std::snprintf(sz, sizeof(sz), "VID_%04X&PID_%04X", m_vendorId, m_productId);
        m_description = sz;
    }
    return true;
}

void QvInputImpl::ReadDeviceInventory(const void *pvDeviceList)
{
    const auto &devices = *static_cast<const std::vector<rawin::SDevice> *>(pvDeviceList);
    for (size_t i = 0; i < devices.size(); ++i) {
        const rawin::SDevice &d = devices[i];
        if (d.fInfoFails)
            continue;
        std::unique_ptr<QvDevice> pdevice;
        if (d.info.type == rawin::kTypeMouse)
            pdevice = std::make_unique<QvMouseDevice>(d.handle, d.name, d.info);
        else if (d.info.type == rawin::kTypeKeyboard)
            pdevice = std::make_unique<QvKeyboardDevice>(d.handle, d.name, d.info);
        else if (d.name.find("VID_") != std::string::npos && d.name.find("PID_") != std::string::npos)
            pdevice = std::make_unique<QvJoystickDevice>(d.handle, d.name, d.info);
        else
            pdevice = std::make_unique<QvHumanInterfaceDevice>(d.handle, d.name, d.info);
        if (!pdevice->FSetup()) {
            LogChannel(kszChannel, "Failed to retrieve setup device %d.", int(i));
            continue;
        }
        pdevice->Describe();
        m_devices.push_back(std::move(pdevice));
    }
}

std::vector<SQvDeviceRecord> EnumerateDeviceProperties(const char *pszEnumerator, const std::u16string *pcontainer,
                                                       bool fInterfacePath)
{
    std::vector<SQvDeviceRecord> records;
    IPadHid *pHid = hid::Api();
    if (!pszEnumerator || std::strcmp(pszEnumerator, "HID") != 0 || !pHid)
        return records;
    void *pList = pHid->BeginEnumeration();
    char szPath[1024];
    std::vector<char16_t> text(kcbPadContainerText / 2);
    for (uint32_t i = 0; pHid->EnumeratePath(pList, i, szPath, sizeof(szPath)); ++i) {
        if (pcontainer) {
            const uint32_t cb = pHid->ContainerId(pList, i, text.data(), uint32_t(text.size() * 2));
            const std::u16string container = cb ? std::u16string(text.data()) : std::u16string();
            if (container != *pcontainer)
                continue;
        }
        SQvDeviceRecord record;
        record.setupClass = u"HIDClass";
        if (const PadHidHandle h = pHid->Open(szPath)) {
            PadHidAttributes attr{};
            if (pHid->GetAttributes(h, &attr)) {
                char szId[40];
                std::snprintf(szId, sizeof(szId), "HID\\VID_%04X&PID_%04X", attr.vendorId, attr.productId);
                record.hardwareId.assign(szId, szId + std::strlen(szId));
            }
            pHid->Close(h);
        }
        // "\\?\HID#VID_045E&PID_0B13#7&1a2b&0&0000#{guid}" is the interface of the device
        // instance "HID\VID_045E&PID_0B13\7&1a2b&0&0000".
        std::string path(szPath);
        const size_t ichGuid = path.find("#{");
        if (path.compare(0, kcchDevicePrefix, "\\\\?\\") == 0 && ichGuid != std::string::npos) {
            std::string instance = path.substr(kcchDevicePrefix, ichGuid - kcchDevicePrefix);
            for (char &ch : instance)
                if (ch == '#')
                    ch = '\\';
            record.instanceId.assign(instance.begin(), instance.end());
        }
        if (fInterfacePath)
            record.interfacePath.assign(path.begin(), path.end());
        records.push_back(std::move(record));
    }
    pHid->EndEnumeration(pList);
    return records;
}

void EnumerateXboxReceivers()
{
    std::vector<devtree::SInterfaceDevice> devices;
    uint32_t error = 0;
    if (!devtree::ListInterfaceDevices(kszXusbClass, "USB", &devices, &error)) {
        LogChannel(kszChannel, "Call to SetupDiGetClassDevsW failed");
        return;
    }
    LogChannel("XInput", "Enumerating available xusb hid devices:\n");
    for (const devtree::SInterfaceDevice &d : devices) {
        if (d.fReadFails)
            continue;
        const std::string hardwareId = Narrow(d.hardwareId);
        const size_t posVendor = hardwareId.find("VID_");
        if (HexAfter(hardwareId, posVendor) != kMicrosoftVendor)
            continue;
        LogChannel("Xinput", "Found device: %s(%s),%s \n\t%s\n", Narrow(d.classGuid).c_str(),
                   hardwareId.c_str(), Narrow(d.description).c_str(), Narrow(d.instanceId).c_str());
    }
}

} // namespace qv
