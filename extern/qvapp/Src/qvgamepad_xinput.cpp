#include "extern/qvapp/Src/qvgamepad_xinput.h"

#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/standin/modules/modules.h"
#include "extern/standin/xinput/xinput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv::Input {

bool g_xinputEnabled = true;

namespace {

constexpr char kszChannel[] = "Input";
constexpr int32_t kDefaultTriggerThreshold = 30;
constexpr int32_t kDefaultLeftDeadZone = 7849;
constexpr int32_t kDefaultRightDeadZone = 8689;
constexpr float kTriggerRescaleDivisor = 97.0f; // 127 - the default threshold
constexpr float kTriggerDivisor = 127.0f;
constexpr float kStickDivisor = 32767.0f;
constexpr float kLeftStickScale = 1.0f / 24918.0f;  // 32767 - the default left dead zone
constexpr float kRightStickScale = 1.0f / 24078.0f; // 32767 - the default right dead zone
constexpr float kMovedEpsilon = 0.00001f;
constexpr float kMotorScale = 65535.0f;

// The library, shared by the four pads.
struct SXInputLibrary
{
    modules::HModule hmod = nullptr;
    xinput::PfnGetState pfnGetState = nullptr;
    xinput::PfnSetState pfnSetState = nullptr;
    bool fAvailable = false;
};

SXInputLibrary s_library;

class GamepadXInput final : public QvGamepad
{
public:
    GamepadXInput()
    {
        std::memset(backendName, 0, sizeof(backendName));
        std::memcpy(backendName, "XInput", 6);
        kind = kPadXInput;
        triggerThreshold = kDefaultTriggerThreshold;
        leftStickDeadZone = kDefaultLeftDeadZone;
        rightStickDeadZone = kDefaultRightDeadZone;
    }

    bool Open(int index) override
    {
        if (!s_library.fAvailable)
            return connected;
        xinput::SState state{};
        const uint32_t result = s_library.pfnGetState(uint32_t(index), &state);
        openedIndex = userIndex = index;
        connected = result == xinput::kErrorSuccess;
        lastPacket = state.packetNumber;
        return connected;
    }

    void Close() override {}

    void SetMotors(float left, float right, float, float) override
    {
        if (!s_library.fAvailable || !g_xinputEnabled)
            return;
        xinput::SVibration vibration{uint16_t(int32_t(left * kMotorScale)),
                                     uint16_t(int32_t(right * kMotorScale))};
        s_library.pfnSetState(uint32_t(userIndex), &vibration);
    }

    bool Poll() override
    {
        if (!s_library.fAvailable || !g_xinputEnabled) {
            if (connected)
                LogChannel(kszChannel, "XInput disabled, disconnecting controller. index: %d", userIndex);
            connected = 0;
            Reset();
            return false;
        }
        xinput::SState state{};
        if (s_library.pfnGetState(uint32_t(userIndex), &state) != xinput::kErrorSuccess) {
            if (connected)
                LogChannel(kszChannel, "XInput controller disconnected. index: %d", userIndex);
            Reset();
            connected = 0;
        } else {
            if (!connected)
                LogChannel(kszChannel, "XInput controller connected. index: %d", userIndex);
            connected = 1;
            ClearButtonEdges();
            activity = 0;
            if (state.packetNumber != lastPacket) {
                ReadSample(state.gamepad);
                lastPacket = state.packetNumber;
            }
        }
        if (motorsDirty) {
            SetMotors(motorStrength[0], motorStrength[1], motorStrength[2], motorStrength[3]);
            motorsDirty = 0;
        }
        return connected;
    }

    void GetIdentity(uint8_t ab[16]) const override
    {
        std::memcpy(ab, &openedIndex, 8);
        std::memcpy(ab + 8, backendName, 8);
    }

private:
    void ReadSample(const xinput::SGamepad &gamepad)
    {
        bool fActive = false;
        for (int bit = 0; bit < 10; ++bit)
            fActive |= UpdateButton((gamepad.buttons >> bit) & 1, kCodePadFirst + bit);
        for (int bit = 12; bit < 16; ++bit)
            fActive |= UpdateButton((gamepad.buttons >> bit) & 1, kCodePadFirst + bit - 2);
        fActive |= NormaliseTrigger(0, gamepad.leftTrigger);
        fActive |= NormaliseTrigger(1, gamepad.rightTrigger);
        fActive |= NormaliseStick(2, gamepad.thumbLX, gamepad.thumbLY);
        fActive |= NormaliseStick(3, gamepad.thumbRX, gamepad.thumbRY);
        activity |= fActive;
    }

    bool NormaliseTrigger(int t, uint8_t raw)
    {
        const float r = float(raw);
        float v;
        if (deadZoneEnabled[t]) {
            if (raw <= triggerThreshold)
                v = 0.0f;
            else if (rescaleEnabled[t])
                v = std::clamp((r - float(triggerThreshold)) / kTriggerRescaleDivisor, 0.0f, 1.0f);
            else
                v = r / kTriggerDivisor;
        } else {
            v = r / kTriggerDivisor;
        }
        axes[t] = v;
        return std::fabs(v) > kMovedEpsilon;
    }

    bool NormaliseStick(int g, int16_t rawX, int16_t rawY)
    {
        const float x = float(rawX);
        const float y = float(rawY);
        const float d = float(g == 2 ? leftStickDeadZone : rightStickDeadZone);
        const float k = g == 2 ? kLeftStickScale : kRightStickScale;
        float vx = x / kStickDivisor;
        float vy = y / kStickDivisor;
        if (deadZoneEnabled[g]) {
            if (x * x + y * y <= d * d) {
                vx = vy = 0.0f;
            } else if (rescaleEnabled[g]) {
                const float l = std::sqrt(x * x + y * y);
                vx = std::clamp((x - x * d / l) * k, -1.0f, 1.0f);
                vy = std::clamp((y - y * d / l) * k, -1.0f, 1.0f);
            }
        }
        axes[2 * g - 2] = vx;
        axes[2 * g - 1] = vy;
        return std::fabs(vx) > kMovedEpsilon || std::fabs(vy) > kMovedEpsilon;
    }

    int64_t openedIndex = 0;
    char backendName[8];
    uint32_t lastPacket = 0;
    int32_t userIndex = -1;
};

} // namespace

bool LoadXInput()
{
    // A new start looks again: the library of a previous start is given back first.
    if (s_library.hmod)
        modules::Free(s_library.hmod);
    s_library = SXInputLibrary{};
    s_library.hmod = modules::Load(modules::SystemFolder() + xinput::kszLibraryPrimary);
    if (!s_library.hmod)
        s_library.hmod = modules::Load(modules::SystemFolder() + xinput::kszLibraryFallback);
    if (!s_library.hmod)
        return false;
    s_library.pfnGetState =
        reinterpret_cast<xinput::PfnGetState>(modules::GetProc(s_library.hmod, xinput::kszGetState));
    s_library.pfnSetState =
        reinterpret_cast<xinput::PfnSetState>(modules::GetProc(s_library.hmod, xinput::kszSetState));
    const bool fCaps = modules::GetProc(s_library.hmod, xinput::kszGetCapabilities) != nullptr;
    s_library.fAvailable = s_library.pfnGetState && s_library.pfnSetState && fCaps;
    return s_library.fAvailable;
}

std::unique_ptr<QvGamepad> NewXInputGamepad()
{
    return std::make_unique<GamepadXInput>();
}

} // namespace qv::Input
