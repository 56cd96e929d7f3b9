#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvinputimpl.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvswapchain.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/rawinput/rawinput.h"
#include "extern/standin/window/window.h"
#include "ne/core/platform_time.h"

#include <cmath>
#include <cstring>
#include <cwctype>

// Keyboard and mouse: raw-input registration, raw events into the key and mouse tables, typed
// characters, the cursor and its smoothing, key repeat and the names of codes.
namespace qv {
namespace {

constexpr char kszChannel[] = "Input";
constexpr char kszChannelKeyboard[] = "ProcessKeyboard";
constexpr uint32_t kWmInputLangChange = 0x51;
constexpr uint32_t kWmInput = 0xFF;
constexpr uint32_t kWmChar = 0x102;
constexpr uint32_t kWmUniChar = 0x109;
constexpr uint32_t kWmLButtonDblClk = 0x203;
constexpr uint32_t kWmRButtonDblClk = 0x206;
constexpr uint32_t kWmMButtonDblClk = 0x209;
constexpr uint32_t kWmDeviceChange = 0x219;
constexpr int32_t kgrfDoubleClick = 0x10;
constexpr uint16_t kVkTab = 9;
constexpr uint16_t kVkReturn = 13;
constexpr uint16_t kVkPause = 0x13;
constexpr uint16_t kVkF4 = 115;
constexpr uint16_t kVkLWin = 91;
constexpr uint16_t kVkRWin = 92;
constexpr uint16_t kVkNone = 255;
constexpr uint16_t kMakeCodeIntl = 0x7D;
constexpr int32_t kKeyTab = 15;
constexpr int32_t kKeyLShift = 42;
constexpr int32_t kKeyRShift = 54;
constexpr int32_t kKeyLAlt = 56;
constexpr int32_t kKeyRAlt = 184;
constexpr int32_t kKeyLCtrl = 29;
constexpr int32_t kKeyRCtrl = 157;
constexpr int32_t kKeyPause = 197;
constexpr uint32_t kSteamCursorMarker = 0xFA0F; // put on the menu cursor's injected moves
constexpr float kWheelNotch = 120.0f;
constexpr float kCursorMovedDistanceSq = 8.0f;
constexpr float kSmootherEpsilon = 0.00001f;
constexpr size_t kcchKeyNameStart = 256;
constexpr uint32_t kUnicodeNoChar = 0xFFFF; // WM_UNICHAR's probe

bool FDown(int32_t state)
{
    return (state & 4) != 0;
}

bool FHighSurrogate(uint32_t cp)
{
    return cp >= 0xD800 && cp <= 0xDBFF;
}

bool FLowSurrogate(uint32_t cp)
{
    return cp >= 0xDC00 && cp <= 0xDFFF;
}

bool FExtendedKeyName(int32_t code)
{
    static constexpr int32_t kaExtended[] = {69,  86,  141, 156, 157, 179, 181, 183, 184, 199, 200,
                                             201, 203, 205, 207, 208, 209, 210, 211, 219, 220, 221};
    for (int32_t c : kaExtended)
        if (c == code)
            return true;
    return false;
}

std::string ErrorTextOf(uint32_t code)
{
    return wnd::ErrorText(code);
}

} // namespace

// Mouse smoother.

void MouseSmoother::Setup(float *px, float *py, float periodIn)
{
    pOutX = px;
    pOutY = py;
    period = periodIn;
    Reset();
}

void MouseSmoother::Add(float dx, float dy)
{
    Advance(0.0f);
    pendingX += dx;
    pendingY += dy;
    rateX = pendingX / period;
    rateY = pendingY / period;
    remaining = period;
}

void MouseSmoother::Advance(float step)
{
    const int64_t now = ksd::Platform::MonotonicTicks();
    float elapsed = float(double(ksd::Platform::NsFromTicks(now - lastTicks)) * 1e-9);
    if (step > elapsed)
        elapsed = step;
    lastTicks = now;
    const float f = std::min(remaining, elapsed);
    pendingX -= f * rateX;
    pendingY -= f * rateY;
    *pOutX += f * rateX;
    *pOutY += f * rateY;
    remaining -= f;
    if (remaining < kSmootherEpsilon)
        rateX = rateY = 0.0f;
}

void MouseSmoother::Reset()
{
    pendingX = pendingY = rateX = rateY = remaining = 0.0f;
    lastTicks = ksd::Platform::MonotonicTicks();
}

// Raw input set-up.

bool QvInputImpl::FSetupRawInput()
{
    m_hkl = rawin::GetKeyboardLayout();
    QueryKeyboardLayout();
    std::vector<rawin::SDevice> devices;
    uint32_t error = 0;
    if (!rawin::GetRawInputDeviceList(&devices, &error)) {
        LogChannel(kszChannel,
                   "ERROR: Failed to retrieve list of raw input devices. (Error: \"%s\" code: 0x%08x)",
                   ErrorTextOf(error).c_str(), error);
        return false;
    }
    ReadDeviceInventory(&devices);
    return FRegisterRawInput();
}

bool QvInputImpl::FRegisterRawInput()
{
    const rawin::SRawInputDevice aDevice[2] = {{1, 6, 0, m_hwnd}, {1, 2, 0, m_hwnd}};
    uint32_t error = 0;
    if (rawin::RegisterRawInputDevices(aDevice, 2, &error))
        return true;
    LogChannel(kszChannel, "ERROR: Failed to register raw input devices. (Error: \"%s\" code: 0x%08x)",
               ErrorTextOf(error).c_str(), error);
    return false;
}

bool QvInputImpl::FSetWindow(wnd::SWnd *hwnd)
{
    m_hwnd = hwnd;
    return FRegisterRawInput();
}

// Window messages.

bool QvInputImpl::FHandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                       const void *pvRawInput)
{
    switch (message) {
    case kWmInputLangChange:
        m_hkl = uint64_t(lParam);
        rawin::ActivateKeyboardLayout(m_hkl);
        LogChannel(kszChannel, "Input language was changed.");
        QueryKeyboardLayout();
        m_fLayoutChanged = 1;
        return true;
    case kWmInput: {
        if (!pvRawInput)
            return true;
        rawin::SRawInputHeader header;
        std::memcpy(&header, pvRawInput, sizeof(header));
        if (header.type == rawin::kTypeKeyboard)
            OnRawKeyboard(pvRawInput);
        else if (header.type == rawin::kTypeMouse)
            OnRawMouse(pvRawInput);
        return true;
    }
    case kWmChar:
    case kWmUniChar: {
        uint32_t cp = uint32_t(wParam);
        if (message == kWmUniChar && cp == kUnicodeNoChar)
            return true;
        // A character outside the basic plane arrives as two character messages; the pair is
        // one code point.
        if (message == kWmChar && FHighSurrogate(cp)) {
            m_pendingHighSurrogate = cp;
            return true;
        }
        if (message == kWmChar && FLowSurrogate(cp) && m_pendingHighSurrogate) {
            cp = 0x10000 + ((m_pendingHighSurrogate - 0xD800) << 10) + (cp - 0xDC00);
        }
        m_pendingHighSurrogate = 0;
        // The repeat count is the low word of lParam; a held key reports many characters at once.
        const uint32_t cRepeat = std::max<uint32_t>(uint32_t(lParam) & 0xFFFF, 1);
        m_typedText.insert(m_typedText.end(), cRepeat, cp);
        return true;
    }
    case kWmLButtonDblClk:
        m_mouse[1] |= kgrfDoubleClick;
        return true;
    case kWmRButtonDblClk:
        m_mouse[2] |= kgrfDoubleClick;
        return true;
    case kWmMButtonDblClk:
        m_mouse[0] |= kgrfDoubleClick;
        return true;
    case kWmDeviceChange:
        return true;
    default:
        return false;
    }
}

bool QvInputImpl::FPlayer0GamepadOnly() const
{
    return m_players[0].allowedKind == kDeviceKindGamepad;
}

void QvInputImpl::OnRawKeyboard(const void *pvRecord)
{
    rawin::SRawInput rec;
    std::memcpy(&rec, pvRecord, sizeof(rec));
    const rawin::SRawKeyboard &kb = rec.data.keyboard;
    m_msLastInput = wnd::GetTickCount();

    const bool fAltDown = FDown(ButtonState(kKeyLAlt, 0)) || FDown(ButtonState(kKeyRAlt, 0));
    if (fAltDown && (kb.vkey == kVkTab || kb.vkey == kVkReturn || kb.vkey == kVkF4))
        return;
    if (kb.vkey == kVkLWin || kb.vkey == kVkRWin)
        return;
    if (kb.vkey == kVkNone && kb.makeCode != kMakeCodeIntl)
        return;

    int32_t code = kb.makeCode & 0x7F;
    if (kb.flags & rawin::kKeyE0)
        code |= 0x80;
    if (kb.flags & rawin::kKeyE1) {
        if (kb.vkey == kVkPause) {
            code = kKeyPause;
        } else {
            code = int32_t(rawin::MapVirtualKeyToScanEx(kb.vkey));
        }
    }
    const bool fMake = !(kb.flags & rawin::kKeyBreak);

    if (m_pgame) {
        const bool fMods = !FPlayer0GamepadOnly();
        const bool fShift = fMods && (FDown(m_keys[kKeyLShift]) || FDown(m_keys[kKeyRShift]));
        const bool fAlt = fMods && (FDown(m_keys[kKeyLAlt]) || FDown(m_keys[kKeyRAlt]));
        const bool fCtrl = fMods && (FDown(m_keys[kKeyLCtrl]) || FDown(m_keys[kKeyRCtrl]));
        m_pgame->OnKeyEvent(kb.vkey, fMake, fShift, fAlt, fCtrl);
    }

    if (code == kKeyTab && (FDown(m_keys[kKeyRShift]) || (FDown(m_keys[kKeyLShift]) && FSteamInitialized())))
        return; // the Steam overlay's shortcut

    if (code < 0 || code >= kcKeyCode) {
        LogChannel(kszChannelKeyboard, "ERROR: Scancode 0x%08x is out of bounds.", unsigned(code));
    } else {
        int32_t &state = m_keys[size_t(code)];
        if (fMake)
            state = 6;
        else
            state = FDown(state) ? 9 : 1;
    }
    SwitchToKeyboardMouse();
}

void QvInputImpl::OnRawMouse(const void *pvRecord)
{
    rawin::SRawInput rec;
    std::memcpy(&rec, pvRecord, sizeof(rec));
    const rawin::SRawMouse &m = rec.data.mouse;
    m_msLastInput = wnd::GetTickCount();
    const bool fAllZero = !m.flags && !m.buttonFlags && !m.buttonData && !m.rawButtons && !m.lastX &&
                          !m.lastY && !m.extraInformation;
    if (!fAllZero) {
        m_fSteamCursorEvent = m.extraInformation == kSteamCursorMarker;
        if (m.buttonFlags && m_fCursorInside) {
            SwitchToKeyboardMouse();
            const bool fSwapped = wnd::GetSystemMetrics(wnd::kSmSwapButton) != 0;
            struct
            {
                uint16_t down, up;
                int index;
            } const aButton[] = {
                {rawin::kLeftDown, rawin::kLeftUp, fSwapped ? 2 : 1},
                {rawin::kRightDown, rawin::kRightUp, fSwapped ? 1 : 2},
                {rawin::kMiddleDown, rawin::kMiddleUp, 0},
                {rawin::kButton4Down, rawin::kButton4Up, 3},
                {rawin::kButton5Down, rawin::kButton5Up, 4},
            };
            for (const auto &button : aButton) {
                int32_t &state = m_mouse[size_t(button.index)];
                const bool fWasDown = FDown(state);
                if (m.buttonFlags & button.down)
                    state = fWasDown ? state | 4 : (state & kgrfDoubleClick) | 2 | 4;
                if (m.buttonFlags & button.up)
                    state = (state & kgrfDoubleClick) | 9;
                const bool fIsDown = FDown(state);
                if (m_pgame && fIsDown != fWasDown && button.index <= 2)
                    m_pgame->OnMouseButton(300 + button.index, fIsDown);
            }
            auto addNotches = [](int32_t *pcounter, int32_t delta) {
                if (delta >= 120)
                    *pcounter += (delta + 119) / 120;
            };
            if (m.buttonFlags & rawin::kWheel) {
                m_pointer[9] = float(m.buttonData) / kWheelNotch;
                addNotches(&m_wheelNotches[0], m.buttonData);
                addNotches(&m_wheelNotches[1], -int32_t(m.buttonData));
                if (m_pgame)
                    m_pgame->OnMouseWheel(m.buttonData);
            }
            if (m.buttonFlags & rawin::kHWheel) {
                SwitchToKeyboardMouse();
                m_pointer[8] = float(m.buttonData) / kWheelNotch;
                addNotches(&m_wheelNotches[3], m.buttonData);
                addNotches(&m_wheelNotches[2], -int32_t(m.buttonData));
            }
        }
    }

    float dx = 0.0f, dy = 0.0f;
    bool fMove = false;
    if (m.flags & rawin::kMouseMoveAbsolute) {
        const bool fVirtual = (m.flags & rawin::kMouseVirtualDesktop) != 0;
        const int64_t cx = wnd::GetSystemMetrics(fVirtual ? wnd::kSmCxVirtualScreen : wnd::kSmCxFullScreen);
        const int64_t cy = wnd::GetSystemMetrics(fVirtual ? wnd::kSmCyVirtualScreen : wnd::kSmCyFullScreen);
        const float x = float((int64_t(m.lastX) & 0xFFFF) * cx / 65536);
        const float y = float((int64_t(m.lastY) & 0xFFFF) * cy / 65536);
        if (m_fAbsoluteMode) {
            dx = x - m_absPrevX;
            dy = y - m_absPrevY;
            fMove = true;
        } else {
            m_fAbsoluteMode = 1;
        }
        m_absPrevX = x;
        m_absPrevY = y;
    } else if (m.flags == 0) {
        if (m_fAbsoluteMode && (m.lastX || m.lastY))
            m_fAbsoluteMode = 0;
        if (!m_fAbsoluteMode) {
            dx = float(m.lastX);
            dy = float(m.lastY);
            fMove = true;
        }
    }
    if (fMove && (dx != 0.0f || dy != 0.0f)) {
        if (m_fSmoothing) {
            m_smoother.Add(dx, dy);
        } else {
            m_pointer[6] += dx;
            m_pointer[7] += dy;
        }
    }
}

// The cursor.

void QvInputImpl::UpdateCursor()
{
    IQvApp *papp = GetApp();
    if (papp && papp->FInputBlocked()) {
        m_fCursorMoved = 0;
        return;
    }
    wnd::SPoint pt{};
    wnd::GetPhysicalCursorPos(&pt);
    wnd::PhysicalToLogicalPoint(m_hwnd, &pt);
    m_pointer[4] = float(pt.x);
    m_pointer[5] = float(pt.y);
    wnd::ScreenToClient(m_hwnd, &pt);
    m_pointer[2] = float(pt.x);
    m_pointer[3] = float(pt.y);
    const float dx = m_pointer[2] - m_lastCursorX;
    const float dy = m_pointer[3] - m_lastCursorY;
    const bool fMoved = dx * dx + dy * dy > kCursorMovedDistanceSq;
    if (fMoved && m_fSteamCursorDriving && !m_fSteamCursorEvent) {
        m_players[0].activeKind = kDeviceKindKeyboardMouse;
        m_fSteamCursorDriving = m_fSteamCursorEvent;
    }
    if (fMoved) {
        m_fCursorMoved = 1;
        m_lastCursorX = m_pointer[2];
        m_lastCursorY = m_pointer[3];
        SwitchToKeyboardMouse();
        m_fSteamCursorDriving = m_fSteamCursorEvent;
        SyncCursorPosition();
        if (m_pgame) {
            wnd::SRect rc{};
            wnd::GetClientRect(m_hwnd, &rc);
            const float cx = float(std::max(rc.right - rc.left, 1));
            const float cy = float(std::max(rc.bottom - rc.top, 1));
            m_pgame->OnPointerMove(m_pointer[2] / cx, m_pointer[3] / cy);
        }
    }
    // Without an output rectangle of the swap chain the image fills the client area.
    m_pointer[0] = m_pointer[2];
    m_pointer[1] = m_pointer[3];
    wnd::SRect rc{};
    wnd::GetClientRect(m_hwnd, &rc);
    m_fCursorInside = pt.x >= 0 && pt.y >= 0 && pt.x <= rc.right - rc.left && pt.y <= rc.bottom - rc.top;
}

void QvInputImpl::SyncCursorPosition()
{
    wnd::SPoint pt{};
    wnd::GetPhysicalCursorPos(&pt);
    wnd::ScreenToClient(m_hwnd, &pt);
    m_lastCursorX = float(pt.x);
    m_lastCursorY = float(pt.y);
}

void QvInputImpl::GetCursor(float *px, float *py)
{
    // With the application's cursor flag in fullscreen the cursor spans the whole back buffer.
    IQvApp *papp = GetApp();
    const SQvGraphicsConfig *pconfig = papp ? papp->PGraphicsConfig() : nullptr;
    IQvSwapChain *pswap = GetSwapChain();
    const QvSurfaceRect *pbuffer = pswap ? pswap->PBackBufferSize() : nullptr;
    if (papp && papp->FCursorFlag() && pconfig && pconfig->Fullscreen && pbuffer) {
        GetDesktopCursor(px, py);
        *px /= float(std::max<uint32_t>(pbuffer->width, 1));
        *py /= float(std::max<uint32_t>(pbuffer->height, 1));
        return;
    }
    GetOutputCursorNormalized(px, py);
}

void QvInputImpl::GetOutputCursorNormalized(float *px, float *py)
{
    GetOutputCursor(px, py);
    wnd::SRect rc{};
    wnd::GetClientRect(m_hwnd, &rc);
    *px /= float(std::max(rc.right - rc.left, 1));
    *py /= float(std::max(rc.bottom - rc.top, 1));
}

#define QV_POINTER_PAIR(name, first)                                                                         \
    void QvInputImpl::name(float *px, float *py)                                                             \
    {                                                                                                        \
        const bool fHidden = FPlayer0GamepadOnly();                                                          \
        *px = fHidden ? 0.0f : m_pointer[first];                                                             \
        *py = fHidden ? 0.0f : m_pointer[first + 1];                                                         \
    }
QV_POINTER_PAIR(GetOutputCursor, 0)
QV_POINTER_PAIR(GetWindowCursor, 2)
QV_POINTER_PAIR(GetDesktopCursor, 4)
QV_POINTER_PAIR(GetScroll, 8)
#undef QV_POINTER_PAIR

void QvInputImpl::CenterCursor()
{
    wnd::SRect rc{};
    wnd::GetClientRect(m_hwnd, &rc);
    wnd::SPoint pt{(rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2};
    wnd::ClientToScreen(m_hwnd, &pt);
    wnd::SetCursorPos(pt.x, pt.y);
}

void QvInputImpl::SetCursorPosition(float x, float y)
{
    wnd::SPoint pt{int32_t(x), int32_t(y)};
    wnd::ClientToScreen(m_hwnd, &pt);
    wnd::SetCursorPos(pt.x, pt.y);
}

// Key repeat.

uint64_t QvInputImpl::ReadKeyRepeatDelayMs()
{
    return (uint64_t(rawin::KeyboardDelay()) + 1) * 250;
}

uint64_t QvInputImpl::ReadKeyRepeatIntervalMs()
{
    return uint64_t(1000.0 / (double(rawin::KeyboardSpeed()) * 0.859375 + 2.5));
}

// Names.

std::string QvInputImpl::ButtonName(int32_t code)
{
    static constexpr const char *kaszMouse[] = {
        "Input_MMouseButton",   "Input_LMouseButton",   "Input_RMouseButton",
        "Input_MouseButton4",   "Input_MouseButton5",   "Input_MouseWheelUp",
        "Input_MouseWheelDown", "Input_MouseWheelLeft", "Input_MouseWheelRight"};
    static constexpr const char *kaszPad[] = {"Up",   "Down",       "Left",        "Right", "Start",
                                              "Back", "Left thumb", "Right thumb", "LS",    "RS",
                                              "A",    "B",          "X",           "Y"};
    static constexpr const char *kaszPointer[] = {"",
                                                  "",
                                                  "Window cursor x",
                                                  "Window cursor y",
                                                  "Desktop cursor x",
                                                  "Desktop cursor y",
                                                  "Horizontal cursor delta",
                                                  "Vertical cursor delta",
                                                  "Horizontal scroll",
                                                  "Vertical scroll"};
    static constexpr const char *kaszAxis[] = {"LT", "RT", "LS", "LS", "RS", "RS"};
    if ((code == 301 || code == 302) && wnd::GetSystemMetrics(wnd::kSmSwapButton))
        code = code == 301 ? 302 : 301;
    std::string name;
    if (code >= 0 && code < 300) {
        int32_t scan = code;
        if (code == kKeyPause)
            scan = 69;
        else if (FExtendedKeyName(code))
            scan = (code & 0x7F) | 0x100;
        const std::u16string text = rawin::GetKeyNameText(scan << 16);
        name = WideToMultiByte(text.data(), int(text.size()), kcpUtf8);
    } else if (code >= 300 && code <= 308) {
        if (IQvLocalization *ploc = GetLocalization())
            ploc->GetText(&name, kaszMouse[code - 300], 1);
    } else if (code >= 400 && code <= 413) {
        name = kaszPad[code - 400];
    } else if (code >= 500 && code <= 509) {
        name = kaszPointer[code - 500];
    } else if (code >= 600 && code <= 605) {
        name = kaszAxis[code - 600];
    }
    if (code != kCodeUnbound && !name.empty()) {
        std::u16string wide = MultiByteToWide(name.data(), int(name.size()));
        for (char16_t &ch : wide)
            ch = char16_t(std::towupper(wint_t(ch)));
        name = WideToMultiByte(wide.data(), int(wide.size()), kcpUtf8);
    }
    if (!m_pgame)
        return name;
    std::string stream;
    m_pgame->DecorateButtonName(&stream, code, name.c_str());
    return stream;
}

} // namespace qv
