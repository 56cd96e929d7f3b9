#include "extern/qvapp/Src/qvgamepad_zqe.h"

#include "extern/padlib/padhid.h"
#include "extern/padlib/padlib.h"
#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvinputdevices.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/standin/hid/hid.h"
#include "extern/standin/window/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qv::Input {

namespace {

constexpr char kszChannel[] = "Input";
constexpr char kszAudioChannel[] = "Audio";
constexpr uint32_t kmsDropOutGrace = 500; // a shorter loss of the pad is not a disconnect
constexpr float kMovedEpsilon = 0.00001f;
constexpr float kRawTriggerMax = 255.0f;
constexpr int32_t kRawStickCentre = 127;
constexpr uint8_t kMinLightComponent = 13;
constexpr int32_t kDefaultEmulationStrength = 6;
constexpr uint8_t kFullRumbleStrength = 8;
constexpr uint8_t kVolumeFull = 127;
constexpr uint8_t kVolumeKeep = 255;
constexpr int32_t kAudioRouteHeadset = 0;
constexpr int32_t kAudioRouteSpeaker = 3;
constexpr int32_t kAudioHapticsChannels = 12;
constexpr int32_t kAudioHapticsVersion = 2;
constexpr uint8_t kFirmwareReportId = 0x20;
constexpr uint32_t kcbFirmwareReport = 64;
constexpr int kcchFirmwareText = 20;

bool s_fLibraryStarted = false;

void *PadAllocHook(uint64_t cb)
{
    return qv::Alloc(size_t(cb));
}
void PadFreeHook(void *pv)
{
    qv::Free(pv);
}

std::string Utf8(const std::u16string &text)
{
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The level of rumble emulation a current pad gets without audio haptics; read once a run.
uint8_t EmulationStrength()
{
    static const int32_t s_level = [] {
        int32_t level = kDefaultEmulationStrength;
        const int32_t def = kDefaultEmulationStrength;
        if (IQvSettings *psettings = GetSettings())
            psettings->GetIntOrDefault("hapticor_emulation_vibstrength", kSectionInput, &level, &def);
        return level;
    }();
    return uint8_t(std::clamp(s_level, 0, int32_t(kFullRumbleStrength)));
}

float ServiceVibrationStrength()
{
    IQvInput *pinput = GetInput();
    return pinput ? pinput->VibrationStrength() : 1.0f;
}

struct LightBarState
{
    int32_t handle;
    uint8_t pending;
    uint8_t set;
    uint8_t red, green, blue;
};

// Library button bits in the order of the pad codes 400-413.
constexpr uint32_t kButtonBits[kcPadButton] = {
    PAD_BTN_UP,       PAD_BTN_DOWN,   PAD_BTN_LEFT,   PAD_BTN_RIGHT,   PAD_BTN_OPTIONS,
    PAD_BTN_TOUCHPAD, PAD_BTN_L3,     PAD_BTN_R3,     PAD_BTN_L1,      PAD_BTN_R1,
    PAD_BTN_CROSS,    PAD_BTN_CIRCLE, PAD_BTN_SQUARE, PAD_BTN_TRIANGLE};

class GamepadZqe final : public QvGamepad
{
public:
    GamepadZqe()
    {
        kind = kPadJolticor;
        lastStateTick = wnd::GetTickCount();
        lightBar = LightBarState{0, 1, 0, 0, 0, 0};
    }

    bool Open(int index) override
    {
        const int32_t h = PadOpen(index + 1, 0, 0, 0);
        if (h <= 0)
            return connected;
        padHandle = lightBar.handle = h;
        ApplyLightBar();
        PadDeviceInfo info;
        if (PadGetDeviceInfo(padHandle, &info) == PAD_OK) {
            connected = info.connected;
            TakeDeviceInfo(info);
        }
        if (connected)
            RefreshPadAudio();
        return connected;
    }

    void Close() override
    {
        if (padHandle <= 0)
            return;
        const uint8_t stop[2] = {0, 0};
        PadSetRumble(padHandle, stop);
        ResetLightBar();
        PadClose(padHandle);
        padHandle = 0;
    }

    void SetMotors(float left, float right, float, float) override
    {
        if (padHandle <= 0)
            return;
        // Strength and trigger emulation together may pass full scale: the bytes saturate.
        const float large = std::clamp(left, 0.0f, 1.0f) * 255.0f;
        float small = 0.0f;
        if (right > 0.0f) {
            const float r = std::min(right, 1.0f);
            small = kind == kPadJolticor ? (1.0f - std::pow(1.0f - r, 4.0f)) * 247.0f + 8.0f : r * 255.0f;
        }
        const uint8_t motors[2] = {uint8_t(large), uint8_t(small)};
        PadSetRumble(padHandle, motors);
    }

    void SetTriggerEffect(const TriggerEffect &effect, int trigger) override
    {
        QvGamepad::SetTriggerEffect(effect, trigger);
        if (padHandle <= 0 || trigger < 0 || trigger > 1)
            return;
        PadTriggerCommand cmd{};
        cmd.targets = trigger == 0 ? PAD_TRIGGER_LEFT : PAD_TRIGGER_RIGHT;
        PadTriggerParams &t = trigger == 0 ? cmd.left : cmd.right;
        auto up = [](float v) { return uint8_t(std::clamp(std::ceil(v), 0.0f, 255.0f)); };
        t.mode = uint32_t(effect.mode);
        switch (effect.mode) {
        case 1:
            t.p[0] = up(effect.a);
            t.p[1] = up(effect.b * 8.0f);
            break;
        case 2:
            t.p[0] = up(effect.a);
            t.p[1] = up(effect.b);
            t.p[2] = up(effect.c * 8.0f);
            break;
        case 3:
            t.p[0] = up(effect.c);
            t.p[1] = up(effect.a * 8.0f);
            t.p[2] = up(std::min(effect.b, 255.0f));
            break;
        default:
            t.mode = 0;
            break;
        }
        PadSetTriggerEffects(padHandle, &cmd);
    }

    bool Poll() override
    {
        if (padHandle <= 0)
            return false;
        PadState state;
        const bool fRead = PadGetState(padHandle, &state) == PAD_OK;
        const uint32_t now = wnd::GetTickCount();
        if ((!fRead || (!state.connected && connected)) && now - lastStateTick < kmsDropOutGrace)
            return connected;
        lastStateTick = now;
        const bool fWasConnected = connected;
        // Past the grace period a pad that cannot be read is gone: keeping its last input
        // would leave buttons held that nobody holds.
        connected = fRead ? state.connected : 0;
        if (!connected) {
            if (fWasConnected)
                LogChannel(kszChannel, "Zqe controller disconnected. handle: %d", padHandle);
            Reset();
        } else {
            PollConnected(state, fWasConnected);
        }

        float levels[kcMotor];
        std::copy(std::begin(motorStrength), std::end(motorStrength), levels);
        float emulation[2];
        if (kind == kPadJolticor && EvaluateTriggerEmulation(emulation)) {
            levels[0] += emulation[0];
            levels[1] += emulation[1];
            motorsDirty = 1;
        }
        if (motorsDirty) {
            SetMotors(levels[0], levels[1], levels[2], levels[3]);
            motorsDirty = 0;
        }
        return connected;
    }

    bool GetAudioDevices(std::vector<SQvDeviceRecord> *pList) override
    {
        if (!connected)
            return false;
        if (pList && pList != &audioDevices)
            *pList = audioDevices;
        return !audioDevices.empty();
    }

    void SetLightBar(uint8_t red, uint8_t green, uint8_t blue) override
    {
        // A dark colour becomes a dim grey, which every pad shows.
        while (red < kMinLightComponent && green < kMinLightComponent && blue < kMinLightComponent) {
            ++red;
            ++green;
            ++blue;
        }
        if (lightBar.set && lightBar.red == red && lightBar.green == green && lightBar.blue == blue)
            return;
        lightBar.pending = 1;
        lightBar.set = 1;
        lightBar.red = red;
        lightBar.green = green;
        lightBar.blue = blue;
        if (lightBar.handle > 0) {
            const uint8_t rgb[3] = {red, green, blue};
            if (PadSetLightColour(lightBar.handle, rgb) != PAD_OK)
                LogChannel(kszChannel, "Zqe controller light bar could not be set. handle: %d",
                           lightBar.handle);
            lightBar.pending = 0;
        }
    }

    void ResetLightBar() override
    {
        if (!lightBar.set)
            return;
        lightBar.pending = 1;
        lightBar.set = 0;
        if (lightBar.handle > 0) {
            if (PadResetLightColour(lightBar.handle) != PAD_OK)
                LogChannel(kszChannel, "Zqe controller light bar could not be reset. handle: %d",
                           lightBar.handle);
            lightBar.pending = 0;
        }
    }

    bool GetHeadsetState(HeadsetState *pOut) override
    {
        if (!connected || PadHasAudio(padHandle) != 1)
            return false;
        int32_t jackState = 0;
        ReadJack(&jackState);
        pOut->connected = 1;
        pOut->microphone = jackState == 2;
        pOut->plugged = jackState != 0;
        return true;
    }

    bool GetAudioHapticsInfo(int32_t *pOut) override
    {
        if (!connected || kind != kPadHapticor)
            return false;
        pOut[0] = kAudioHapticsChannels;
        pOut[1] = kAudioHapticsVersion;
        return true;
    }

    void SetAudioHaptics(bool fEnabled) override
    {
        if (!connected || uint8_t(fEnabled) == audioHapticsEnabled)
            return;
        audioHapticsEnabled = fEnabled;
        RefreshPadAudio();
    }

    bool GetFirmwareInfo(uint32_t *pVersion, std::string *pText) override
    {
        if (kind != kPadHapticor)
            return false;
        PadContainerId id;
        if (PadGetContainerId(padHandle, &id) != PAD_OK)
            return false;
        const std::u16string container(id.text);
        if (container.empty())
            return false;
        IPadHid *pHid = hid::Api();
        for (const SQvDeviceRecord &record : EnumerateDeviceProperties("HID", &container, true)) {
            if (record.interfacePath.empty())
                continue;
            const PadHidHandle h = pHid->Open(Utf8(record.interfacePath).c_str());
            if (!h)
                continue;
            uint8_t report[kcbFirmwareReport] = {kFirmwareReportId};
            const bool fOk = pHid->GetFeature(h, report, kcbFirmwareReport);
            pHid->Close(h);
            if (!fOk)
                continue;
            *pVersion =
                uint32_t(report[44] | (report[45] << 8) | (report[46] << 16)) | (uint32_t(report[47]) << 24);
            pText->assign(reinterpret_cast<const char *>(report), kcchFirmwareText);
            return true;
        }
        return false;
    }

    uint8_t GetTouchState(TouchState *pOut) override
    {
        if (!connected)
            return 0;
        pOut->width = touchWidth;
        pOut->height = touchHeight;
        pOut->count = std::min<uint32_t>(touchData.touchCount, 2);
        for (uint32_t i = 0; i < 2; ++i) {
            pOut->touches[i].id = i < pOut->count ? touchData.touches[i].id : 0;
            pOut->touches[i].x = i < pOut->count ? touchData.touches[i].x : 0;
            pOut->touches[i].y = i < pOut->count ? touchData.touches[i].y : 0;
        }
        return 1;
    }

    bool GetMotionState(MotionState *pOut) override
    {
        if (!connected)
            return false;
        std::memcpy(pOut->v, motion, sizeof(motion));
        return true;
    }

private:
    // 0 nothing plugged, 1 headphones, 2 a headset with microphone.
    bool ReadJack(int32_t *pState) const
    {
        uint8_t jack[16];
        if (PadGetJackState(padHandle, jack) != PAD_OK)
            return false;
        std::memcpy(pState, jack, sizeof(*pState));
        return true;
    }

    void TakeDeviceInfo(const PadDeviceInfo &info)
    {
        leftStickDeadZone = info.leftDeadZone;
        rightStickDeadZone = info.rightDeadZone;
        touchDensity = info.touchDensity;
        touchWidth = info.touchWidth;
        touchHeight = info.touchHeight;
    }

    void ApplyLightBar()
    {
        if (lightBar.handle <= 0 || !lightBar.pending)
            return;
        if (lightBar.set) {
            const uint8_t rgb[3] = {lightBar.red, lightBar.green, lightBar.blue};
            if (PadSetLightColour(lightBar.handle, rgb) != PAD_OK)
                LogChannel(kszChannel, "Zqe controller light bar could not be set. handle: %d",
                           lightBar.handle);
        } else if (PadResetLightColour(lightBar.handle) != PAD_OK) {
            LogChannel(kszChannel, "Zqe controller light bar could not be reset. handle: %d",
                       lightBar.handle);
        }
        lightBar.pending = 0;
    }

    void PollConnected(const PadState &state, bool fWasConnected)
    {
        uint8_t plugged = headsetPlugged;
        if (int32_t jackState; ReadJack(&jackState))
            plugged = jackState != 0;
        if (!fWasConnected || (PadHasAudio(padHandle) == 1 && plugged != headsetPlugged)) {
            LogChannel(kszChannel, "Zqe controller connected. handle: %d", padHandle);
            RefreshPadAudio();
        }
        if (ServiceVibrationStrength() != appliedVibrationStrength)
            RefreshPadAudio();

        ClearButtonEdges();
        PadDeviceInfo info;
        if (PadGetDeviceInfo(padHandle, &info) == PAD_OK)
            TakeDeviceInfo(info);

        activity = 0;
        if (state.timestamp != lastSampleTime) {
            bool fActive = false;
            for (int i = 0; i < kcPadButton; ++i)
                fActive |= UpdateButton((state.buttons & kButtonBits[i]) != 0, kCodePadFirst + i);
            fActive |= NormaliseTrigger(0, state.leftTrigger);
            fActive |= NormaliseTrigger(1, state.rightTrigger);
            fActive |= NormaliseStick(2, state.leftX, state.leftY, leftStickDeadZone);
            fActive |= NormaliseStick(3, state.rightX, state.rightY, rightStickDeadZone);
            touchData.touchCount = state.touchCount;
            std::memcpy(touchData.touches, state.touches, sizeof(touchData.touches));
            lastSampleTime = state.timestamp;
            activity = fActive;
        }
        std::memcpy(motion, state.acceleration, sizeof(state.acceleration));
        std::memcpy(motion + 3, state.angularVelocity, sizeof(state.angularVelocity));
        std::memcpy(motion + 6, state.orientation, sizeof(state.orientation));
    }

    bool NormaliseTrigger(int t, uint8_t raw)
    {
        float value = raw / kRawTriggerMax;
        if (deadZoneEnabled[t]) {
            if (raw <= triggerThreshold)
                value = 0.0f;
            else if (rescaleEnabled[t])
                value = std::clamp((raw - triggerThreshold) / kRawTriggerMax, 0.0f, 1.0f);
        }
        axes[t] = value;
        return value > kMovedEpsilon;
    }

    // A dead zone per component, not radial; the library's y grows downwards.
    float StickComponent(int group, int32_t c, int32_t deadZone) const
    {
        const float span = float(kRawStickCentre - deadZone);
        if (!deadZoneEnabled[group] || span <= 0.0f)
            return (c - kRawStickCentre) / float(kRawStickCentre);
        if (c >= kRawStickCentre - deadZone && c <= kRawStickCentre + deadZone)
            return 0.0f;
        if (!rescaleEnabled[group])
            return (c - kRawStickCentre) / float(kRawStickCentre);
        const float v = c > kRawStickCentre ? (c - kRawStickCentre - deadZone) / span
                                            : (c - kRawStickCentre + deadZone) / span;
        return std::clamp(v, -1.0f, 1.0f);
    }

    bool NormaliseStick(int group, uint8_t x, uint8_t y, int32_t deadZone)
    {
        const int axis = group == 2 ? 2 : 4; // 602/603 or 604/605
        axes[axis] = StickComponent(group, x, deadZone);
        axes[axis + 1] = -StickComponent(group, y, deadZone);
        return std::fabs(axes[axis]) > kMovedEpsilon || std::fabs(axes[axis + 1]) > kMovedEpsilon;
    }

    void RefreshPadAudio()
    {
        int32_t padKind = 0;
        const bool fKind = PadGetKind(padHandle, &padKind) == PAD_OK;
        kind = fKind && padKind == 2 ? kPadHapticor : kPadJolticor;

        uint32_t version = 0;
        std::string text;
        if (GetFirmwareInfo(&version, &text))
            LogChannel(kszChannel, "Zqe-Controller version: %llx %s",
                       static_cast<unsigned long long>(version), text.c_str());
        if (int32_t jackState; ReadJack(&jackState))
            headsetPlugged = jackState != 0;
        PadContainerId id;
        std::u16string container;
        if (PadGetContainerId(padHandle, &id) == PAD_OK)
            container = id.text;
        std::string name;
        if (!container.empty()) {
            const std::vector<SQvDeviceRecord> hidRecords = EnumerateDeviceProperties("HID", &container, false);
            if (!hidRecords.empty())
                name = Utf8(hidRecords.front().hardwareId);
        }
        appliedVibrationStrength = ServiceVibrationStrength();

        if (PadHasAudio(padHandle) == 1) {
            PadSetAudioRoute(padHandle, headsetPlugged ? kAudioRouteHeadset : kAudioRouteSpeaker);
            const uint8_t levels[4] = {
                uint8_t(std::clamp(appliedVibrationStrength, 0.0f, 1.0f) * kVolumeFull), kVolumeFull, 0,
                kVolumeKeep};
            const int32_t hrVolumes = PadSetVolumes(padHandle, levels);
            if (!container.empty()) {
                // The devices of the pad's container; its audio endpoints are among them.
                audioDevices = EnumerateDeviceProperties("HID", &container, false);
                int cAudio = 0;
                for (const SQvDeviceRecord &record : audioDevices)
                    cAudio += record.setupClass == u"AudioEndpoint";
                LogChannel(kszAudioChannel, "Zqe-Controller %s with handle %d num audio devs: %d",
                           name.c_str(), padHandle, cAudio);
                for (const SQvDeviceRecord &record : audioDevices)
                    if (record.setupClass == u"AudioEndpoint")
                        LogChannel(kszAudioChannel,
                                   "Detected %s('%s') for controller %d zqe controller on container '%s'",
                                   Utf8(record.hardwareId).c_str(), Utf8(record.friendlyName).c_str(),
                                   padHandle, Utf8(container).c_str());
            } else {
                LogChannel(kszAudioChannel,
                           "Zqe-Controller %s %d with handle %x failed to find audio devices: %x",
                           name.c_str(), padHandle, unsigned(padHandle), unsigned(hrVolumes));
            }
        } else {
            LogChannel(kszAudioChannel, "Zqe-Controller %s with handle %d doesn't support audio",
                       name.c_str(), padHandle);
        }

        if (audioHapticsEnabled) {
            PadSetRumbleMode(padHandle, 1);
            PadSetRumbleStrength(padHandle, kFullRumbleStrength);
        } else if (!(fKind && padKind == 1)) {
            PadSetRumbleMode(padHandle, 3);
            PadSetRumbleStrength(padHandle, EmulationStrength());
        }
    }

    uint8_t headsetPlugged = 0;
    int32_t padHandle = 0;
    uint64_t lastSampleTime = 0;
    float touchDensity = 0.0f; // dots per millimetre
    uint16_t touchWidth = 0, touchHeight = 0;
    struct
    {
        uint8_t touchCount;
        PadTouch touches[2];
    } touchData{};
    float motion[10] = {}; // acceleration, angular velocity, orientation
    uint32_t lastStateTick = 0;
    LightBarState lightBar{};
    std::vector<SQvDeviceRecord> audioDevices;
    uint8_t audioHapticsEnabled = 1;
    float appliedVibrationStrength = 0.0f;
};

} // namespace

bool StartPadLibrary()
{
    PadHidInstall(hid::Api());
    PadLibStartParams params{};
    params.pfnAlloc = PadAllocHook;
    params.pfnFree = PadFreeHook;
    params.bluetooth = 1;
    s_fLibraryStarted = PadLibStart(&params) == PAD_OK;
    return s_fLibraryStarted;
}

void StopPadLibrary()
{
    if (s_fLibraryStarted)
        PadLibStop();
    s_fLibraryStarted = false;
}

std::unique_ptr<QvGamepad> NewZqeGamepad()
{
    return std::make_unique<GamepadZqe>();
}

} // namespace qv::Input
