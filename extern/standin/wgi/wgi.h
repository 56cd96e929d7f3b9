#pragma once

#include <cstdint>
#include <string>

// The shapes of the game-controller runtime classes that the platform reaches at run time
// through the runtime's core module. The module is not on this host: the modules stand-in has
// no file of that name by default, so the platform takes its fallback path. Tests install a
// fake image whose "RoGetActivationFactory" hands out objects of the interfaces below.
namespace wgi {

constexpr char kszCoreModule[] = "api-ms-win-core-winrt-l1-1-0.dll";
constexpr char kszRoGetActivationFactory[] = "RoGetActivationFactory";
constexpr char kszWindowsCreateStringReference[] = "WindowsCreateStringReference";
constexpr char kszWindowsGetStringRawBuffer[] = "WindowsGetStringRawBuffer";
constexpr char16_t kszGamepadClass[] = u"Windows.Gaming.Input.Gamepad";
constexpr char16_t kszRawControllerClass[] = u"Windows.Gaming.Input.RawGameController";
constexpr char kszIidGamepadStatics2[] = "{42676DC5-0856-47C4-9213-B395504C3A3C}";
constexpr char kszIidRawControllerStatics[] = "{EB8D0792-E95A-4B19-AFC7-0A59F8BF759E}";

// Result codes.
constexpr int32_t kOk = 0;
constexpr int32_t kFail = int32_t(0x80004005);

// Gamepad reading button bits.
constexpr uint32_t kButtonMenu = 0x1;
constexpr uint32_t kButtonView = 0x2;
constexpr uint32_t kButtonA = 0x4;
constexpr uint32_t kButtonB = 0x8;
constexpr uint32_t kButtonX = 0x10;
constexpr uint32_t kButtonY = 0x20;
constexpr uint32_t kButtonDPadUp = 0x40;
constexpr uint32_t kButtonDPadDown = 0x80;
constexpr uint32_t kButtonDPadLeft = 0x100;
constexpr uint32_t kButtonDPadRight = 0x200;
constexpr uint32_t kButtonLeftShoulder = 0x400;
constexpr uint32_t kButtonRightShoulder = 0x800;
constexpr uint32_t kButtonLeftThumbstick = 0x1000;
constexpr uint32_t kButtonRightThumbstick = 0x2000;

struct SGamepadReading
{
    uint64_t timestamp;
    uint32_t buttons;
    double leftTrigger, rightTrigger; // 0..1
    double leftThumbX, leftThumbY;    // -1..1, y up
    double rightThumbX, rightThumbY;
};

struct SGamepadVibration
{
    double leftMotor, rightMotor, leftTrigger, rightTrigger;
};

class IGamepad
{
public:
    virtual ~IGamepad() = default;
    virtual int32_t GetCurrentReading(SGamepadReading *pOut) = 0;
    virtual int32_t SetVibration(const SGamepadVibration &vibration) = 0;
};

class IRawGameController
{
public:
    virtual ~IRawGameController() = default;
    virtual int32_t GetVendorId(uint16_t *pOut) = 0;
    virtual int32_t GetProductId(uint16_t *pOut) = 0;
    virtual int32_t GetDisplayName(std::u16string *pOut) = 0;
    virtual int32_t GetNonRoamableId(std::u16string *pOut) = 0;
    virtual int32_t GetCounts(int32_t *pcAxis, int32_t *pcButton, int32_t *pcSwitch) = 0;
    // Arrays of the sizes the counts give.
    virtual int32_t GetCurrentReading(bool *pButtons, int32_t *pSwitches, double *pAxes,
                                      uint64_t *pTimestamp) = 0;
    virtual int32_t GetSimpleHapticsCount(int32_t *pc) = 0;
    virtual int32_t SendHaptics(int32_t iController, double intensity) = 0;
};

// Told when a controller joins or leaves the system's list.
class IControllerListHandler
{
public:
    virtual ~IControllerListHandler() = default;
    virtual void OnChanged(IRawGameController *pcontroller) = 0;
};

class IRawGameControllerStatics
{
public:
    virtual ~IRawGameControllerStatics() = default;
    virtual int32_t GetCount(uint32_t *pc) = 0;
    // Null past the end of the list.
    virtual IRawGameController *GetAt(uint32_t i) = 0;
    virtual int32_t AddAdded(IControllerListHandler *phandler, int64_t *ptoken) = 0;
    virtual int32_t AddRemoved(IControllerListHandler *phandler, int64_t *ptoken) = 0;
    virtual int32_t RemoveAdded(int64_t token) = 0;
    virtual int32_t RemoveRemoved(int64_t token) = 0;
};

class IGamepadStatics
{
public:
    virtual ~IGamepadStatics() = default;
    // Null when the controller is not a gamepad the class maps.
    virtual IGamepad *FromGameController(IRawGameController *pcontroller) = 0;
};

// The class name and the interface id select the statics object.
using PfnRoGetActivationFactory = int32_t (*)(const char16_t *pszClass, const char *pszIid, void **ppv);
using PfnWindowsCreateStringReference = int32_t (*)(const char16_t *psz, uint32_t cch, void **phstring);
using PfnWindowsGetStringRawBuffer = const char16_t *(*)(void *hstring, uint32_t *pcch);

} // namespace wgi
