#include "extern/qvapp/Src/qvactions.h"
#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvgamepad_wgi.h"
#include "extern/qvapp/Src/qvgamepad_xinput.h"
#include "extern/qvapp/Src/qvgamepad_zqe.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvinputdevices.h"
#include "extern/qvapp/Src/qvinputimpl.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvsteaminput.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "extern/standin/window/window.h"

#include <cmath>
#include <cstdlib>

namespace qv {
namespace {

constexpr char kszChannel[] = "Input";
constexpr float kSmootherPeriod = 1.0f / 30.0f; // seconds
constexpr uint32_t kmsPollDisconnected = 3000;
constexpr float kAxisMovedEpsilon = 0.00001f;
constexpr float kPointerHeldEpsilon = 0.000001f;
constexpr float kTriggerRawThreshold = 30.0f / 127.0f;
constexpr float kLeftStickRawThreshold = 7849.0f / 32767.0f;
constexpr float kRightStickRawThreshold = 8689.0f / 32767.0f;
constexpr char kszLayerGamepadActive[] = "GamepadActive";
constexpr char kszLayerSteamCursor[] = "SteamGamepadCursorActive";
constexpr int32_t kcWgiPad = 8;
constexpr int32_t kcXInputPad = 4;
constexpr int32_t kcSteamPad = 4;
constexpr int32_t kcZqePad = 4;

constexpr const char *kaszPadKindName[] = {
    "XInput Device",
    "Jolticor Controller (ZQE)",
    "Hapticor Controller (ZQE)",
    "Steam Input",
    "Oculus Touch",
    "Vive Controller",
    "Nintendo Switch Controller (WGI)",
    "Xbox 360 Controller (WGI)",
    "Xbox One Controller (WGI)",
    "Xbox One S Controller (WGI)",
    "Jolticor Controller (WGI)",
    "Hapticor Controller (WGI)",
};

} // namespace

bool ReadInputSetting(const char *pszName, bool fDefault)
{
    bool f = fDefault;
    if (IQvSettings *psettings = GetSettings())
        psettings->GetBoolOrDefault(pszName, kSectionInput, &f, &fDefault);
    return f;
}

const char *PadKindName(int32_t kind)
{
    return kind >= 0 && kind < int32_t(std::size(kaszPadKindName)) ? kaszPadKindName[kind] : "";
}

QvInputImpl::QvInputImpl()
{
    m_connected.fill(-1);
    m_pKeyLabels = std::make_unique<SQvKeyLabelTables>();
    BuildKeyLabelTables(m_pKeyLabels.get());
    m_smoother.Setup(&m_pointer[6], &m_pointer[7], kSmootherPeriod);
    if (const char *pszMask = std::getenv("EnableConfiguratorSupport")) {
        m_steamConfiguratorMask = uint32_t(std::atoi(pszMask));
        LogChannel(kszChannel, "EnableConfiguratorSupport is defined as %x", m_steamConfiguratorMask);
    } else {
        LogChannel(kszChannel,
                   "EnableConfiguratorSupport is undefined. Game is probably not running through official "
                   "steam environment!");
    }
}

QvInputImpl::~QvInputImpl()
{
    Shutdown();
}

IQvInput *NewInput()
{
    return new QvInputImpl();
}

bool QvInputImpl::FInit(wnd::SWnd *hwnd)
{
    m_fSmoothing = ReadInputSetting("EnableMouseSmoothing", true);
    const bool fGamepadFirst = m_fForcedGamepad || FSteamBigPictureMode();
    for (int32_t i = 0; i < kcInputSlot; ++i) {
        SQvPlayerRecord &record = m_players[size_t(i)];
        record.player = record.deviceSlot = i;
        if (i == 0) {
            record.allowedKind = kDeviceKindAny;
            record.activeKind = fGamepadFirst ? kDeviceKindGamepad : kDeviceKindKeyboardMouse;
        } else {
            record.allowedKind = record.activeKind = kDeviceKindGamepad;
        }
    }
    m_hwnd = hwnd;
    if (!FSetupRawInput())
        return false;
    CreateGamepads();
    if (FSteamInitialized()) {
        if (!FSteamRunning()) {
            LogChannel(kszChannel, "Failed to create Steam input handler.");
            return false;
        }
        CreateSteamTextHandler();
    }
    m_msRepeatDelay = ReadKeyRepeatDelayMs();
    m_msRepeatInterval = ReadKeyRepeatIntervalMs();
    UpdateCursor();
    return true;
}

void QvInputImpl::CreateGamepads()
{
    m_fEnableLibZqePad = ReadInputSetting("EnableLibZqePad", true);
    m_fWgiStarted = Input::StartWindowsGamingInput();
    if (!m_fWgiStarted)
        LogChannel(kszChannel, "Could not initialize Windows.Gaming.Input");
    const bool fXInput = Input::LoadXInput();
    if (!fXInput)
        LogChannel(kszChannel, "ERROR: Could not find Xinput library.");
    if (m_fEnableLibZqePad) {
        m_fPadLibraryStarted = Input::StartPadLibrary();
        if (!m_fPadLibraryStarted)
            LogChannel(kszChannel, "ERROR: Could not initilize JC4 Gamepad library.");
    }
    if (!Input::InitSteamInput())
        LogChannel(kszChannel, "ERROR: Could not initilize SteamController library.");
    LogChannel(kszChannel, m_fEnableLibZqePad ? "Using LibZqePad" : "Not using LibZqePad");

    size_t slot = 0;
    auto add = [&](std::unique_ptr<Input::QvGamepad> ppad, int index) {
        ppad->Open(index);
        m_pads[slot++] = std::move(ppad);
    };
    if (m_fWgiStarted)
        for (int i = 0; i < kcWgiPad; ++i)
            add(Input::NewWgiGamepad(), i);
    if (fXInput)
        for (int i = 0; i < kcXInputPad; ++i)
            add(Input::NewXInputGamepad(), i);
    // The maker's pads exist whenever the setting is on; without the library they never connect.
    if (m_fEnableLibZqePad)
        for (int i = 0; i < kcZqePad; ++i)
            add(Input::NewZqeGamepad(), i);
    for (int i = 0; i < kcSteamPad; ++i)
        add(Input::NewSteamGamepad(), i + 1);

    const uint32_t now = wnd::GetTickCount();
    int64_t cConnected = 0;
    for (auto &ppad : m_pads) {
        if (!ppad)
            continue;
        cConnected += ppad->connected ? 1 : 0;
        ppad->lastPollTick = now;
    }
    m_cConnected = cConnected;
    RebuildConnectedList(0);
    EnumerateXboxReceivers();
    SetBackendFlags();
}

void QvInputImpl::Shutdown()
{
    for (auto &ppad : m_pads) {
        if (ppad)
            ppad->Close();
        ppad.reset();
    }
    if (m_fPadLibraryStarted)
        Input::StopPadLibrary();
    m_fPadLibraryStarted = 0;
    DestroySteamTextHandler();
    Input::ShutdownSteamInput();
    Input::StopWgiUpdateThread();
}

void QvInputImpl::SetBackendFlags()
{
    bool fMakerPad = false;
    bool fWgiXbox = false;
    for (auto &ppad : m_pads) {
        if (!ppad || !ppad->connected)
            continue;
        fMakerPad |= ppad->kind == Input::kPadJolticor || ppad->kind == Input::kPadHapticor;
        fWgiXbox |= ppad->kind == Input::kPadXbox360Wgi || ppad->kind == Input::kPadXboxOneWgi ||
                    ppad->kind == Input::kPadXboxOneSWgi;
    }
    Input::g_wgiTakesMakerPads = !fMakerPad;
    Input::g_xinputEnabled = !fWgiXbox;
}

// Players.

Input::QvGamepad *QvInputImpl::PPadOfPlayer(int32_t player)
{
    if (!FValidPlayer(player))
        return nullptr;
    const int32_t slot = m_players[size_t(player)].deviceSlot;
    return FValidSlot(slot) ? m_pads[size_t(slot)].get() : nullptr;
}

void QvInputImpl::SetMainPlayer(int32_t player)
{
    if (player != m_mainPlayer && FValidPlayer(player))
        RefreshGameStateLayers(m_players[size_t(player)]);
    m_mainPlayer = player;
}

int32_t QvInputImpl::AllowedDeviceKind(int32_t player)
{
    return FValidPlayer(player) ? m_players[size_t(player)].allowedKind : 3;
}

void QvInputImpl::SetAllowedDeviceKind(int32_t player, int32_t kind)
{
    if (!FValidPlayer(player))
        return;
    SQvPlayerRecord &record = m_players[size_t(player)];
    record.allowedKind = kind;
    if (kind == kDeviceKindKeyboardMouse || kind == kDeviceKindGamepad) {
        record.activeKind = kind;
        record.activeKindChanged = 1;
    }
    if (player != 0 || !record.activeKindChanged)
        return;
    if (IQvGameState *pstate = GetGameState()) {
        if (record.activeKind == kDeviceKindKeyboardMouse)
            pstate->PopLayer(kszLayerGamepadActive, false);
        else
            pstate->PushLayer(kszLayerGamepadActive);
    }
}

int32_t QvInputImpl::DeviceSlotOfPlayer(int32_t player)
{
    return FValidPlayer(player) ? m_players[size_t(player)].deviceSlot : -1;
}

void QvInputImpl::AssignConnectedDevice(int32_t player, int32_t n)
{
    if (!FValidPlayer(player))
        return;
    const int32_t slot = FValidSlot(n) ? m_connected[size_t(n)] : -1;
    m_players[size_t(player)].deviceSlot = slot;
    LogChannel(kszChannel, "Assigned gamepad %d to player %d", slot, player);
}

int32_t QvInputImpl::ActiveDeviceKind(int32_t player)
{
    return FValidPlayer(player) ? m_players[size_t(player)].activeKind : 3;
}

bool QvInputImpl::FIsOnKeyboardMouse(int32_t player)
{
    return (FValidPlayer(player) && m_players[size_t(player)].activeKind == kDeviceKindKeyboardMouse) ||
           m_fSteamCursorDriving;
}

bool QvInputImpl::FIsOnGamepad(int32_t player)
{
    return (FValidPlayer(player) && m_players[size_t(player)].activeKind == kDeviceKindGamepad) ||
           m_fSteamCursorDriving;
}

bool QvInputImpl::FActiveKindChanged(int32_t player)
{
    return FValidPlayer(player) && m_players[size_t(player)].activeKindChanged;
}

bool QvInputImpl::FPadKindChanged(int32_t player)
{
    return FValidPlayer(player) && m_players[size_t(player)].padKindChanged;
}

bool QvInputImpl::FIsConnected(int32_t player)
{
    if (!FValidPlayer(player))
        return false;
    const SQvPlayerRecord &record = m_players[size_t(player)];
    if (record.allowedKind == kDeviceKindAny || record.activeKind == kDeviceKindKeyboardMouse)
        return true;
    if (record.activeKind != kDeviceKindGamepad)
        return false;
    const Input::QvGamepad *ppad = PPadOfPlayer(player);
    return ppad && ppad->connected;
}

void QvInputImpl::SwitchToKeyboardMouse()
{
    SQvPlayerRecord &record = m_players[0];
    if (record.allowedKind == kDeviceKindGamepad || record.activeKind == kDeviceKindKeyboardMouse)
        return;
    record.activeKind = kDeviceKindKeyboardMouse;
    record.activeKindChanged = 1;
    if (Input::QvGamepad *ppad = PPadOfPlayer(0))
        ppad->SetMotors(0, 0, 0, 0);
}

void QvInputImpl::RefreshGameStateLayers(const SQvPlayerRecord &record)
{
    IQvGameState *pstate = GetGameState();
    if (!pstate)
        return;
    if (m_fSteamCursorEvent) {
        pstate->PushLayer(kszLayerSteamCursor);
    } else if (const QvGameStateLayer *player = pstate->PFindLayer(kszLayerSteamCursor);
               player && player->count) {
        pstate->PopLayer(kszLayerSteamCursor, false);
    }
    if (record.activeKind == kDeviceKindKeyboardMouse)
        pstate->PopLayer(kszLayerGamepadActive, false);
    else
        pstate->PushLayer(kszLayerGamepadActive);
}

// Queries.

bool QvInputImpl::FAxisPast(const Input::QvGamepad &pad, int32_t code) const
{
    const int32_t i = code - Input::kCodeAxisFirst;
    if (i < 0 || i >= 6)
        return false;
    const int32_t group = i < 2 ? i : (i < 4 ? 2 : 3);
    const float v = pad.axes[i];
    if (pad.rescaleEnabled[group])
        return std::fabs(v) > kAxisMovedEpsilon;
    if (group < 2)
        return v >= kTriggerRawThreshold;
    return std::fabs(v) >= (group == 2 ? kLeftStickRawThreshold : kRightStickRawThreshold);
}

int32_t QvInputImpl::ButtonState(int32_t code, int32_t player)
{
    if (code == kCodeUnbound || FIsBindingCaptureActive())
        return Input::kgrfPadUp;
    const int32_t allowed = FValidPlayer(player) ? m_players[size_t(player)].allowedKind : -1;
    if (code >= 600 && code <= 607) {
        if (!FValidPlayer(player) || allowed == kDeviceKindKeyboardMouse)
            return Input::kgrfPadUp;
        const Input::QvGamepad *ppad = PPadOfPlayer(player);
        return ppad && FAxisPast(*ppad, code) ? Input::kgrfPadDown : Input::kgrfPadUp;
    }
    if (code >= 506 && code <= 509) {
        if (allowed == kDeviceKindGamepad)
            return Input::kgrfPadUp;
        return std::fabs(m_pointer[size_t(code - 500)]) > kPointerHeldEpsilon ? Input::kgrfPadDown
                                                                              : Input::kgrfPadUp;
    }
    if (code >= 510 && code <= 599)
        return Input::kgrfPadUp;
    if (code >= 400 && code <= 413) {
        if (!FValidPlayer(player) || allowed == kDeviceKindKeyboardMouse)
            return 0;
        const Input::QvGamepad *ppad = PPadOfPlayer(player);
        return ppad ? ppad->buttons[code - Input::kCodePadFirst] : 0;
    }
    if (code >= 300 && code <= 308)
        return allowed == kDeviceKindGamepad ? 0 : m_mouse[size_t(code - 300)];
    if (code >= 0 && code < kcKeyCode)
        return allowed == kDeviceKindGamepad ? 0 : m_keys[size_t(code)];
    return 0;
}

float QvInputImpl::AxisValue(int32_t code, int32_t player)
{
    if (code == kCodeUnbound || FIsBindingCaptureActive())
        return 0.0f;
    const int32_t allowed = FValidPlayer(player) ? m_players[size_t(player)].allowedKind : -1;
    if (code >= 600 && code <= 607) {
        if (!FValidPlayer(player) || allowed == kDeviceKindKeyboardMouse)
            return 0.0f;
        const Input::QvGamepad *ppad = PPadOfPlayer(player);
        return ppad ? ppad->axes[code - Input::kCodeAxisFirst] : 0.0f;
    }
    if (code >= 500 && code <= 509)
        return allowed == kDeviceKindGamepad ? 0.0f : m_pointer[size_t(code - 500)];
    if ((code >= 400 && code <= 413) || (code >= 300 && code <= 308) || (code >= 0 && code < kcKeyCode))
        return (ButtonState(code, player) & Input::kgrfPadDown) ? 1.0f : 0.0f;
    return 0.0f;
}

bool QvInputImpl::FIsDeviceConnected(int32_t slot)
{
    const Input::QvGamepad *ppad = PDeviceInSlot(slot);
    return ppad && ppad->connected;
}

int32_t QvInputImpl::ConnectedDeviceSlot(int32_t n)
{
    return FValidSlot(n) ? m_connected[size_t(n)] : -1;
}

Input::QvGamepad *QvInputImpl::PDeviceInSlot(int32_t slot)
{
    return FValidSlot(slot) ? m_pads[size_t(slot)].get() : nullptr;
}

void QvInputImpl::GetDeviceHandle(int32_t slot, uint8_t ab[16])
{
    const Input::QvGamepad *ppad = slot >= 0 && slot < 4 ? PDeviceInSlot(slot) : nullptr;
    if (ppad)
        ppad->GetIdentity(ab);
    else
        std::fill(ab, ab + 16, uint8_t(0));
}

int32_t QvInputImpl::DeviceKind(int32_t player)
{
    const Input::QvGamepad *ppad = PPadOfPlayer(player);
    return ppad ? ppad->kind : -1;
}

Input::QvGamepad *QvInputImpl::PDeviceOfPlayer(int32_t player)
{
    return PPadOfPlayer(player);
}

void QvInputImpl::SetAxisFlags(int32_t slot, int32_t group, bool fDeadZone, bool fRescale)
{
    Input::QvGamepad *ppad = PDeviceInSlot(slot);
    if (!ppad || group < 0 || group >= Input::kcAxisGroup)
        return;
    ppad->deadZoneEnabled[group] = fDeadZone;
    ppad->rescaleEnabled[group] = fRescale;
}

float QvInputImpl::MotorStrength(int32_t slot, int32_t motor)
{
    const Input::QvGamepad *ppad = PDeviceInSlot(slot);
    return ppad && motor >= 0 && motor < Input::kcMotor ? ppad->motorStrength[motor] : 0.0f;
}

void QvInputImpl::SetMotor(int32_t slot, int32_t motor, float strength)
{
    Input::QvGamepad *ppad = PDeviceInSlot(slot);
    if (!ppad || motor < 0 || motor >= Input::kcMotor)
        return;
    ppad->motorStrength[motor] = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
    ppad->motorsDirty = 1;
}

void QvInputImpl::SetTriggerEffect(int32_t slot, const Input::TriggerEffect &effect, int32_t trigger)
{
    if (Input::QvGamepad *ppad = PDeviceInSlot(slot); ppad && trigger >= 0)
        ppad->SetTriggerEffect(effect, trigger);
}

void QvInputImpl::SetTriggerEnvelope(int32_t slot, int32_t trigger, const float aDurations[2],
                                     const float aScales[2])
{
    Input::QvGamepad *ppad = PDeviceInSlot(slot);
    if (!ppad || trigger < 0 || trigger > 1)
        return;
    Input::TriggerEmulationSlot &emulation = ppad->triggerEmulation[trigger];
    emulation.attackDuration = aDurations[0];
    emulation.releaseDuration = aDurations[1];
    emulation.attackScale = aScales[0];
    emulation.releaseScale = aScales[1];
}

void QvInputImpl::SetLightBar(int32_t slot, uint8_t red, uint8_t green, uint8_t blue)
{
    if (Input::QvGamepad *ppad = PDeviceInSlot(slot))
        ppad->SetLightBar(red, green, blue);
}

void QvInputImpl::ResetLightBar(int32_t slot)
{
    if (Input::QvGamepad *ppad = PDeviceInSlot(slot))
        ppad->ResetLightBar();
}

void QvInputImpl::ResetAllLightBars()
{
    for (int32_t slot = 0; slot < kcInputSlot; ++slot)
        ResetLightBar(slot);
}

bool QvInputImpl::GetTouchState(int32_t slot, Input::TouchState *pOut)
{
    Input::QvGamepad *ppad = PDeviceInSlot(slot);
    return ppad && ppad->GetTouchState(pOut);
}

bool QvInputImpl::GetMotionState(int32_t slot, Input::MotionState *pOut)
{
    Input::QvGamepad *ppad = PDeviceInSlot(slot);
    return ppad && ppad->GetMotionState(pOut);
}

bool QvInputImpl::GetHeadsetState(int32_t slot)
{
    Input::QvGamepad *ppad = PDeviceInSlot(slot);
    Input::HeadsetState state{};
    return ppad && ppad->GetHeadsetState(&state) && state.plugged;
}

void QvInputImpl::SetVibrationStrength(float s)
{
    m_vibrationStrength = std::isnan(s) ? 0.0f : std::clamp(s, 0.0f, 1.0f);
}

uint32_t QvInputImpl::MsSinceLastInput()
{
    return wnd::GetTickCount() - m_msLastInput;
}

// The frame.

void QvInputImpl::EndFrame(bool fFocused)
{
    for (int32_t &state : m_keys)
        state = fFocused ? state & ~(Input::kgrfPadPressed | Input::kgrfPadReleased) : 0;
    for (int i = 0; i < 5; ++i) {
        int32_t &state = m_mouse[size_t(i)];
        state = fFocused && m_fCursorInside ? state & ~(Input::kgrfPadPressed | Input::kgrfPadReleased | 0x10)
                                            : Input::kgrfPadUp;
    }
    if (FValidPlayer(m_mainPlayer) && m_players[size_t(m_mainPlayer)].activeKindChanged)
        RefreshGameStateLayers(m_players[size_t(m_mainPlayer)]);
    for (SQvPlayerRecord &record : m_players)
        record.activeKindChanged = record.padKindChanged = 0;
    m_typedText.swap(m_steamText);
    m_steamText.clear();
    m_pointer[6] = m_pointer[7] = m_pointer[8] = m_pointer[9] = 0.0f;
    m_fLayoutChanged = 0;
}

void QvInputImpl::Update(float dt, bool fFocused)
{
    if (m_fSmoothing)
        m_smoother.Advance(dt);
    else
        m_smoother.Reset();
    UpdateGamepads(fFocused);
    Input::SteamInputFrame();
    UpdateCursor();
    for (int i = 0; i < 4; ++i) {
        int32_t &state = m_mouse[size_t(5 + i)];
        state = Input::kgrfPadUp;
        if (m_wheelNotches[size_t(i)] > 0) {
            state = Input::kgrfPadPressed | Input::kgrfPadDown | Input::kgrfPadReleased;
            SwitchToKeyboardMouse();
            --m_wheelNotches[size_t(i)];
        }
    }
    ApplyPendingClears();
    if (m_capture.pfnCallback)
        CaptureStep(fFocused);
    if (IQvActions *pactions = GetActions())
        pactions->Update(dt, fFocused);
    ApplyForcedGamepad();
}

void QvInputImpl::ApplyForcedGamepad()
{
    if (m_fForcedGamepadRequested == m_fForcedGamepad)
        return;
    m_fForcedGamepad = m_fForcedGamepadRequested;
    for (int64_t i = 0; i < m_cPlayer && i < kcInputSlot; ++i) {
        SQvPlayerRecord &record = m_players[size_t(i)];
        if (record.allowedKind != kDeviceKindAny)
            continue;
        record.activeKindChanged = 1;
        record.activeKind = m_fForcedGamepad ? kDeviceKindGamepad : kDeviceKindKeyboardMouse;
    }
    if (FValidPlayer(m_mainPlayer))
        RefreshGameStateLayers(m_players[size_t(m_mainPlayer)]);
    if (IQvGameWindow *pwindow = GetGameWindow())
        pwindow->PostStateRefresh();
    LogChannel(kszChannel, "Forced gamepad: %s", m_fForcedGamepad ? "enabled" : "disabled");
}

bool QvInputImpl::FKeepDevice(const Input::QvGamepad &pad) const
{
    const bool fSteam = pad.kind == Input::kPadSteamInput;
    switch (m_padFilter) {
    case 2:
        return !fSteam;
    case 0:
        if (fSteam)
            return true;
        if (Input::FIsMakerPadKind(pad.kind))
            return !(m_steamConfiguratorMask & 1);
        if (Input::FIsXboxPadKind(pad.kind))
            return !(m_steamConfiguratorMask & 2);
        return false;
    default:
        return fSteam;
    }
}

void QvInputImpl::UpdateGamepads(bool fFocused)
{
    if (!fFocused || FSteamOverlayActive()) {
        RequestClear(kgrfClearPadButtons | kgrfClearPadAxes | kgrfClearPadMotors);
        return;
    }
    const int64_t cOld = m_cConnected;
    m_cConnected = 0;
    SetBackendFlags();
    const uint32_t now = wnd::GetTickCount();
    for (auto &ppad : m_pads) {
        if (!ppad)
            continue;
        const bool fDue = ppad->connected || now - ppad->lastPollTick > kmsPollDisconnected ||
                          ppad->kind == Input::kPadOculusTouch || ppad->kind == Input::kPadViveController;
        if (!fDue)
            continue;
        const bool fConnected = ppad->Poll();
        if (!FKeepDevice(*ppad)) {
            ppad->Reset();
            ppad->connected = 0;
        } else if (fConnected) {
            ++m_cConnected;
        }
        ppad->lastPollTick = now;
    }

    if (m_cPlayer == 1) {
        for (int32_t slot = 0; slot < kcInputSlot; ++slot) {
            const Input::QvGamepad *ppad = m_pads[size_t(slot)].get();
            const SQvPlayerRecord &record = m_players[0];
            if (!ppad || slot == record.deviceSlot)
                continue;
            if (ppad->activity ||
                (ppad->connected && record.deviceSlot == -1 && record.allowedKind == kDeviceKindGamepad))
                TakeMainPlayerDevice(slot);
        }
    }

    for (int64_t i = 0; i < m_cPlayer && i < kcInputSlot; ++i) {
        SQvPlayerRecord &record = m_players[size_t(i)];
        const Input::QvGamepad *ppad = PPadOfPlayer(int32_t(i));
        if (!ppad || !ppad->activity)
            continue;
        if (const Input::QvGamepad *pmain = PPadOfPlayer(0); pmain && pmain->kind != Input::kPadSteamInput)
            m_fSteamCursorDriving = m_fSteamCursorEvent = 0;
        if (m_fSteamCursorEvent)
            continue;
        m_msLastInput = now;
        m_fCursorMoved = 0;
        if (record.allowedKind != kDeviceKindKeyboardMouse && record.activeKind != kDeviceKindGamepad) {
            record.activeKind = kDeviceKindGamepad;
            record.activeKindChanged = 1;
        }
    }
    RebuildConnectedList(cOld);
}

void QvInputImpl::TakeMainPlayerDevice(int32_t slot)
{
    SQvPlayerRecord &record = m_players[0];
    Input::QvGamepad *pnew = m_pads[size_t(slot)].get();
    record.activeKindChanged = 1;
    if (pnew->kind == Input::kPadSteamInput)
        Input::NotifyPadListeners();
    if (Input::QvGamepad *pold = PPadOfPlayer(0)) {
        pold->SetMotors(0, 0, 0, 0);
        if (pold->kind != pnew->kind)
            record.padKindChanged = 1;
    }
    record.deviceSlot = slot;
    LogChannel(kszChannel, "Gamepad for main player: %d", slot);
}

void QvInputImpl::RebuildConnectedList(int64_t cOld)
{
    // The set of pads matters, not only how many there are: one pad leaving while another
    // arrives in the same poll must still move the main player to a pad that answers.
    std::array<int32_t, kcInputSlot> connected;
    connected.fill(-1);
    size_t c = 0;
    for (int32_t slot = 0; slot < kcInputSlot; ++slot)
        if (m_pads[size_t(slot)] && m_pads[size_t(slot)]->connected)
            connected[c++] = slot;
    if (cOld == m_cConnected && connected == m_connected)
        return;
    LogChannel(kszChannel, "Gamepads connected: %d -> %d", int(cOld), int(m_cConnected));
    m_connected = connected;
    if (m_cPlayer != 1)
        return;
    SQvPlayerRecord &record = m_players[0];
    const int32_t oldSlot = record.deviceSlot;
    Input::QvGamepad *pold = PPadOfPlayer(0);
    if (cOld == 1 && m_cConnected == 0) {
        record.activeKindChanged = 1;
        if (record.allowedKind != kDeviceKindGamepad) {
            record.activeKind = kDeviceKindKeyboardMouse;
            if (pold)
                pold->SetMotors(0, 0, 0, 0);
        }
    }
    record.deviceSlot = m_connected[0];
    const Input::QvGamepad *pnew = PPadOfPlayer(0);
    if (oldSlot == -1 || (pold ? pold->kind : -1) != (pnew ? pnew->kind : -1))
        record.padKindChanged = 1;
    LogChannel(kszChannel, "Gamepad for main player: %d", record.deviceSlot);
    if (pnew)
        if (IQvSystemInformation *pinfo = GetSystemInformation())
            pinfo->SetString(kSysInfoControllerKind, PadKindName(pnew->kind));
}

void QvInputImpl::ApplyPendingClears()
{
    const uint64_t grf = m_grfPendingClear;
    m_grfPendingClear = 0;
    if (grf & kgrfClearKeys) {
        m_keys.fill(Input::kgrfPadUp);
        m_typedText.clear();
        m_steamText.clear();
    }
    if (grf & kgrfClearMouseButtons)
        for (int i = 0; i < 5; ++i)
            m_mouse[size_t(i)] = Input::kgrfPadUp;
    if (grf & kgrfClearPointer) {
        m_fCursorMoved = 0;
        for (int i = 0; i <= 8; ++i)
            m_pointer[size_t(i)] = 0.0f;
    }
    if (grf & kgrfClearWheel)
        m_wheelNotches.fill(0);
    for (auto &ppad : m_pads) {
        if (!ppad)
            continue;
        if (grf & kgrfClearPadButtons)
            std::fill(std::begin(ppad->buttons), std::end(ppad->buttons), Input::kgrfPadUp);
        if (grf & kgrfClearPadAxes)
            std::fill(std::begin(ppad->axes), std::end(ppad->axes), 0.0f);
        if (grf & kgrfClearPadMotors) {
            std::fill(std::begin(ppad->motorStrength), std::end(ppad->motorStrength), 0.0f);
            ppad->motorsDirty = 0;
        }
    }
}

} // namespace qv
