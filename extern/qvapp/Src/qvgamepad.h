#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The base of every game controller back-end: one pad state record that all back-ends fill in
// the same units (14 buttons, 8 axes, dead-zone switches, four motor levels, connection and
// activity), and the emulation of adaptive-trigger effects on rumble motors. The input service
// owns the objects, creates them once whether or not a device is present, and calls them on the
// game thread only; the record has no lock.
namespace qv {
struct SQvDeviceRecord;
}

namespace qv::Input {

enum PadKind : int32_t
{
    kPadXInput = 0,
    kPadJolticor = 1,
    kPadHapticor = 2,
    kPadSteamInput = 3,
    kPadOculusTouch = 4,
    kPadViveController = 5,
    kPadSwitchWgi = 6,
    kPadXbox360Wgi = 7,
    kPadXboxOneWgi = 8,
    kPadXboxOneSWgi = 9,
    kPadJolticorWgi = 10,
    kPadHapticorWgi = 11,
    kPadUnset = 12,
};

// Button state bits.
constexpr int32_t kgrfPadUp = 1;
constexpr int32_t kgrfPadPressed = 2;
constexpr int32_t kgrfPadDown = 4;
constexpr int32_t kgrfPadReleased = 8;

constexpr int32_t kCodePadFirst = 400; // Up; the 14 buttons run to 413
constexpr int32_t kcPadButton = 14;
constexpr int32_t kCodeAxisFirst = 600; // left trigger; the 8 axes run to 607
constexpr int32_t kcPadAxis = 8;
constexpr int32_t kcAxisGroup = 4; // left trigger, right trigger, left stick, right stick
constexpr int32_t kcMotor = 4;     // left, right, left trigger, right trigger

// One adaptive-trigger request. Positions on 0..8 (travel x 8), strengths 0..1.
struct TriggerEffect
{
    float a;
    float b;
    float c;
    int32_t mode; // 0 off, 1 resistance, 2 section, 3 vibration
};

struct TriggerEmulationSlot
{
    TriggerEffect effect;
    uint64_t startTime;   // ms, 0 = none
    uint64_t releaseTime; // ms, 0 = none
    uint8_t active;
    float attackDuration;  // seconds
    float releaseDuration; // seconds
    float attackScale;
    float releaseScale;
};

// Acceleration x, z, y (g), angular velocity x, z, y (rad/s), orientation x, y, z, w.
struct MotionState
{
    float v[10];
};
struct TouchState;
struct HeadsetState
{
    uint8_t connected;
    uint8_t microphone;
    uint8_t plugged;
    uint8_t reserved;
};

class QvGamepad
{
public:
    QvGamepad();
    virtual ~QvGamepad() = default;

    virtual bool Open(int index) = 0;
    virtual void Close() = 0;
    virtual void SetMotors(float left, float right, float leftTrigger, float rightTrigger) = 0;
    virtual void SetTriggerEffect(const TriggerEffect &effect, int trigger);
    virtual bool Poll() = 0;
    virtual bool GetAudioDevices(std::vector<SQvDeviceRecord> *) { return false; }
    virtual void SetLightBar(uint8_t, uint8_t, uint8_t) {}
    virtual void ResetLightBar() {}
    virtual bool GetHeadsetState(HeadsetState *) { return false; }
    virtual bool GetAudioHapticsInfo(int32_t *) { return false; }
    virtual void SetAudioHaptics(bool) {}
    virtual bool GetFirmwareInfo(uint32_t *, std::string *) { return false; }
    virtual uint8_t GetTouchState(TouchState *) { return 0; }
    virtual bool GetMotionState(MotionState *) { return false; }
    // 16 bytes of back-end identity; zeros unless the back-end has one.
    virtual void GetIdentity(uint8_t ab[16]) const;

    // What a back-end does on disconnect; connection, kind, poll time and dead zones stay.
    void Reset();
    void ClearButtonEdges();
    // code 400-413; true when the button is or was down in this sample.
    bool UpdateButton(bool fPressed, int32_t code);
    // One output level per trigger; true when the caller must send motor levels.
    bool EvaluateTriggerEmulation(float aOut[2]);
    // The emulation's clock: milliseconds from a fixed origin.
    static uint64_t MsEmulationNow();

    TriggerEmulationSlot triggerEmulation[2];
    uint8_t activity = 0;
    uint8_t connected = 0;
    uint32_t lastPollTick = 0; // ms tick of the service's last poll
    int32_t buttons[kcPadButton];
    float axes[kcPadAxis];
    uint8_t deadZoneEnabled[kcAxisGroup];
    uint8_t rescaleEnabled[kcAxisGroup];
    int32_t triggerThreshold = 0;   // raw units of the back-end
    int32_t leftStickDeadZone = 0;  // raw units
    int32_t rightStickDeadZone = 0; // raw units
    float motorStrength[kcMotor];   // 0..1
    uint8_t motorsDirty = 0;
    int32_t kind = kPadUnset;

private:
    static void ResetEmulation(TriggerEmulationSlot *pslot);
};

// Family tests of the service: the same physical pad models seen through several back-ends.
bool FIsMakerPadKind(int32_t kind); // 1, 2, 10, 11
bool FIsXboxPadKind(int32_t kind);  // 0, 7, 8, 9

} // namespace qv::Input
