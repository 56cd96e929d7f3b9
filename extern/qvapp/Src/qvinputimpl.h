#pragma once

#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvsteamcallback.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The input service's private parts, shared by its files (and by tests).
namespace qv {

class QvDevice;
class QvInputImpl;

// Owns the Steam registration for the on-screen keyboard's dismissal (callback 714); without
// Steam it is never made. Destroying it unregisters.
class SteamInputHandler
{
public:
    SteamInputHandler(QvInputImpl *pinput, IQvSteam *psteam);
    // On the main thread, through the Steam service's dispatch: submitted text becomes typed text.
    void OnTextDismissed(const steam::GamepadTextInputDismissed_t &payload);

    QvInputImpl *m_pinput; // the owner
    IQvSteam *m_psteam;
    Steam::Callback<SteamInputHandler, steam::GamepadTextInputDismissed_t> m_cbDismissed;
};

// Spreads each new movement evenly over the following period.
struct MouseSmoother
{
    float *pOutX = nullptr;
    float *pOutY = nullptr;
    float pendingX = 0, pendingY = 0;
    float rateX = 0, rateY = 0; // counts per second
    float remaining = 0;        // seconds
    float period = 0;           // seconds
    int64_t lastTicks = 0;      // monotonic counter

    void Setup(float *px, float *py, float periodIn);
    void Add(float dx, float dy);
    void Advance(float step);
    void Reset();
};

struct SQvPlayerRecord
{
    int32_t player = -1;
    int32_t deviceSlot = -1; // -1: none
    int32_t activeKind = 0;  // 1 keyboard and mouse, 2 gamepad
    int32_t allowedKind = 0; // 0 any, 1 keyboard and mouse only, 2 gamepad only
    uint8_t activeKindChanged = 0;
    uint8_t padKindChanged = 0;
};

struct SQvBindingCapture
{
    QvAction *paction = nullptr;
    int32_t bindingIndex = 0;
    int32_t code = -1;
    int32_t slot = -1;
    uint8_t armed = 0;
    int32_t result = kCaptureNone;
    int32_t savedCursorX = 0; // physical screen coordinates
    int32_t savedCursorY = 0;
    PfnBindingCaptured pfnCallback;
};

constexpr int kcMouseState = 9;
constexpr int kcPointerValue = 10;

class QvInputImpl final : public IQvInput
{
public:
    QvInputImpl();
    ~QvInputImpl() override;

    void SetGameInterface(IQvInputCallbacks *pcallbacks) override { m_pgame = pcallbacks; }
    IQvInputCallbacks *PGameInterface() override { return m_pgame; }
    bool FInit(wnd::SWnd *hwnd) override;
    bool FSetWindow(wnd::SWnd *hwnd) override;
    bool FIsInitialized() override { return m_hwnd != nullptr; }
    void ParseCommandLine(const char *) override {}
    void Shutdown() override;
    bool FKeyboardLayoutChanged() override { return m_fLayoutChanged != 0; }
    bool FHandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                              const void *pvRawInput) override;
    void EndFrame(bool fFocused) override;
    void Update(float dt, bool fFocused) override;
    void RequestClear(uint64_t grfMask) override { m_grfPendingClear |= grfMask; }
    int64_t PlayerCount() override { return m_cPlayer; }
    void SetPlayerCount(int64_t c) override { m_cPlayer = c; }
    int32_t MainPlayer() override { return m_mainPlayer; }
    void SetMainPlayer(int32_t player) override;
    int32_t AllowedDeviceKind(int32_t player) override;
    void SetAllowedDeviceKind(int32_t player, int32_t kind) override;
    int32_t DeviceSlotOfPlayer(int32_t player) override;
    void AssignConnectedDevice(int32_t player, int32_t n) override;
    int32_t ActiveDeviceKind(int32_t player) override;
    bool FIsOnKeyboardMouse(int32_t player) override;
    bool FIsOnGamepad(int32_t player) override;
    bool FActiveKindChanged(int32_t player) override;
    bool FPadKindChanged(int32_t player) override;
    bool FIsConnected(int32_t player) override;
    int32_t ButtonState(int32_t code, int32_t player) override;
    float AxisValue(int32_t code, int32_t player) override;
    std::string ButtonName(int32_t code) override;
    const std::vector<uint32_t> &PTypedText() override { return m_typedText; }
    bool FShowGamepadTextInput(const char *pszDescription, const char *pszExistingText, uint32_t cchMax,
                               uint32_t grfFlags) override;
    uint64_t KeyRepeatDelayMs() override { return m_msRepeatDelay; }
    void SetKeyRepeatDelayMs(uint64_t ms) override { m_msRepeatDelay = ms; }
    uint64_t ReadKeyRepeatDelayMs() override;
    uint64_t KeyRepeatIntervalMs() override { return m_msRepeatInterval; }
    void SetKeyRepeatIntervalMs(uint64_t ms) override { m_msRepeatInterval = ms; }
    uint64_t ReadKeyRepeatIntervalMs() override;
    void CenterCursor() override;
    void SetCursorPosition(float x, float y) override;
    void GetCursor(float *px, float *py) override;
    void GetOutputCursorNormalized(float *px, float *py) override;
    void GetOutputCursor(float *px, float *py) override;
    void GetWindowCursor(float *px, float *py) override;
    bool FCursorInWindow() override { return m_fCursorInside != 0; }
    void GetDesktopCursor(float *px, float *py) override;
    void GetScroll(float *px, float *py) override;
    bool FCursorMoved() override { return m_fCursorMoved != 0; }
    void ClearCursorMoved() override { m_fCursorMoved = 0; }
    void SetMouseSmoothing(bool fOn) override { m_fSmoothing = fOn; }
    bool FMouseSmoothing() override { return m_fSmoothing != 0; }
    bool FSteamCursorDriving() override { return m_fSteamCursorDriving != 0; }
    void SetSteamCursorDriving(bool fOn) override { m_fSteamCursorDriving = fOn; }
    bool FSteamCursorEvent() override { return m_fSteamCursorEvent != 0; }
    void SetSteamCursorEvent(bool fOn) override { m_fSteamCursorEvent = fOn; }
    void SetPadFilter(int32_t mode) override { m_padFilter = mode; }
    int32_t PadFilter() override { return m_padFilter; }
    int64_t ConnectedCount() override { return m_cConnected; }
    bool FIsDeviceConnected(int32_t slot) override;
    int32_t ConnectedDeviceSlot(int32_t n) override;
    Input::QvGamepad *PDeviceInSlot(int32_t slot) override;
    void GetDeviceHandle(int32_t slot, uint8_t ab[16]) override;
    int32_t DeviceKind(int32_t player) override;
    Input::QvGamepad *PDeviceOfPlayer(int32_t player) override;
    void SetAxisFlags(int32_t slot, int32_t group, bool fDeadZone, bool fRescale) override;
    float MotorStrength(int32_t slot, int32_t motor) override;
    void SetMotor(int32_t slot, int32_t motor, float strength) override;
    void SetTriggerEffect(int32_t slot, const Input::TriggerEffect &effect, int32_t trigger) override;
    void SetTriggerEnvelope(int32_t slot, int32_t trigger, const float aDurations[2],
                            const float aScales[2]) override;
    void SetLightBar(int32_t slot, uint8_t red, uint8_t green, uint8_t blue) override;
    void ResetLightBar(int32_t slot) override;
    void ResetAllLightBars() override;
    bool GetTouchState(int32_t slot, Input::TouchState *pOut) override;
    bool GetMotionState(int32_t slot, Input::MotionState *pOut) override;
    bool GetHeadsetState(int32_t slot) override;
    void SetVibrationStrength(float s) override;
    float VibrationStrength() override { return m_vibrationStrength; }
    bool FBeginBindingCapture(const char *pszActionName, int32_t bindingIndex,
                              PfnBindingCaptured pfnCallback) override;
    void EndBindingCapture() override;
    bool FIsBindingCaptureActive() override;
    bool FForcedGamepad() override { return m_fForcedGamepadRequested != 0; }
    void SetForcedGamepad(bool fOn) override { m_fForcedGamepadRequested = fOn; }
    void SyncCursorPosition() override;
    uint32_t MsSinceLastInput() override;
    const SQvKeyLabelTables *PKeyLabelTables() override { return m_pKeyLabels.get(); }

    // The Steam on-screen keyboard's text arrives here (decoded code points).
    void AppendSteamText(const std::vector<uint32_t> &codePoints);
    const std::vector<std::unique_ptr<QvDevice>> &Devices() const { return m_devices; }

private:
    // Players, devices and the frame (qvinput.cpp).
    bool FValidPlayer(int32_t player) const { return player >= 0 && player < kcInputSlot; }
    bool FValidSlot(int32_t slot) const { return slot >= 0 && slot < kcInputSlot; }
    Input::QvGamepad *PPadOfPlayer(int32_t player);
    void CreateGamepads();
    void UpdateGamepads(bool fFocused);
    bool FKeepDevice(const Input::QvGamepad &pad) const;
    void TakeMainPlayerDevice(int32_t slot);
    void SetBackendFlags();
    void RebuildConnectedList(int64_t cOld);
    void SwitchToKeyboardMouse();
    void RefreshGameStateLayers(const SQvPlayerRecord &record);
    void ApplyPendingClears();
    void ApplyForcedGamepad();
    bool FAxisPast(const Input::QvGamepad &pad, int32_t code) const;

    // Keyboard and mouse (qvinput_keyboard.cpp).
    bool FSetupRawInput();
    bool FRegisterRawInput();
    void OnRawKeyboard(const void *pvRecord);
    void OnRawMouse(const void *pvRecord);
    void UpdateCursor();
    bool FPlayer0GamepadOnly() const;

    // Keyboard layout (qvinput_layout.cpp).
    void QueryKeyboardLayout();

    // Binding capture (qvinput_capture.cpp).
    void CaptureStep(bool fFocused);
    void CreateSteamTextHandler();
    void DestroySteamTextHandler();

    // Device inventory (qvinput_devices.cpp).
    void ReadDeviceInventory(const void *pvDeviceList);

    IQvInputCallbacks *m_pgame = nullptr; // not owned
    wnd::SWnd *m_hwnd = nullptr;
    uint64_t m_grfPendingClear = 0;
    uint8_t m_fLayoutChanged = 0;
    std::vector<std::unique_ptr<QvDevice>> m_devices;

    uint64_t m_hkl = 0;
    std::u16string m_layoutName;
    std::u16string m_languageName;
    uint16_t m_languageId = 0;
    std::u16string m_layoutText;
    std::unique_ptr<SQvKeyLabelTables> m_pKeyLabels;

    std::vector<uint32_t> m_typedText;
    std::vector<uint32_t> m_steamText;
    uint32_t m_pendingHighSurrogate = 0; // the first half of a character that arrived in two messages

    std::array<int32_t, kcKeyCode> m_keys{};
    std::array<int32_t, kcMouseState> m_mouse{};
    std::array<float, kcPointerValue> m_pointer{};
    std::array<int32_t, 4> m_wheelNotches{}; // up, down, left, right
    MouseSmoother m_smoother;
    int32_t m_fAbsoluteMode = 0;
    float m_absPrevX = 0, m_absPrevY = 0;
    float m_lastCursorX = 0, m_lastCursorY = 0;

    uint64_t m_msRepeatDelay = 0;
    uint64_t m_msRepeatInterval = 0;

    uint8_t m_fCursorInside = 1;
    uint8_t m_fCursorMoved = 1;
    uint8_t m_fSmoothing = 1;
    uint8_t m_fSteamCursorDriving = 0;
    uint8_t m_fSteamCursorEvent = 0;
    uint32_t m_steamConfiguratorMask = 0;
    int32_t m_padFilter = 0;

    std::array<std::unique_ptr<Input::QvGamepad>, kcInputSlot> m_pads;
    int64_t m_cConnected = 0;
    std::array<int32_t, kcInputSlot> m_connected;

    uint8_t m_fForcedGamepad = 0;
    uint8_t m_fForcedGamepadRequested = 0;
    uint8_t m_fPadLibraryStarted = 0;
    uint8_t m_fWgiStarted = 0;
    uint8_t m_fEnableLibZqePad = 0;

    std::array<SQvPlayerRecord, kcInputSlot> m_players;
    int32_t m_mainPlayer = 0;
    int64_t m_cPlayer = 1;

    SQvBindingCapture m_capture;
    std::unique_ptr<SteamInputHandler> m_psteamText;

    uint32_t m_msLastInput = 0;
    float m_vibrationStrength = 1.0f;
};

// Fills the 35 key-label tables; the selection starts at none.
void BuildKeyLabelTables(SQvKeyLabelTables *ptables);
// The table of a layout identifier such as "00000409", compared without regard to case; 255
// when the layout has none.
uint8_t KeyLabelTableOfLayout(const std::u16string &layoutName);
// The display name of a pad kind; empty for an unknown kind.
const char *PadKindName(int32_t kind);
// UTF-8 bytes as code points, as the Steam keyboard's text is decoded.
std::vector<uint32_t> DecodeUtf8CodePoints(const char *pch, size_t cb);

} // namespace qv
