#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wnd {
struct SWnd;
}

// The input service (service slot 22): keyboard, mouse and every game controller in one code
// space, twenty device slots, twenty player records and the key-binding capture. Every
// operation runs on the game thread; the game window replays its queued window messages into
// it between EndFrame and Update.
//
// Codes: 0-237 keys by scan code, 300-308 mouse buttons and wheel directions, 400-413 pad
// buttons, 500-509 pointer values, 600-607 pad axes, 1000 an unbound binding. State words: 1 up,
// 2 pressed this frame, 4 down, 8 released this frame, 0x10 double click (mouse buttons).
namespace qv {

class QvAction;

// The engine's side of the input service: key and mouse reports and the displayed names of
// codes. Called on the game thread.
class IQvInputCallbacks
{
public:
    virtual ~IQvInputCallbacks() = default;
    // Writes the displayed name of a code into the stream.
    virtual bool DecorateButtonName(std::string *pstream, int32_t code, const char *pszName) = 0;
    // Codes 300 (middle), 301 (left), 302 (right).
    virtual void OnMouseButton(int32_t code, bool fDown) = 0;
    // delta: wheel units, 120 a notch.
    virtual void OnMouseWheel(int32_t delta) = 0;
    // x, y: normalised to the window.
    virtual void OnPointerMove(float x, float y) = 0;
    virtual void OnKeyEvent(uint32_t vk, bool fDown, bool fShift, bool fAlt, bool fControl) = 0;
};

namespace Input {
class QvGamepad;
struct TriggerEffect;
struct TouchState;
struct MotionState;
} // namespace Input

constexpr int32_t kcInputSlot = 20;
constexpr int32_t kCodeUnbound = 1000;
constexpr int32_t kCodeMouseLeft = 301;

// Player device kinds.
constexpr int32_t kDeviceKindAny = 0;
constexpr int32_t kDeviceKindKeyboardMouse = 1;
constexpr int32_t kDeviceKindGamepad = 2;

// Bits of RequestClear.
constexpr uint64_t kgrfClearKeys = 0x01;
constexpr uint64_t kgrfClearMouseButtons = 0x02;
constexpr uint64_t kgrfClearPointer = 0x04;
constexpr uint64_t kgrfClearWheel = 0x08;
constexpr uint64_t kgrfClearPadButtons = 0x10;
constexpr uint64_t kgrfClearPadAxes = 0x20;
constexpr uint64_t kgrfClearPadMotors = 0x40;

// Binding capture results.
constexpr int32_t kCaptureNone = 0;
constexpr int32_t kCaptureCancelled = 1;
constexpr int32_t kCaptureCleared = 2;
constexpr int32_t kCaptureBound = 3;

// Called once when a capture ends: the action (null when unknown), result, code, binding
// index and device slot.
using PfnBindingCaptured = std::function<void(QvAction *, int32_t *, int32_t *, int32_t *, int32_t *)>;

// What the caller reads of the key-label tables: table[selected][code], 0xFFFF for no label.
constexpr int kcKeyLabelTable = 35;
constexpr int kcKeyCode = 238;
constexpr uint16_t kKeyLabelNone = 0xFFFF;
constexpr uint8_t kKeyLabelTableNone = 255;
struct SQvKeyLabelTables
{
    uint16_t labels[kcKeyLabelTable][kcKeyCode];
    uint8_t selected; // 255: none
};

class IQvInput
{
public:
    virtual ~IQvInput() = default;
    virtual void SetGameInterface(IQvInputCallbacks *pcallbacks) = 0;
    virtual IQvInputCallbacks *PGameInterface() = 0;
    virtual bool FInit(wnd::SWnd *hwnd) = 0;
    virtual bool FSetWindow(wnd::SWnd *hwnd) = 0;
    virtual bool FIsInitialized() = 0;
    virtual void ParseCommandLine(const char *pszCommandLine) = 0;
    virtual void Shutdown() = 0;
    virtual bool FKeyboardLayoutChanged() = 0;
    // rawInput: the raw-input record of a raw-input message, else null.
    virtual bool FHandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                      const void *pvRawInput) = 0;
    virtual void EndFrame(bool fFocused) = 0;
    virtual void Update(float dt, bool fFocused) = 0;
    virtual void RequestClear(uint64_t grfMask) = 0;
    virtual int64_t PlayerCount() = 0;
    virtual void SetPlayerCount(int64_t c) = 0;
    virtual int32_t MainPlayer() = 0;
    virtual void SetMainPlayer(int32_t player) = 0;
    virtual int32_t AllowedDeviceKind(int32_t player) = 0;
    virtual void SetAllowedDeviceKind(int32_t player, int32_t kind) = 0;
    virtual int32_t DeviceSlotOfPlayer(int32_t player) = 0;
    virtual void AssignConnectedDevice(int32_t player, int32_t n) = 0;
    virtual int32_t ActiveDeviceKind(int32_t player) = 0;
    virtual bool FIsOnKeyboardMouse(int32_t player) = 0;
    virtual bool FIsOnGamepad(int32_t player) = 0;
    virtual bool FActiveKindChanged(int32_t player) = 0;
    virtual bool FPadKindChanged(int32_t player) = 0;
    virtual bool FIsConnected(int32_t player) = 0;
    virtual int32_t ButtonState(int32_t code, int32_t player) = 0;
    virtual float AxisValue(int32_t code, int32_t player) = 0;
    virtual std::string ButtonName(int32_t code) = 0;
    virtual const std::vector<uint32_t> &PTypedText() = 0;
    virtual bool FShowGamepadTextInput(const char *pszDescription, const char *pszExistingText,
                                       uint32_t cchMax, uint32_t grfFlags) = 0;
    virtual uint64_t KeyRepeatDelayMs() = 0;
    virtual void SetKeyRepeatDelayMs(uint64_t ms) = 0;
    virtual uint64_t ReadKeyRepeatDelayMs() = 0;
    virtual uint64_t KeyRepeatIntervalMs() = 0;
    virtual void SetKeyRepeatIntervalMs(uint64_t ms) = 0;
    virtual uint64_t ReadKeyRepeatIntervalMs() = 0;
    virtual void CenterCursor() = 0;
    virtual void SetCursorPosition(float x, float y) = 0;
    virtual void GetCursor(float *px, float *py) = 0;
    virtual void GetOutputCursorNormalized(float *px, float *py) = 0;
    virtual void GetOutputCursor(float *px, float *py) = 0;
    virtual void GetWindowCursor(float *px, float *py) = 0;
    virtual bool FCursorInWindow() = 0;
    virtual void GetDesktopCursor(float *px, float *py) = 0;
    virtual void GetScroll(float *px, float *py) = 0;
    virtual bool FCursorMoved() = 0;
    virtual void ClearCursorMoved() = 0;
    virtual void SetMouseSmoothing(bool fOn) = 0;
    virtual bool FMouseSmoothing() = 0;
    virtual bool FSteamCursorDriving() = 0;
    virtual void SetSteamCursorDriving(bool fOn) = 0;
    virtual bool FSteamCursorEvent() = 0;
    virtual void SetSteamCursorEvent(bool fOn) = 0;
    virtual void SetPadFilter(int32_t mode) = 0;
    virtual int32_t PadFilter() = 0;
    virtual int64_t ConnectedCount() = 0;
    virtual bool FIsDeviceConnected(int32_t slot) = 0;
    virtual int32_t ConnectedDeviceSlot(int32_t n) = 0;
    virtual Input::QvGamepad *PDeviceInSlot(int32_t slot) = 0;
    virtual void GetDeviceHandle(int32_t slot, uint8_t ab[16]) = 0;
    virtual int32_t DeviceKind(int32_t player) = 0;
    virtual Input::QvGamepad *PDeviceOfPlayer(int32_t player) = 0;
    virtual void SetAxisFlags(int32_t slot, int32_t group, bool fDeadZone, bool fRescale) = 0;
    virtual float MotorStrength(int32_t slot, int32_t motor) = 0;
    virtual void SetMotor(int32_t slot, int32_t motor, float strength) = 0;
    virtual void SetTriggerEffect(int32_t slot, const Input::TriggerEffect &effect, int32_t trigger) = 0;
    virtual void SetTriggerEnvelope(int32_t slot, int32_t trigger, const float aDurations[2],
                                    const float aScales[2]) = 0;
    virtual void SetLightBar(int32_t slot, uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual void ResetLightBar(int32_t slot) = 0;
    virtual void ResetAllLightBars() = 0;
    virtual bool GetTouchState(int32_t slot, Input::TouchState *pOut) = 0;
    virtual bool GetMotionState(int32_t slot, Input::MotionState *pOut) = 0;
    virtual bool GetHeadsetState(int32_t slot) = 0;
    virtual void SetVibrationStrength(float s) = 0;
    virtual float VibrationStrength() = 0;
    virtual bool FBeginBindingCapture(const char *pszActionName, int32_t bindingIndex,
                                      PfnBindingCaptured pfnCallback) = 0;
    virtual void EndBindingCapture() = 0;
    virtual bool FIsBindingCaptureActive() = 0;
    virtual bool FForcedGamepad() = 0;
    virtual void SetForcedGamepad(bool fOn) = 0;
    virtual void SyncCursorPosition() = 0;
    virtual uint32_t MsSinceLastInput() = 0;
    virtual const SQvKeyLabelTables *PKeyLabelTables() = 0;
};

IQvInput *NewInput();

// A switch of the settings' "Input" section; the default is written back when it is missing.
bool ReadInputSetting(const char *pszName, bool fDefault);

} // namespace qv
