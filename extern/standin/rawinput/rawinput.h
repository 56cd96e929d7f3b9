#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stand-in for the raw-input and keyboard interfaces of the window system, headless: the
// raw-input record that a raw-input message carries (tests build records and hand them to the
// window stand-in's SubmitRawInput), the raw-input device list, registration of a window for
// keyboard and mouse input, the keyboard layout with its name, language and key names, and the
// keyboard repeat settings. By default one keyboard and one mouse are attached and the layout
// is US English; tests change all of it through the seams below. Any thread may call; one lock
// guards the state.
namespace rawin {

// Device and record types.
constexpr uint32_t kTypeMouse = 0;
constexpr uint32_t kTypeKeyboard = 1;
constexpr uint32_t kTypeHid = 2;

struct SRawInputHeader
{
    uint32_t type;
    uint32_t cbSize;
    uint64_t hDevice;
    uint64_t wParam;
};
static_assert(sizeof(SRawInputHeader) == 24);

// Keyboard record flags.
constexpr uint16_t kKeyBreak = 0x01;
constexpr uint16_t kKeyE0 = 0x02;
constexpr uint16_t kKeyE1 = 0x04;

struct SRawKeyboard
{
    uint16_t makeCode;
    uint16_t flags;
    uint16_t reserved;
    uint16_t vkey;
    uint32_t message;
    uint32_t extraInformation;
};

// Mouse record flags (movement) and button flags.
constexpr uint16_t kMouseMoveAbsolute = 0x01;
constexpr uint16_t kMouseVirtualDesktop = 0x02;
constexpr uint16_t kLeftDown = 0x0001;
constexpr uint16_t kLeftUp = 0x0002;
constexpr uint16_t kRightDown = 0x0004;
constexpr uint16_t kRightUp = 0x0008;
constexpr uint16_t kMiddleDown = 0x0010;
constexpr uint16_t kMiddleUp = 0x0020;
constexpr uint16_t kButton4Down = 0x0040;
constexpr uint16_t kButton4Up = 0x0080;
constexpr uint16_t kButton5Down = 0x0100;
constexpr uint16_t kButton5Up = 0x0200;
constexpr uint16_t kWheel = 0x0400;
constexpr uint16_t kHWheel = 0x0800;

struct SRawMouse
{
    uint16_t flags;
    uint16_t buttonFlags;
    int16_t buttonData; // wheel delta, 120 a notch
    uint16_t reserved;
    uint32_t rawButtons;
    int32_t lastX;
    int32_t lastY;
    uint32_t extraInformation;
};

struct SRawInput
{
    SRawInputHeader header;
    union {
        SRawMouse mouse;
        SRawKeyboard keyboard;
    } data;
};

// A record of one key event or mouse event, ready to submit.
SRawInput KeyRecord(uint16_t makeCode, uint16_t flags, uint16_t vkey);
SRawInput MouseRecord(uint16_t flags, uint16_t buttonFlags, int16_t buttonData, int32_t lastX, int32_t lastY,
                      uint32_t extraInformation = 0);

// Injects one relative mouse movement as the system's input-injection call does: the window
// with the focus receives it as a raw-input message with this extra information.
bool SendMouseMove(int32_t dx, int32_t dy, uint32_t extraInformation);

// Devices.
struct SDeviceInfo
{
    uint32_t type;
    // keyboard
    uint32_t keyboardType, keyboardSubType, keyboardMode, functionKeys, indicators, keysTotal;
    // mouse
    uint32_t mouseId, mouseButtons, sampleRate;
    bool fHorizontalWheel;
    // other devices
    uint32_t vendorId, productId, versionNumber;
    uint16_t usagePage, usage;
};

struct SDevice
{
    uint64_t handle;
    std::string name; // "\\?\HID#VID_045E&PID_02EA#...#{guid}"
    SDeviceInfo info;
    bool fInfoFails = false; // the device's information cannot be read
};

// The attached devices in list order; false with the error code when the list cannot be read.
bool GetRawInputDeviceList(std::vector<SDevice> *pOut, uint32_t *pError);
// One entry for keyboards (usage page 1, usage 6) and one for mice (page 1, usage 2).
struct SRawInputDevice
{
    uint16_t usagePage;
    uint16_t usage;
    uint32_t flags;
    void *hwndTarget;
};
bool RegisterRawInputDevices(const SRawInputDevice *pDevices, uint32_t cDevice, uint32_t *pError);

// Keyboard layout. A layout handle carries the language id in its low word.
using HKL = uint64_t;
HKL GetKeyboardLayout();
HKL ActivateKeyboardLayout(HKL hkl);
// The 8-character identifier of the active layout ("00000409"); false with the error code.
bool GetKeyboardLayoutName(std::u16string *pOut, uint32_t *pError);
// The language's display name; false with the error code for an unknown language.
bool GetLanguageName(uint16_t langId, std::u16string *pOut, uint32_t *pError);
// The name the layout gives a key: lParam carries the scan code (with 0x100 for extended keys)
// in bits 16 and up. Empty when the key has no name.
std::u16string GetKeyNameText(int32_t lParam);
// The scan code of a virtual key, with 0xE000 or 0xE100 for prefixed keys; 0 when unknown.
uint32_t MapVirtualKeyToScanEx(uint32_t vk);
// Repeat delay 0-3 and repeat speed 0-31.
uint32_t KeyboardDelay();
uint32_t KeyboardSpeed();

// Test seams.
void AddDevice(const SDevice &device);
void ClearDevices();
void SetDeviceListError(uint32_t error); // 0: the list reads
void SetRegisterError(uint32_t error);   // 0: registration works
int RegistrationCount();                 // successful registrations so far
void SetLayout(HKL hkl, const std::u16string &layoutName);
void SetLayoutNameError(uint32_t error);
void SetLanguageName(uint16_t langId, const std::u16string &name);
void SetKeyName(uint32_t scanWithExtended, const std::u16string &name);
void SetVirtualKeyScan(uint32_t vk, uint32_t scan);
void SetKeyboardRepeat(uint32_t delay, uint32_t speed);
void Reset();

} // namespace rawin
