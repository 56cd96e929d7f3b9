#include "extern/standin/rawinput/rawinput.h"

#include "extern/standin/window/window.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace rawin {
namespace {

constexpr uint32_t kErrorInvalidParameter = 87;
constexpr HKL khklUsEnglish = 0x04090409;

struct SState
{
    std::mutex lock;
    std::vector<SDevice> devices;
    uint32_t deviceListError = 0;
    uint32_t registerError = 0;
    int cRegistration = 0;
    HKL hkl = khklUsEnglish;
    std::map<HKL, std::u16string> layoutNames;
    uint32_t layoutNameError = 0;
    std::map<uint16_t, std::u16string> languageNames;
    std::map<uint32_t, std::u16string> keyNames;
    std::map<uint32_t, uint32_t> vkScans;
    uint32_t delay = 1;
    uint32_t speed = 31;
};

SState &State()
{
    static SState *s_pstate = new SState; // never destroyed: any thread may call late
    return *s_pstate;
}

void SetDefaults(SState &s)
{
    s.devices.clear();
    SDevice keyboard{};
    keyboard.handle = 0x101;
    keyboard.name =
        "\\\\?\\HID#VID_1A2B&PID_0101&MI_00#7&1a2b3c4d&0&0000#{884b96c3-56ef-11d1-bc8c-00a0c91405dd}";
    keyboard.info.type = kTypeKeyboard;
    keyboard.info.keyboardType = 4;
    keyboard.info.functionKeys = 12;
    keyboard.info.indicators = 3;
    keyboard.info.keysTotal = 101;
    s.devices.push_back(keyboard);
    SDevice mouse{};
    mouse.handle = 0x102;
    mouse.name = "\\\\?\\HID#VID_1A2B&PID_0102#7&2b3c4d5e&0&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
    mouse.info.type = kTypeMouse;
    mouse.info.mouseId = 256;
    mouse.info.mouseButtons = 5;
    mouse.info.sampleRate = 0;
    mouse.info.fHorizontalWheel = true;
    s.devices.push_back(mouse);
    s.deviceListError = s.registerError = s.layoutNameError = 0;
    s.cRegistration = 0;
    s.hkl = khklUsEnglish;
    s.layoutNames = {{khklUsEnglish, u"00000409"}};
    s.languageNames = {{0x0409, u"English (United States)"}};
    s.keyNames.clear();
    s.vkScans = {{0x13, 0xE11D}};
    s.delay = 1;
    s.speed = 31;
}

SState &Ready()
{
    static const bool s_fDefaults = [] {
        SetDefaults(State());
        return true;
    }();
    (void)s_fDefaults;
    return State();
}

} // namespace

SRawInput KeyRecord(uint16_t makeCode, uint16_t flags, uint16_t vkey)
{
    SRawInput rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.header.type = kTypeKeyboard;
    rec.header.cbSize = uint32_t(sizeof(rec));
    rec.data.keyboard.makeCode = makeCode;
    rec.data.keyboard.flags = flags;
    rec.data.keyboard.vkey = vkey;
    return rec;
}

SRawInput MouseRecord(uint16_t flags, uint16_t buttonFlags, int16_t buttonData, int32_t lastX, int32_t lastY,
                      uint32_t extraInformation)
{
    SRawInput rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.header.type = kTypeMouse;
    rec.header.cbSize = uint32_t(sizeof(rec));
    rec.data.mouse.flags = flags;
    rec.data.mouse.buttonFlags = buttonFlags;
    rec.data.mouse.buttonData = buttonData;
    rec.data.mouse.lastX = lastX;
    rec.data.mouse.lastY = lastY;
    rec.data.mouse.extraInformation = extraInformation;
    return rec;
}

bool SendMouseMove(int32_t dx, int32_t dy, uint32_t extraInformation)
{
    const SRawInput rec = MouseRecord(0, 0, 0, dx, dy, extraInformation);
    wnd::HWnd hwnd = wnd::GetForegroundWindow();
    return hwnd && wnd::SubmitRawInput(hwnd, &rec, uint32_t(sizeof(rec)));
}

bool GetRawInputDeviceList(std::vector<SDevice> *pOut, uint32_t *pError)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    *pError = s.deviceListError;
    if (s.deviceListError)
        return false;
    *pOut = s.devices;
    return true;
}

bool RegisterRawInputDevices(const SRawInputDevice *pDevices, uint32_t cDevice, uint32_t *pError)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    *pError = s.registerError;
    if (!s.registerError && (!pDevices || cDevice == 0))
        *pError = kErrorInvalidParameter;
    if (*pError)
        return false;
    ++s.cRegistration;
    return true;
}

HKL GetKeyboardLayout()
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.hkl;
}

HKL ActivateKeyboardLayout(HKL hkl)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    const HKL prev = s.hkl;
    s.hkl = hkl;
    return prev;
}

bool GetKeyboardLayoutName(std::u16string *pOut, uint32_t *pError)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    *pError = s.layoutNameError;
    if (s.layoutNameError)
        return false;
    auto it = s.layoutNames.find(s.hkl);
    if (it != s.layoutNames.end()) {
        *pOut = it->second;
        return true;
    }
    // A layout without its own name is named by its language, as the system's default layouts are.
    char sz[9];
    std::snprintf(sz, sizeof(sz), "%08X", unsigned(s.hkl & 0xFFFF));
    pOut->assign(sz, sz + 8);
    return true;
}

bool GetLanguageName(uint16_t langId, std::u16string *pOut, uint32_t *pError)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.languageNames.find(langId);
    *pError = it == s.languageNames.end() ? kErrorInvalidParameter : 0;
    if (*pError)
        return false;
    *pOut = it->second;
    return true;
}

std::u16string GetKeyNameText(int32_t lParam)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.keyNames.find(uint32_t(lParam) >> 16);
    return it == s.keyNames.end() ? std::u16string() : it->second;
}

uint32_t MapVirtualKeyToScanEx(uint32_t vk)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.vkScans.find(vk);
    return it == s.vkScans.end() ? 0 : it->second;
}

uint32_t KeyboardDelay()
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.delay;
}

uint32_t KeyboardSpeed()
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.speed;
}

void AddDevice(const SDevice &device)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    s.devices.push_back(device);
}

void ClearDevices()
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    s.devices.clear();
}

void SetDeviceListError(uint32_t error)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    s.deviceListError = error;
}

void SetRegisterError(uint32_t error)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    s.registerError = error;
}

int RegistrationCount()
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.cRegistration;
}

void SetLayout(HKL hkl, const std::u16string &layoutName)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    s.layoutNames[hkl] = layoutName;
    s.hkl = hkl;
}

void SetLayoutNameError(uint32_t error)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    s.layoutNameError = error;
}

void SetLanguageName(uint16_t langId, const std::u16string &name)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    s.languageNames[langId] = name;
}

void SetKeyName(uint32_t scanWithExtended, const std::u16string &name)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    s.keyNames[scanWithExtended] = name;
}

void SetVirtualKeyScan(uint32_t vk, uint32_t scan)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    s.vkScans[vk] = scan;
}

void SetKeyboardRepeat(uint32_t delay, uint32_t speed)
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    s.delay = delay;
    s.speed = speed;
}

void Reset()
{
    SState &s = Ready();
    std::lock_guard<std::mutex> guard(s.lock);
    SetDefaults(s);
}

} // namespace rawin
