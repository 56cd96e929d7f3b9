#include "extern/qvapp/Src/qvsteaminput.h"

#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvsteam.h"

#include <mutex>
#include <utility>
#include <vector>

namespace qv::Input {
namespace {

constexpr char kszChannelApi[] = "SteamControllerAPI";
constexpr char kszChannelController[] = "SteamController";

// The layer's process-wide state. The game thread owns everything; steamInputLock guards the
// connected list, the slot bindings during activation and the listener list.
struct SSteamInputLayer
{
    std::mutex steamInputLock;
    void *controllerApi = nullptr; // null while Steam Input is not running
    uint64_t slotHandles[4] = {};
    std::string currentActionSetName;
    std::vector<uint64_t> connectedControllers;
    std::vector<std::pair<std::string, std::function<void()>>> padListeners;
    bool registryChanged = false;
    bool refreshNeeded = false;
};

SSteamInputLayer &Layer()
{
    static SSteamInputLayer s_layer;
    return s_layer;
}

// The listeners may ask the layer about actions and origins, which takes the lock again: they
// are called on a copy, after the lock is released.
void CallListeners(std::vector<std::function<void()>> &&listeners)
{
    for (auto &pfn : listeners)
        if (pfn)
            pfn();
}

std::vector<std::function<void()>> ListenersLocked(const SSteamInputLayer &layer)
{
    std::vector<std::function<void()>> listeners;
    for (const auto &[name, pfn] : layer.padListeners)
        listeners.push_back(pfn);
    return listeners;
}

uint64_t FindFreeSteamController()
{
    SSteamInputLayer &layer = Layer();
    if (!layer.controllerApi)
        return 0;
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    for (uint64_t c : layer.connectedControllers) {
        bool fTaken = false;
        for (uint64_t h : layer.slotHandles)
            fTaken |= h == c;
        if (c && !fTaken)
            return c;
    }
    return 0;
}

void BindSteamController(uint64_t controller, int32_t slot)
{
    if (slot < 1 || slot > 4)
        return;
    SSteamInputLayer &layer = Layer();
    layer.slotHandles[slot - 1] = controller;
    layer.refreshNeeded = true;
}

bool IsSteamControllerConnected(uint64_t controller)
{
    SSteamInputLayer &layer = Layer();
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    for (uint64_t c : layer.connectedControllers)
        if (c && c == controller)
            return true;
    return false;
}

// One pad that Steam Input manages; the game reads it through named actions, so its buttons
// and axes stay idle.
class GamePadSteam final : public QvGamepad
{
public:
    GamePadSteam() { kind = kPadSteamInput; }

    bool Open(int index) override
    {
        slotIndex = index;
        controllerHandle = FindFreeSteamController();
        if (!controllerHandle)
            return false;
        BindSteamController(controllerHandle, slotIndex);
        connected = 1;
        return true;
    }

    void Close() override
    {
        controllerHandle = 0;
        activity = connected = 0;
        lastPollTick = 0;
    }

    void SetMotors(float, float, float, float) override {}

    bool Poll() override
    {
        if (!controllerHandle) {
            controllerHandle = FindFreeSteamController();
            if (controllerHandle) {
                BindSteamController(controllerHandle, slotIndex);
                LogChannel(kszChannelController, "ControllerConnected : %s handle : %llu index : %i", "true",
                           static_cast<unsigned long long>(controllerHandle), slotIndex);
                connected = 1;
                return true;
            }
            if (connected)
                LogChannel(kszChannelController, "Controller disconnected, could not get handle : id : %i",
                           slotIndex);
            connected = 0;
            return false;
        }
        const bool fWas = connected;
        connected = IsSteamControllerConnected(controllerHandle);
        if (connected && !fWas)
            Layer().refreshNeeded = true;
        activity = 0;
        return connected;
    }

    void GetIdentity(uint8_t ab[16]) const override
    {
        QvGamepad::GetIdentity(ab);
        for (int i = 0; i < 8; ++i)
            ab[i] = uint8_t(controllerHandle >> (8 * i));
        for (int i = 0; i < 4; ++i)
            ab[8 + i] = uint8_t(uint32_t(slotIndex) >> (8 * i));
    }

    uint64_t controllerHandle = 0;
    int32_t slotIndex = 0; // 1-4
    int32_t family = 0;
};

} // namespace

bool InitSteamInput()
{
    if (!FSteamInitialized())
        return false;
    // The controller interface comes from the Steam service's entry-point table.
    SSteamInputLayer &layer = Layer();
    if (!layer.controllerApi) {
        LogChannel(kszChannelApi, "Failed to get SteamController API");
        return false;
    }
    return true;
}

bool ShutdownSteamInput()
{
    SSteamInputLayer &layer = Layer();
    for (uint64_t &h : layer.slotHandles)
        h = 0;
    return false;
}

void SteamInputFrame()
{
    // Nothing is cached without the controller interface.
}

void NotifyPadListeners()
{
    SSteamInputLayer &layer = Layer();
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        listeners = ListenersLocked(layer);
    }
    CallListeners(std::move(listeners));
}

void AddPadListener(const std::string &name, std::function<void()> pfn)
{
    SSteamInputLayer &layer = Layer();
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    std::erase_if(layer.padListeners, [&](const auto &entry) { return entry.first == name; });
    layer.padListeners.emplace_back(name, std::move(pfn));
}

bool HasNoPendingRegistration()
{
    return !Layer().registryChanged;
}

void ActivateSteamActionSet(const char *pszName)
{
    SSteamInputLayer &layer = Layer();
    layer.currentActionSetName = pszName ? pszName : "";
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        // Every connected controller gets the set and the listeners hear of it once each.
        for (uint64_t c : layer.connectedControllers) {
            if (!c)
                continue;
            auto once = ListenersLocked(layer);
            listeners.insert(listeners.end(), once.begin(), once.end());
        }
    }
    CallListeners(std::move(listeners));
}

std::unique_ptr<QvGamepad> NewSteamGamepad()
{
    return std::make_unique<GamePadSteam>();
}

} // namespace qv::Input
