#include "extern/qvapp/Src/qvgamepad_wgi.h"

#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/qvapp/Src/qvthreadname.h"
#include "extern/standin/modules/modules.h"
#include "extern/standin/wgi/wgi.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::Input {

bool g_wgiTakesMakerPads = true;

namespace {

constexpr char kszChannel[] = "Input";
constexpr char kszThreadName[] = "WGI Update";
constexpr uint16_t kDefaultVendor = 0x045E;
constexpr uint16_t kDefaultProduct = 0x02D1;
constexpr uint16_t kXbox360ProductA = 0x028E;
constexpr uint16_t kXbox360ProductB = 0x028F;
constexpr uint16_t kXboxOneSProduct = 0x02EA;
constexpr size_t kcVibrationRing = 4096;
constexpr float kTriggerDeadZone = 30.0f / 127.0f;
constexpr float kTriggerRescale = 127.0f / 97.0f;
constexpr float kLeftStickDeadZone = 7849.0f / 32767.0f;
constexpr float kRightStickDeadZone = 8689.0f / 32767.0f;
constexpr float kMovedEpsilon = 0.00001f;
constexpr int32_t kcMakerButtonMin = 12;
constexpr int32_t kcMakerAxisMin = 6;

struct VibrationCommand
{
    int32_t type; // 0 = set motors
    float leftMotor, rightMotor, leftTrigger, rightTrigger;
    int32_t listIndex;
};

class ListHandler;

// The back-end's process-wide state; wgiLock guards all of it and every runtime call.
struct SWgiBackend
{
    std::mutex wgiLock;
    modules::HModule hmod = nullptr;
    wgi::IGamepadStatics *pgamepadStatics = nullptr;
    wgi::IRawGameControllerStatics *prawStatics = nullptr;
    std::unique_ptr<ListHandler> paddedHandler;
    std::unique_ptr<ListHandler> premovedHandler;
    int64_t addedToken = 0;
    int64_t removedToken = 0;
    bool fAddedRegistered = false;
    bool fRemovedRegistered = false;
    bool wgiRunning = false;
    std::condition_variable wgiWake; // with wakeSignalled: an auto-reset event
    bool wakeSignalled = false;
    std::thread worker;
    std::vector<VibrationCommand> vibrationQueue = std::vector<VibrationCommand>(kcVibrationRing);
    size_t readIndex = 0;
    size_t writeIndex = 0;
};

SWgiBackend s_wgi;

std::string Narrow(const std::u16string &text)
{
    return WideToMultiByte(text.data(), int(text.size()), kcpUtf8);
}

class ListHandler final : public wgi::IControllerListHandler
{
public:
    explicit ListHandler(bool fAdded) : m_fAdded(fAdded) {}
    void OnChanged(wgi::IRawGameController *pcontroller) override
    {
        std::lock_guard<std::mutex> guard(s_wgi.wgiLock);
        uint16_t vendor = 0, product = 0;
        if (!pcontroller || pcontroller->GetVendorId(&vendor) != wgi::kOk ||
            pcontroller->GetProductId(&product) != wgi::kOk) {
            LogChannel(kszChannel, m_fAdded ? "new Windows.Gaming.Input raw-controller found ?? ??\n"
                                            : "removed Windows.Gaming.Input raw-controller ?? ??\n");
            return;
        }
        std::u16string name, id;
        pcontroller->GetDisplayName(&name);
        pcontroller->GetNonRoamableId(&id);
        LogChannel(kszChannel,
                   m_fAdded ? "new Windows.Gaming.Input raw-controller found %x %x %s %s\n"
                            : "removed Windows.Gaming.Input raw-controller %x %x %s %s\n",
                   vendor, product, Narrow(name).c_str(), Narrow(id).c_str());
    }

private:
    bool m_fAdded;
};

bool FHandMappedMaker(uint16_t vendor, uint16_t product)
{
    return vendor == ZqeVendorId &&
           (product == JolticorPidA || product == JolticorPidB || product == HapticorPid);
}

void Vibrate(const VibrationCommand &command)
{
    std::lock_guard<std::mutex> guard(s_wgi.wgiLock);
    if (!s_wgi.prawStatics)
        return;
    wgi::IRawGameController *pcontroller = s_wgi.prawStatics->GetAt(uint32_t(command.listIndex));
    if (!pcontroller)
        return;
    if (wgi::IGamepad *pgamepad =
            s_wgi.pgamepadStatics ? s_wgi.pgamepadStatics->FromGameController(pcontroller) : nullptr) {
        pgamepad->SetVibration(
            {command.leftMotor, command.rightMotor, command.leftTrigger, command.rightTrigger});
        return;
    }
    uint16_t vendor = kDefaultVendor;
    if (pcontroller->GetVendorId(&vendor) != wgi::kOk)
        vendor = kDefaultVendor;
    int32_t cHaptics = 0;
    if (vendor != ZqeVendorId || pcontroller->GetSimpleHapticsCount(&cHaptics) != wgi::kOk || cHaptics < 2)
        return;
    const float aLevel[4] = {command.leftMotor, command.rightMotor, command.leftTrigger,
                             command.rightTrigger};
    for (int32_t i = 0; i < std::min(cHaptics, 4); ++i)
        pcontroller->SendHaptics(i, aLevel[i]);
}

void WorkerMain()
{
    SetThreadNameLegacy(kszThreadName);
    std::vector<VibrationCommand> taken;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(s_wgi.wgiLock);
            s_wgi.wgiWake.wait(lock, [] { return s_wgi.wakeSignalled; });
            s_wgi.wakeSignalled = false;
            if (!s_wgi.wgiRunning)
                return;
            taken.clear();
            while (s_wgi.readIndex != s_wgi.writeIndex) {
                taken.push_back(s_wgi.vibrationQueue[s_wgi.readIndex]);
                s_wgi.readIndex = (s_wgi.readIndex + 1) % kcVibrationRing;
            }
        }
        for (const VibrationCommand &command : taken)
            if (command.type == 0)
                Vibrate(command);
    }
}

class GamepadWindowsInput final : public QvGamepad
{
public:
    GamepadWindowsInput() { kind = kPadXboxOneWgi; }

    bool Open(int index) override
    {
        listIndex = index;
        return true;
    }

    void Close() override {}

    void SetMotors(float left, float right, float leftTrigger, float rightTrigger) override
    {
        {
            std::lock_guard<std::mutex> guard(s_wgi.wgiLock);
            s_wgi.vibrationQueue[s_wgi.writeIndex] = {0, left, right, leftTrigger, rightTrigger, listIndex};
            s_wgi.writeIndex = (s_wgi.writeIndex + 1) % kcVibrationRing;
            if (s_wgi.writeIndex == s_wgi.readIndex)
                s_wgi.readIndex = (s_wgi.readIndex + 1) % kcVibrationRing; // the oldest is dropped
            s_wgi.wakeSignalled = true;
        }
        s_wgi.wgiWake.notify_one();
    }

    bool Poll() override
    {
        std::unique_lock<std::mutex> lock(s_wgi.wgiLock);
        if (!s_wgi.prawStatics)
            return false;
        wgi::IRawGameController *pcontroller = s_wgi.prawStatics->GetAt(uint32_t(listIndex));
        if (!pcontroller) {
            if (connected)
                LogChannel(kszChannel, "Windows.Gaming.Input controller disconnected, index: %d", listIndex);
            return Disconnect();
        }
        uint16_t vendor = 0, product = 0;
        if (pcontroller->GetVendorId(&vendor) != wgi::kOk ||
            pcontroller->GetProductId(&product) != wgi::kOk) {
            vendor = kDefaultVendor;
            product = kDefaultProduct;
        }
        const bool fMaker = vendor == ZqeVendorId;
        const bool fHandMapped = FHandMappedMaker(vendor, product);
        wgi::IGamepad *pgamepad = nullptr;
        if (!fHandMapped && s_wgi.pgamepadStatics)
            pgamepad = s_wgi.pgamepadStatics->FromGameController(pcontroller);
        if (fHandMapped && !g_wgiTakesMakerPads) {
            if (connected)
                LogChannel(kszChannel,
                           "Windows.Gaming.Input controller disconnected, ignoring TB4 controller. index: %d",
                           listIndex);
            return Disconnect();
        }
        wgi::SGamepadReading reading{};
        if (!FRead(pcontroller, pgamepad, fHandMapped, &reading)) {
            if (connected)
                LogChannel(kszChannel, "Windows.Gaming.Input controller disconnected. index: %d", listIndex);
            return Disconnect();
        }
        if (!connected)
            LogChannel(kszChannel, "Windows.Gaming.Input controller connected. index: %d", listIndex);
        connected = 1;
        ClearButtonEdges();
        kind = kPadXboxOneWgi;
        if (vendor == kDefaultVendor && (product == kXbox360ProductA || product == kXbox360ProductB))
            kind = kPadXbox360Wgi;
        else if (vendor == kDefaultVendor && product == kXboxOneSProduct)
            kind = kPadXboxOneSWgi;
        else if (fMaker)
            kind = product == JolticorPidA || product == JolticorPidB ? kPadJolticorWgi : kPadHapticorWgi;
        activity = 0;
        if (reading.timestamp != lastTimestamp) {
            ReadSample(reading);
            lastTimestamp = reading.timestamp;
        }
        lock.unlock();
        SendMotors();
        return true;
    }

private:
    bool Disconnect()
    {
        connected = 0;
        Reset();
        return false;
    }

    static bool FRead(wgi::IRawGameController *pcontroller, wgi::IGamepad *pgamepad, bool fHandMapped,
                      wgi::SGamepadReading *pOut)
    {
        if (pgamepad)
            return pgamepad->GetCurrentReading(pOut) == wgi::kOk;
        int32_t cAxis = 0, cButton = 0, cSwitch = 0;
        if (pcontroller->GetCounts(&cAxis, &cButton, &cSwitch) != wgi::kOk)
            return false;
        std::vector<double> axesRaw(size_t(std::max(cAxis, 0)));
        std::unique_ptr<bool[]> buttonsRaw(new bool[size_t(std::max(cButton, 1))]());
        std::vector<int32_t> switches(size_t(std::max(cSwitch, 0)));
        if (pcontroller->GetCurrentReading(buttonsRaw.get(), switches.data(), axesRaw.data(),
                                           &pOut->timestamp) != wgi::kOk)
            return false;
        if (!fHandMapped)
            return true;
        static constexpr struct
        {
            int32_t raw;
            uint32_t bit;
        } kaButtonMap[] = {{0, wgi::kButtonX},
                           {1, wgi::kButtonA},
                           {2, wgi::kButtonB},
                           {3, wgi::kButtonY},
                           {4, wgi::kButtonLeftShoulder},
                           {5, wgi::kButtonRightShoulder},
                           {9, wgi::kButtonMenu},
                           {10, wgi::kButtonLeftThumbstick},
                           {11, wgi::kButtonRightThumbstick},
                           {13, wgi::kButtonView}};
        if (cButton >= kcMakerButtonMin)
            for (const auto &entry : kaButtonMap)
                if (entry.raw < cButton && buttonsRaw[size_t(entry.raw)])
                    pOut->buttons |= entry.bit;
        if (cAxis >= kcMakerAxisMin) {
            pOut->leftThumbX = 2 * axesRaw[0] - 1;
            pOut->leftThumbY = 1 - 2 * axesRaw[1];
            pOut->rightThumbX = 2 * axesRaw[2] - 1;
            pOut->rightThumbY = 1 - 2 * axesRaw[5];
            pOut->leftTrigger = axesRaw[3];
            pOut->rightTrigger = axesRaw[4];
        }
        if (cSwitch >= 1) {
            static constexpr uint32_t kaDpad[] = {
                0,
                wgi::kButtonDPadUp,
                wgi::kButtonDPadUp | wgi::kButtonDPadRight,
                wgi::kButtonDPadRight,
                wgi::kButtonDPadDown | wgi::kButtonDPadRight,
                wgi::kButtonDPadDown,
                wgi::kButtonDPadDown | wgi::kButtonDPadLeft,
                wgi::kButtonDPadLeft,
                wgi::kButtonDPadUp | wgi::kButtonDPadLeft,
            };
            if (switches[0] >= 1 && switches[0] <= 8)
                pOut->buttons |= kaDpad[switches[0]];
        }
        return true;
    }

    void ReadSample(const wgi::SGamepadReading &reading)
    {
        static constexpr uint32_t kaButtonBits[kcPadButton] = {
            wgi::kButtonDPadUp,
            wgi::kButtonDPadDown,
            wgi::kButtonDPadLeft,
            wgi::kButtonDPadRight,
            wgi::kButtonMenu,
            wgi::kButtonView,
            wgi::kButtonLeftThumbstick,
            wgi::kButtonRightThumbstick,
            wgi::kButtonLeftShoulder,
            wgi::kButtonRightShoulder,
            wgi::kButtonA,
            wgi::kButtonB,
            wgi::kButtonX,
            wgi::kButtonY,
        };
        bool fActive = false;
        for (int i = 0; i < kcPadButton; ++i)
            fActive |= UpdateButton((reading.buttons & kaButtonBits[i]) != 0, kCodePadFirst + i);
        const float aTrigger[2] = {float(reading.leftTrigger), float(reading.rightTrigger)};
        for (int t = 0; t < 2; ++t) {
            float v = aTrigger[t];
            if (deadZoneEnabled[t] && rescaleEnabled[t])
                v = std::clamp((v - kTriggerDeadZone) * kTriggerRescale, 0.0f, 1.0f);
            axes[t] = v;
            fActive |= std::fabs(v) > kMovedEpsilon;
        }
        fActive |=
            NormaliseStick(2, float(reading.leftThumbX), float(reading.leftThumbY), kLeftStickDeadZone);
        fActive |=
            NormaliseStick(3, float(reading.rightThumbX), float(reading.rightThumbY), kRightStickDeadZone);
        activity |= fActive;
    }

    bool NormaliseStick(int g, float x, float y, float d)
    {
        if (deadZoneEnabled[g]) {
            if (x * x + y * y > d * d) {
                if (rescaleEnabled[g]) {
                    const float l = std::sqrt(x * x + y * y);
                    const float k = 1.0f / (1.0f - d);
                    x = std::clamp((x - x * d / l) * k, -1.0f, 1.0f);
                    y = std::clamp((y - y * d / l) * k, -1.0f, 1.0f);
                }
            } else {
                x = y = 0.0f;
            }
        }
        axes[2 * g - 2] = x;
        axes[2 * g - 1] = y;
        return std::fabs(x) > kMovedEpsilon || std::fabs(y) > kMovedEpsilon;
    }

    void SendMotors()
    {
        float aLevel[kcMotor];
        std::copy(std::begin(motorStrength), std::end(motorStrength), aLevel);
        float aEmulated[2] = {};
        if (EvaluateTriggerEmulation(aEmulated)) {
            const int iFirst = kind == kPadXboxOneWgi || kind == kPadXboxOneSWgi ? 2 : 0;
            aLevel[iFirst] += aEmulated[0];
            aLevel[iFirst + 1] += aEmulated[1];
            motorsDirty = 1;
        }
        if (motorsDirty) {
            SetMotors(aLevel[0], aLevel[1], aLevel[2], aLevel[3]);
            motorsDirty = 0;
        }
    }

    uint64_t lastTimestamp = 0;
    int32_t listIndex = -1;
};

} // namespace

bool StartWindowsGamingInput()
{
    g_wgiTakesMakerPads = !ReadInputSetting("EnableLibZqePad", true);
    if (!ReadInputSetting("EnableWindowsGamingInput", true))
        return false;
    std::lock_guard<std::mutex> guard(s_wgi.wgiLock);
    s_wgi.hmod = modules::Load(modules::SystemFolder() + wgi::kszCoreModule);
    if (!s_wgi.hmod)
        return false;
    auto pfnFactory = reinterpret_cast<wgi::PfnRoGetActivationFactory>(
        modules::GetProc(s_wgi.hmod, wgi::kszRoGetActivationFactory));
    const bool fEntries = pfnFactory && modules::GetProc(s_wgi.hmod, wgi::kszWindowsCreateStringReference) &&
                          modules::GetProc(s_wgi.hmod, wgi::kszWindowsGetStringRawBuffer);
    void *pvGamepad = nullptr;
    void *pvRaw = nullptr;
    if (!fEntries || pfnFactory(wgi::kszGamepadClass, wgi::kszIidGamepadStatics2, &pvGamepad) != wgi::kOk ||
        pfnFactory(wgi::kszRawControllerClass, wgi::kszIidRawControllerStatics, &pvRaw) != wgi::kOk ||
        !pvGamepad || !pvRaw) {
        modules::Free(s_wgi.hmod);
        s_wgi.hmod = nullptr;
        return false;
    }
    s_wgi.pgamepadStatics = static_cast<wgi::IGamepadStatics *>(pvGamepad);
    s_wgi.prawStatics = static_cast<wgi::IRawGameControllerStatics *>(pvRaw);
    s_wgi.paddedHandler = std::make_unique<ListHandler>(true);
    s_wgi.premovedHandler = std::make_unique<ListHandler>(false);
    if (s_wgi.prawStatics->AddAdded(s_wgi.paddedHandler.get(), &s_wgi.addedToken) != wgi::kOk) {
        LogChannel(kszChannel, "failed to create rawgamecontroller add event\n");
        return false;
    }
    s_wgi.fAddedRegistered = true;
    if (s_wgi.prawStatics->AddRemoved(s_wgi.premovedHandler.get(), &s_wgi.removedToken) != wgi::kOk) {
        s_wgi.prawStatics->RemoveAdded(s_wgi.addedToken);
        s_wgi.fAddedRegistered = false;
        LogChannel(kszChannel, "failed to create rawgamecontroller remove event\n");
        return false;
    }
    s_wgi.fRemovedRegistered = true;
    s_wgi.readIndex = s_wgi.writeIndex = 0;
    s_wgi.wakeSignalled = false;
    s_wgi.wgiRunning = true;
    s_wgi.worker = std::thread(WorkerMain);
    return true;
}

void StopWgiUpdateThread()
{
    {
        std::lock_guard<std::mutex> guard(s_wgi.wgiLock);
        if (s_wgi.wgiRunning) {
            s_wgi.wgiRunning = false;
            s_wgi.wakeSignalled = true;
        }
    }
    s_wgi.wgiWake.notify_one();
    if (s_wgi.worker.joinable())
        s_wgi.worker.join();
    std::lock_guard<std::mutex> guard(s_wgi.wgiLock);
    if (s_wgi.prawStatics) {
        if (s_wgi.fAddedRegistered)
            s_wgi.prawStatics->RemoveAdded(s_wgi.addedToken);
        if (s_wgi.fRemovedRegistered)
            s_wgi.prawStatics->RemoveRemoved(s_wgi.removedToken);
    }
    s_wgi.fAddedRegistered = s_wgi.fRemovedRegistered = false;
    s_wgi.prawStatics = nullptr;
    s_wgi.pgamepadStatics = nullptr;
    s_wgi.paddedHandler.reset();
    s_wgi.premovedHandler.reset();
    if (s_wgi.hmod)
        modules::Free(s_wgi.hmod);
    s_wgi.hmod = nullptr;
}

std::unique_ptr<QvGamepad> NewWgiGamepad()
{
    return std::make_unique<GamepadWindowsInput>();
}

} // namespace qv::Input
