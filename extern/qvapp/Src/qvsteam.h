#pragma once

#include <cstdint>

// What the input service asks of the Steam service (service slot 17). Without the service
// every answer is that of an uninitialised Steam: not initialised, no Big Picture, no overlay.
namespace qv {

struct SQvSteamApi;

// What Steam reports of one digital or analog action on one controller.
struct SSteamDigitalActionData
{
    bool state;
    bool active;
};
struct SSteamAnalogActionData
{
    int32_t mode;
    float x;
    float y;
    bool active;
};
// Orientation quaternion, acceleration and angular velocity as the device reports them.
struct SSteamMotionData
{
    float rotQuatX, rotQuatY, rotQuatZ, rotQuatW;
    float posAccelX, posAccelY, posAccelZ;
    float rotVelX, rotVelY, rotVelZ;
};

constexpr int kcSteamControllerMax = 16;
constexpr int kcSteamOriginMax = 8;
constexpr int kcbHapticorTriggerCommand = 120;

// The controller interface of Steam Input. Handles are 64-bit; 0 means none.
class ISteamControllerApi
{
public:
    virtual ~ISteamControllerApi() = default;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void RunFrame() = 0;
    // Fills up to kcSteamControllerMax handles; returns how many.
    virtual int GetConnectedControllers(uint64_t *pHandles) = 0;
    virtual uint64_t GetActionSetHandle(const char *pszName) = 0;
    virtual void ActivateActionSet(uint64_t controller, uint64_t actionSet) = 0;
    virtual uint64_t GetDigitalActionHandle(const char *pszName) = 0;
    virtual SSteamDigitalActionData GetDigitalActionData(uint64_t controller, uint64_t action) = 0;
    // Fills up to kcSteamOriginMax origins; returns how many.
    virtual int GetDigitalActionOrigins(uint64_t controller, uint64_t actionSet, uint64_t action,
                                        int32_t *pOrigins) = 0;
    virtual uint64_t GetAnalogActionHandle(const char *pszName) = 0;
    virtual SSteamAnalogActionData GetAnalogActionData(uint64_t controller, uint64_t action) = 0;
    virtual int GetAnalogActionOrigins(uint64_t controller, uint64_t actionSet, uint64_t action,
                                       int32_t *pOrigins) = 0;
    virtual void StopAnalogActionMomentum(uint64_t controller, uint64_t action) = 0;
    virtual void TriggerHapticPulse(uint64_t controller, int pad, uint16_t duration) = 0;
    virtual void TriggerVibration(uint64_t controller, uint16_t left, uint16_t right) = 0;
    virtual void SetLEDColor(uint64_t controller, uint8_t red, uint8_t green, uint8_t blue,
                             uint32_t flags) = 0;
    virtual int GetInputTypeForHandle(uint64_t controller) = 0;
};

// The newer input interface, for what the controller interface lacks.
class ISteamInputApi
{
public:
    virtual ~ISteamInputApi() = default;
    virtual SSteamMotionData GetMotionData(uint64_t controller) = 0;
    virtual bool GetDeviceBindingRevision(uint64_t controller, int *pMajor, int *pMinor) = 0;
    virtual void SetHapticorTriggerEffect(uint64_t controller, const uint8_t *pCommand) = 0;
};

class IQvSteam
{
public:
    virtual ~IQvSteam() = default;
    virtual bool FIsInitialized() = 0;
    virtual bool FIsBigPictureMode() = 0;
    virtual bool FIsOverlayActive() = 0;
    // The Steamworks entry points; null without Steam.
    virtual const SQvSteamApi *PApiTable() = 0;
    // The Steam Input interfaces of that table; null without Steam.
    virtual ISteamControllerApi *PControllerApi() = 0;
    virtual ISteamInputApi *PInputApi() = 0;
};

// Through the service table; false without the Steam service.
bool FSteamInitialized();
bool FSteamBigPictureMode();
bool FSteamOverlayActive();
// SteamAPI_IsSteamRunning through the service's table; false without one.
bool FSteamRunning();
ISteamInputApi *PSteamInputApi();

} // namespace qv
