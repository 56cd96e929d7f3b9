#include "extern/qvapp/Src/qvsteaminput.h"

#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvthreadname.h"
#include "extern/standin/rawinput/rawinput.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qv::Input {
namespace {

constexpr char kszChannelApi[] = "SteamControllerAPI";
constexpr char kszMenuSet[] = "Set_Menus";
constexpr char kszMenuCursor[] = "Menu_Cursor";
constexpr int32_t kcSlot = 4;
constexpr uint64_t kHandleInvalid = ~uint64_t(0);
constexpr int32_t kcOrigin = 386;
constexpr int32_t kOriginExtraFirstUse = 385;
constexpr auto kdtCursorPeriod = std::chrono::milliseconds(10);

struct SteamAction
{
    std::string name;
    uint64_t handle = 0; // 0 until resolved
    int32_t type = kSteamActionDigital;
    uint8_t enabled = 1;
};

struct SteamActionState
{
    uint64_t action = 0;
    int32_t type = kSteamActionDigital;
    SSteamDigitalActionData digital{};
    SSteamAnalogActionData analog{};
};

// The layer's process-wide state. steamInputLock guards the connected list, the slot bindings
// while sets are activated, the action data lists and the listener list; the menu-cursor thread
// reads the atomics without it.
struct SSteamInputLayer
{
    std::mutex steamInputLock;
    std::atomic<ISteamControllerApi *> controllerApi{nullptr}; // null while Steam Input is off
    std::atomic<uint64_t> slotHandles[kcSlot] = {};
    std::atomic<uint64_t> menuCursorAction{0};
    std::atomic<uint64_t> firstConnected{0};
    std::atomic<uint64_t> menuSetHandle{0};
    std::thread cursorThread;
    std::atomic<bool> cursorThreadRunning{false};
    std::atomic<uint64_t> slotActionSet[kcSlot] = {};
    std::string currentActionSetName;
    std::vector<uint64_t> connectedControllers;
    std::vector<SteamAction> actions;
    std::vector<std::pair<std::string, uint64_t>> actionSetCache;
    std::vector<SteamActionState> actionData[kcSlot];
    std::vector<std::pair<std::string, std::function<void()>>> padListeners;
    bool registryChanged = false;
    bool refreshNeeded = false;
};

SSteamInputLayer &Layer()
{
    static SSteamInputLayer s_layer;
    return s_layer;
}

ISteamControllerApi *PApi()
{
    return Layer().controllerApi.load();
}

std::vector<std::function<void()>> ListenersLocked(const SSteamInputLayer &layer)
{
    std::vector<std::function<void()>> listeners;
    for (const auto &[name, pfn] : layer.padListeners)
        listeners.push_back(pfn);
    return listeners;
}

// The listeners may ask the layer about actions and origins, which takes the lock again: they
// are called on a copy, after the lock is released.
void CallListeners(const std::vector<std::function<void()>> &listeners)
{
    for (const auto &pfn : listeners)
        if (pfn)
            pfn();
}

int32_t SlotOfLocked(const SSteamInputLayer &layer, uint64_t controller)
{
    for (int32_t k = 0; k < kcSlot; ++k)
        if (controller && layer.slotHandles[k].load() == controller)
            return k;
    return -1;
}

// Activates set h on every connected controller, recording it for their slots; the listeners
// to call are added to *pListeners once per controller.
void ActivateOnConnectedLocked(SSteamInputLayer &layer, uint64_t h,
                               std::vector<std::function<void()>> *pListeners)
{
    ISteamControllerApi *papi = PApi();
    for (uint64_t c : layer.connectedControllers) {
        if (!c)
            continue;
        if (int32_t k = SlotOfLocked(layer, c); k >= 0)
            layer.slotActionSet[k] = h;
        if (papi)
            papi->ActivateActionSet(c, h);
        auto once = ListenersLocked(layer);
        pListeners->insert(pListeners->end(), once.begin(), once.end());
    }
}

const SteamAction *PActionByName(const SSteamInputLayer &layer, const char *pszName)
{
    const SteamAction *pfound = nullptr; // the last registration of a name counts
    for (const SteamAction &action : layer.actions)
        if (pszName && action.name == pszName)
            pfound = &action;
    return pfound;
}

const SteamActionState *PStateLocked(const SSteamInputLayer &layer, uint64_t controller, uint64_t action,
                                     int32_t type)
{
    const int32_t k = SlotOfLocked(layer, controller);
    if (k < 0 || !action)
        return nullptr;
    for (const SteamActionState &state : layer.actionData[k])
        if (state.action == action && state.type == type)
            return &state;
    return nullptr;
}

void RefreshActions()
{
    SSteamInputLayer &layer = Layer();
    ISteamControllerApi *papi = PApi();
    std::vector<std::function<void()>> listeners;
    if (layer.refreshNeeded) {
        RefreshConnectedControllers();
        const uint64_t h = ActionSetHandle(layer.currentActionSetName.c_str());
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        ActivateOnConnectedLocked(layer, h, &listeners);
    }
    {
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        for (auto &list : layer.actionData)
            list.clear();
        for (SteamAction &action : layer.actions) {
            if (action.type != kSteamActionDigital && action.type != kSteamActionAnalog)
                continue;
            const uint64_t h = action.type == kSteamActionDigital
                                   ? papi->GetDigitalActionHandle(action.name.c_str())
                                   : papi->GetAnalogActionHandle(action.name.c_str());
            if (h == kHandleInvalid) {
                action.type = kSteamActionUnavailable; // never asked for again
                continue;
            }
            if (!h)
                continue; // asked again at the next refresh
            action.handle = h;
            for (auto &list : layer.actionData)
                list.push_back({h, action.type, {}, {}});
            if (action.name == kszMenuCursor)
                layer.menuCursorAction = h;
        }
    }
    CallListeners(listeners);
}

int32_t RemapOrigin(int32_t origin)
{
    if (origin >= 196 && origin <= 203)
        return origin - 104;
    if (origin == 204 || (origin >= 225 && origin <= 228))
        return 0;
    if (origin >= 205 && origin <= 224)
        return origin - 105;
    return origin;
}

// One row of the origin table: origins first..last map to codes; a single code covers the range.
struct SOriginRange
{
    int32_t family;
    int32_t first, last;
    int32_t codeFirst, codeLast;
};

constexpr SOriginRange kaOriginRanges[] = {
    {0, 1, 4, 410, 413},     {0, 5, 6, 408, 409},     {0, 9, 10, 404, 405},    {0, 14, 17, 400, 403},
    {0, 21, 24, 400, 403},   {0, 25, 26, 600, 600},   {0, 27, 28, 601, 601},   {0, 29, 29, 602, 602},
    {0, 30, 30, 406, 406},   {0, 148, 151, 410, 413}, {0, 152, 153, 408, 409}, {0, 164, 165, 404, 405},
    {0, 170, 173, 400, 403}, {0, 178, 181, 400, 403}, {0, 182, 183, 600, 600}, {0, 184, 185, 601, 601},
    {0, 186, 186, 602, 602}, {0, 187, 187, 406, 406}, {0, 305, 308, 410, 413}, {0, 309, 310, 408, 409},
    {0, 311, 312, 404, 405}, {0, 316, 319, 400, 403}, {0, 323, 326, 400, 403}, {0, 327, 328, 600, 600},
    {0, 329, 330, 601, 601}, {0, 331, 331, 602, 602}, {0, 332, 332, 406, 406}, {0, 337, 337, 406, 406},
    {0, 338, 338, 604, 604}, {0, 339, 339, 407, 407}, {0, 344, 344, 407, 407}, {0, 350, 353, 400, 403},
    {1, 120, 123, 410, 413}, {1, 124, 125, 408, 409}, {1, 126, 127, 404, 405}, {1, 128, 129, 600, 600},
    {1, 130, 131, 601, 601}, {1, 132, 132, 602, 602}, {1, 133, 133, 406, 406}, {1, 138, 138, 604, 604},
    {1, 139, 139, 407, 407}, {1, 144, 147, 400, 403}, {2, 92, 95, 410, 413},   {2, 96, 97, 408, 409},
    {2, 98, 99, 404, 405},   {2, 100, 101, 600, 600}, {2, 102, 103, 601, 601}, {2, 104, 104, 602, 602},
    {2, 105, 105, 406, 406}, {2, 110, 110, 604, 604}, {2, 111, 111, 407, 407}, {2, 116, 119, 400, 403},
    {3, 39, 40, 410, 411},   {3, 41, 41, 413, 413},   {3, 42, 42, 412, 412},   {3, 43, 44, 408, 409},
    {3, 45, 45, 404, 404},   {3, 47, 67, 405, 405},   {3, 68, 69, 600, 600},   {3, 70, 71, 601, 601},
    {3, 72, 72, 602, 602},   {3, 73, 73, 406, 406},   {3, 78, 78, 604, 604},   {3, 79, 79, 407, 407},
    {3, 84, 87, 400, 403},   {4, 245, 246, 410, 411}, {4, 247, 247, 413, 413}, {4, 248, 248, 412, 412},
    {4, 249, 250, 408, 409}, {4, 251, 251, 404, 404}, {4, 254, 274, 405, 405}, {4, 275, 276, 600, 600},
    {4, 277, 278, 601, 601}, {4, 279, 279, 602, 602}, {4, 280, 280, 406, 406}, {4, 285, 285, 604, 604},
    {4, 286, 286, 407, 407}, {4, 292, 295, 400, 403}, {5, 196, 199, 410, 413}, {5, 200, 201, 408, 409},
    {5, 202, 203, 404, 405}, {5, 205, 206, 600, 600}, {5, 207, 208, 601, 601}, {5, 209, 209, 602, 602},
    {5, 210, 210, 406, 406}, {5, 215, 215, 604, 604}, {5, 216, 216, 407, 407}, {5, 221, 224, 400, 403},
};

std::mutex s_originLock;
OriginInfo s_aOrigin[kcOrigin];
bool s_fOriginsBuilt = false;

// One pad that Steam Input manages; the game reads it through named actions, so its buttons
// and axes stay idle. Game thread only.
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

    void SetMotors(float left, float right, float leftTrigger, float rightTrigger) override
    {
        ISteamControllerApi *papi = PApi();
        if (!controllerHandle || !papi)
            return;
        papi->TriggerVibration(controllerHandle, uint16_t(int32_t(left * 65535.0f)),
                               uint16_t(int32_t(right * 65535.0f)));
        if (leftTrigger != 0.0f || rightTrigger != 0.0f) {
            // Crossed: the left trigger's level goes to the right haptic pad.
            papi->TriggerHapticPulse(controllerHandle, 1, uint16_t(int32_t(leftTrigger * 65535.0f)));
            papi->TriggerHapticPulse(controllerHandle, 0, uint16_t(int32_t(rightTrigger * 65535.0f)));
        }
    }

    void SetTriggerEffect(const TriggerEffect &effect, int trigger) override;
    bool Poll() override;
    bool GetMotionState(MotionState *pOut) override;

    void SetLightBar(uint8_t red, uint8_t green, uint8_t blue) override
    {
        if (ISteamControllerApi *papi = PApi(); papi && controllerHandle)
            papi->SetLEDColor(controllerHandle, red, green, blue, 0);
    }

    void ResetLightBar() override
    {
        if (ISteamControllerApi *papi = PApi(); papi && controllerHandle)
            papi->SetLEDColor(controllerHandle, 0, 0, 0, 1);
    }

    void GetIdentity(uint8_t ab[16]) const override
    {
        QvGamepad::GetIdentity(ab);
        std::memcpy(ab, &controllerHandle, sizeof(controllerHandle));
        std::memcpy(ab + 8, &slotIndex, sizeof(slotIndex));
    }

    uint64_t controllerHandle = 0;
    int32_t slotIndex = 0; // 1-4
    std::map<std::string, int32_t> originMap;
    int32_t family = 0;

private:
    void WatchOrigins();
    bool FAnyActionActive() const;
};

void GamePadSteam::SetTriggerEffect(const TriggerEffect &effect, int trigger)
{
    QvGamepad::SetTriggerEffect(effect, trigger);
    if (SteamControllerFamily(controllerHandle) != 4 || trigger < 0 || trigger > 1)
        return;
    uint8_t command[kcbHapticorTriggerCommand] = {};
    command[0] = trigger == 0 ? 1 : 2;
    uint8_t *pblock = command + (trigger == 0 ? 8 : 64);
    auto up = [](float v) { return uint8_t(int32_t(std::ceil(v))); };
    int32_t mode = 0;
    uint8_t *pparams = pblock + 8;
    switch (effect.mode) {
    case 1:
        mode = 1;
        pparams[0] = up(effect.a);
        pparams[1] = up(effect.b * 8.0f);
        break;
    case 2:
        mode = 2;
        pparams[0] = up(effect.a);
        pparams[1] = up(effect.b);
        pparams[2] = up(effect.c * 8.0f);
        break;
    case 3:
        mode = 3;
        pparams[0] = up(effect.c);
        pparams[1] = up(effect.a * 8.0f);
        pparams[2] = up(std::min(effect.b, 255.0f));
        break;
    default:
        break;
    }
    std::memcpy(pblock, &mode, sizeof(mode));
    if (ISteamInputApi *pinput = PSteamInputApi())
        pinput->SetHapticorTriggerEffect(controllerHandle, command);
}

void GamePadSteam::WatchOrigins()
{
    if (originMap.empty()) {
        std::vector<std::string> names;
        {
            std::lock_guard<std::mutex> guard(Layer().steamInputLock);
            for (const SteamAction &action : Layer().actions)
                names.push_back(action.name);
        }
        for (const std::string &name : names)
            originMap.emplace(name, FirstActionOrigin(controllerHandle, name.c_str()));
    }
    bool fChanged = false;
    bool fAllInvalid = true;
    for (auto &[name, stored] : originMap) {
        const int32_t o = FirstActionOrigin(controllerHandle, name.c_str());
        if (o == stored)
            continue;
        LogChannel(kszChannelApi, "Action Origin  changed for %llu %s from %i to %i",
                   static_cast<unsigned long long>(controllerHandle), name.c_str(), stored, o);
        stored = o;
        fChanged = true;
        fAllInvalid = fAllInvalid && o == -1;
    }
    if (!fChanged)
        return;
    if (fAllInvalid) {
        LogChannel(kszChannelApi, "ALL Action Origins invalid NO change triggered!");
    } else {
        LogChannel("SteamController", "OriginList changed for %llu ",
                   static_cast<unsigned long long>(controllerHandle));
        NotifyPadListeners();
    }
}

bool GamePadSteam::FAnyActionActive() const
{
    SSteamInputLayer &layer = Layer();
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    for (const SteamAction &action : layer.actions) {
        const SteamActionState *pstate = PStateLocked(layer, controllerHandle, action.handle, action.type);
        if (!pstate)
            continue;
        if (action.type == kSteamActionDigital && pstate->digital.state)
            return true;
        if (action.type == kSteamActionAnalog && (pstate->analog.x != 0.0f || pstate->analog.y != 0.0f))
            return true;
    }
    return false;
}

bool GamePadSteam::Poll()
{
    if (!controllerHandle) {
        controllerHandle = FindFreeSteamController();
        if (controllerHandle) {
            BindSteamController(controllerHandle, slotIndex);
            LogChannel("SteamController", "ControllerConnected : %s handle : %llu index : %i", "true",
                       static_cast<unsigned long long>(controllerHandle), slotIndex);
            connected = 1;
            return true;
        }
        if (connected)
            LogChannel("SteamController", "Controller disconnected, could not get handle : id : %i",
                       slotIndex);
        connected = 0;
        return false;
    }
    WatchOrigins();
    float aLevel[kcMotor];
    std::copy(std::begin(motorStrength), std::end(motorStrength), aLevel);
    float aEmulated[2] = {};
    if (EvaluateTriggerEmulation(aEmulated) && (family == 1 || family == 2 || family == 3 || family == 6)) {
        aLevel[0] += aEmulated[0];
        aLevel[1] += aEmulated[1];
        motorsDirty = 1;
    }
    if (motorsDirty) {
        SetMotors(aLevel[0], aLevel[1], aLevel[2], aLevel[3]);
        motorsDirty = 0;
    }
    const bool fWas = connected;
    connected = IsSteamControllerConnected(controllerHandle);
    if (connected && !fWas)
        Layer().refreshNeeded = true;
    activity = 0;
    if (connected && FAnyActionActive()) {
        activity = 1;
        if (IQvInput *pinput = GetInput()) {
            pinput->SetSteamCursorDriving(false);
            pinput->SetSteamCursorEvent(false);
        }
        StopMenuCursorMomentum();
    }
    family = SteamControllerFamily(controllerHandle);
    return connected;
}

bool GamePadSteam::GetMotionState(MotionState *pOut)
{
    constexpr float kAccelScale = 2.0f / 32767.0f;
    constexpr float kGyroScale = 34.9066f / 32767.0f;
    const int32_t f = SteamControllerFamily(controllerHandle);
    ISteamInputApi *pinput = PSteamInputApi();
    if ((f != 0 && f != 3 && f != 4 && f != 5) || !pinput)
        return false;
    const SSteamMotionData m = pinput->GetMotionData(controllerHandle);
    // The device's y and z are exchanged for the game's axes.
    const float av[10] = {m.posAccelX * kAccelScale,
                          m.posAccelZ * kAccelScale,
                          m.posAccelY * kAccelScale,
                          m.rotVelX * kGyroScale,
                          m.rotVelZ * kGyroScale,
                          m.rotVelY * kGyroScale,
                          m.rotQuatX,
                          m.rotQuatY,
                          m.rotQuatZ,
                          m.rotQuatW};
    std::copy(std::begin(av), std::end(av), pOut->v);
    return true;
}

void MenuCursorThread()
{
    SetThreadNameLegacy("SteamMenuCursor");
    SSteamInputLayer &layer = Layer();
    while (layer.cursorThreadRunning && PApi()) {
        const uint64_t c = layer.firstConnected;
        uint64_t set = 0;
        for (int32_t k = 0; k < kcSlot; ++k)
            if (c && layer.slotHandles[k].load() == c)
                set = layer.slotActionSet[k];
        if (c && set == layer.menuSetHandle) {
            PApi()->RunFrame();
            const uint64_t action = layer.menuCursorAction;
            if (action) {
                float x = 0.0f, y = 0.0f;
                {
                    std::lock_guard<std::mutex> guard(layer.steamInputLock);
                    if (const SteamActionState *pstate = PStateLocked(layer, c, action, kSteamActionAnalog)) {
                        x = pstate->analog.x;
                        y = pstate->analog.y;
                    }
                }
                if (x != 0.0f || y != 0.0f)
                    rawin::SendMouseMove(int32_t(x), int32_t(y), kSteamCursorExtraInfo);
            }
        }
        std::this_thread::sleep_for(kdtCursorPeriod);
    }
}

} // namespace

// The action list.

void SteamActionList::Register(const char *pszName, int32_t type)
{
    SSteamInputLayer &layer = Layer();
    if (!PApi() || !pszName)
        return;
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    layer.actions.push_back({pszName, 0, type, 1});
    layer.registryChanged = true;
}

void SteamActionList::Reset()
{
    SSteamInputLayer &layer = Layer();
    {
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        layer.actions.clear();
    }
    for (auto &h : layer.slotHandles)
        h = 0;
    if (IQvInput *pinput = GetInput())
        for (int32_t slot = 0; slot < kcInputSlot; ++slot)
            if (QvGamepad *ppad = pinput->PDeviceInSlot(slot); ppad && ppad->kind == kPadSteamInput)
                ppad->Close();
}

bool SteamActionList::FDigitalActionDown(uint64_t controller, const char *pszName)
{
    SSteamInputLayer &layer = Layer();
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    const SteamAction *paction = PActionByName(layer, pszName);
    if (!paction)
        return false;
    const SteamActionState *pstate = PStateLocked(layer, controller, paction->handle, kSteamActionDigital);
    return pstate && pstate->digital.active && pstate->digital.state;
}

// Start, stop and the frame.

bool InitSteamInput()
{
    if (!FSteamInitialized())
        return false;
    IQvSteam *psteam = GetSteam();
    ISteamControllerApi *papi = psteam ? psteam->PControllerApi() : nullptr;
    if (!papi) {
        LogChannel(kszChannelApi, "Failed to get SteamController API");
        return false;
    }
    SSteamInputLayer &layer = Layer();
    layer.controllerApi = papi;
    const bool fInit = papi->Init();
    layer.cursorThreadRunning = true;
    layer.cursorThread = std::thread(MenuCursorThread);
    return fInit;
}

bool ShutdownSteamInput()
{
    SSteamInputLayer &layer = Layer();
    layer.cursorThreadRunning = false;
    if (layer.cursorThread.joinable())
        layer.cursorThread.join();
    for (auto &h : layer.slotHandles)
        h = 0;
    {
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        layer.actions.clear();
        layer.actionSetCache.clear();
        layer.connectedControllers.clear();
        for (auto &list : layer.actionData)
            list.clear();
        layer.registryChanged = layer.refreshNeeded = false;
    }
    layer.menuCursorAction = layer.menuSetHandle = layer.firstConnected = 0;
    ISteamControllerApi *papi = PApi();
    if (!papi)
        return false;
    const bool fDone = papi->Shutdown();
    if (fDone)
        layer.controllerApi = nullptr;
    return fDone;
}

void SteamInputFrame()
{
    ISteamControllerApi *papi = PApi();
    if (!papi)
        return;
    SSteamInputLayer &layer = Layer();
    papi->RunFrame();
    if ((layer.registryChanged || layer.refreshNeeded) && RefreshConnectedControllers() > 0) {
        RefreshActions();
        layer.registryChanged = layer.refreshNeeded = false;
    }
    for (int32_t k = 0; k < kcSlot; ++k) {
        const uint64_t c = layer.slotHandles[k];
        if (!c || !IsSteamControllerConnected(c))
            continue;
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        for (const SteamAction &action : layer.actions) {
            SSteamDigitalActionData digital{};
            SSteamAnalogActionData analog{};
            if (action.type == kSteamActionDigital)
                digital = papi->GetDigitalActionData(c, action.handle);
            else if (action.type == kSteamActionAnalog)
                analog = papi->GetAnalogActionData(c, action.handle);
            for (SteamActionState &state : layer.actionData[k]) {
                if (state.action == action.handle && state.type == action.type) {
                    state.digital = digital;
                    state.analog = analog;
                    break;
                }
            }
        }
    }
}

std::unique_ptr<QvGamepad> NewSteamGamepad()
{
    return std::make_unique<GamePadSteam>();
}

// Action sets and listeners.

void ActivateSteamActionSet(const char *pszName)
{
    SSteamInputLayer &layer = Layer();
    layer.currentActionSetName = pszName ? pszName : "";
    const uint64_t h = ActionSetHandle(layer.currentActionSetName.c_str());
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        ActivateOnConnectedLocked(layer, h, &listeners);
    }
    CallListeners(listeners);
}

uint64_t ActionSetHandle(const char *pszName)
{
    SSteamInputLayer &layer = Layer();
    const std::string name = pszName ? pszName : "";
    {
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        for (const auto &[cached, h] : layer.actionSetCache)
            if (cached == name)
                return h;
    }
    ISteamControllerApi *papi = PApi();
    const uint64_t h = papi ? papi->GetActionSetHandle(name.c_str()) : 0;
    if (h) {
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        layer.actionSetCache.emplace_back(name, h);
        if (name == kszMenuSet)
            layer.menuSetHandle = h;
    }
    return h;
}

bool HasNoPendingRegistration()
{
    return !Layer().registryChanged;
}

void AddPadListener(const std::string &name, std::function<void()> pfn)
{
    SSteamInputLayer &layer = Layer();
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    std::erase_if(layer.padListeners, [&](const auto &entry) { return entry.first == name; });
    layer.padListeners.emplace_back(name, std::move(pfn));
}

void NotifyPadListeners()
{
    SSteamInputLayer &layer = Layer();
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        listeners = ListenersLocked(layer);
    }
    CallListeners(listeners);
}

// Cached action states.

bool DigitalActionState(uint64_t controller, uint64_t action)
{
    SSteamInputLayer &layer = Layer();
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    const SteamActionState *pstate = PStateLocked(layer, controller, action, kSteamActionDigital);
    return pstate && pstate->digital.active && pstate->digital.state;
}

bool AnalogActionState(uint64_t controller, uint64_t action, float *px, float *py)
{
    SSteamInputLayer &layer = Layer();
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    const SteamActionState *pstate = PStateLocked(layer, controller, action, kSteamActionAnalog);
    const bool fValid = pstate && pstate->analog.active;
    *px = fValid ? pstate->analog.x : 0.0f;
    *py = fValid ? pstate->analog.y : 0.0f;
    return fValid;
}

bool AnalogActionStateByName(uint64_t controller, const char *pszName, float *px, float *py)
{
    uint64_t action = 0;
    {
        SSteamInputLayer &layer = Layer();
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        if (const SteamAction *paction = PActionByName(layer, pszName))
            action = paction->handle;
    }
    return AnalogActionState(controller, action, px, py);
}

// Origins.

int32_t FirstActionOriginInSet(uint64_t controller, const char *pszName, uint64_t actionSet)
{
    ISteamControllerApi *papi = PApi();
    SteamAction action;
    {
        SSteamInputLayer &layer = Layer();
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        const SteamAction *paction = PActionByName(layer, pszName);
        if (!paction || !paction->handle || !papi)
            return 0;
        action = *paction;
    }
    int32_t aOrigin[kcSteamOriginMax] = {};
    const int c = action.type == kSteamActionAnalog
                      ? papi->GetAnalogActionOrigins(controller, actionSet, action.handle, aOrigin)
                      : papi->GetDigitalActionOrigins(controller, actionSet, action.handle, aOrigin);
    return c > 0 ? RemapOrigin(aOrigin[0]) : 0;
}

int32_t FirstActionOrigin(uint64_t controller, const char *pszName)
{
    std::vector<uint64_t> sets;
    {
        SSteamInputLayer &layer = Layer();
        std::lock_guard<std::mutex> guard(layer.steamInputLock);
        for (const auto &[name, h] : layer.actionSetCache)
            sets.push_back(h);
    }
    for (uint64_t set : sets)
        if (const int32_t o = FirstActionOriginInSet(controller, pszName, set))
            return o;
    return 0;
}

bool HasActionOrigin(uint64_t controller, const char *pszName)
{
    return FirstActionOrigin(controller, pszName) != 0;
}

bool ActionOriginInfo(OriginInfo *pOut, uint64_t controller, const char *pszName)
{
    const int32_t o = FirstActionOrigin(controller, pszName);
    return o && OriginInfoFor(o, pOut);
}

bool ActionOriginInfoInSet(OriginInfo *pOut, uint64_t controller, const char *pszName, uint64_t actionSet)
{
    const int32_t o = FirstActionOriginInSet(controller, pszName, actionSet);
    return o && OriginInfoFor(o, pOut);
}

bool OriginInfoFor(int32_t origin, OriginInfo *pOut)
{
    if (origin < 0 || origin >= kcOrigin)
        return false;
    std::lock_guard<std::mutex> guard(s_originLock);
    if (!s_fOriginsBuilt) {
        for (const SOriginRange &r : kaOriginRanges) {
            for (int32_t o = r.first; o <= r.last; ++o) {
                const int32_t code = r.codeFirst == r.codeLast ? r.codeFirst : r.codeFirst + (o - r.first);
                s_aOrigin[o] = {code, code >= 600 ? 2 : 1, r.family, 0};
            }
        }
        s_aOrigin[origin].extra = kOriginExtraFirstUse;
        s_fOriginsBuilt = true;
    }
    *pOut = s_aOrigin[origin];
    return true;
}

int32_t SteamControllerFamily(uint64_t controller)
{
    ISteamControllerApi *papi = PApi();
    if (!papi)
        return 0;
    switch (papi->GetInputTypeForHandle(controller)) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 6;
    case 5:
    case 11:
    case 12:
        return 3;
    case 10:
        return 5;
    case 13:
        return 4;
    default:
        return 0;
    }
}

void StopMenuCursorMomentum()
{
    SSteamInputLayer &layer = Layer();
    ISteamControllerApi *papi = PApi();
    const uint64_t action = layer.menuCursorAction;
    if (!papi || !action)
        return;
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    if (!layer.connectedControllers.empty() && layer.connectedControllers[0])
        papi->StopAnalogActionMomentum(layer.connectedControllers[0], action);
}

// Connection.

int RefreshConnectedControllers()
{
    ISteamControllerApi *papi = PApi();
    uint64_t aHandle[kcSteamControllerMax] = {};
    const int c = papi ? std::clamp(papi->GetConnectedControllers(aHandle), 0, kcSteamControllerMax) : 0;
    SSteamInputLayer &layer = Layer();
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    layer.connectedControllers.assign(aHandle, aHandle + c);
    layer.firstConnected = c > 0 ? aHandle[0] : 0;
    return c;
}

bool IsSteamControllerConnected(uint64_t controller)
{
    RefreshConnectedControllers();
    SSteamInputLayer &layer = Layer();
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    for (uint64_t c : layer.connectedControllers)
        if (c && c == controller)
            return true;
    return false;
}

uint64_t FindFreeSteamController()
{
    RefreshConnectedControllers();
    SSteamInputLayer &layer = Layer();
    std::lock_guard<std::mutex> guard(layer.steamInputLock);
    for (uint64_t c : layer.connectedControllers)
        if (c && SlotOfLocked(layer, c) < 0)
            return c;
    return 0;
}

void BindSteamController(uint64_t controller, int32_t slot)
{
    if (slot < 1 || slot > kcSlot)
        return;
    SSteamInputLayer &layer = Layer();
    layer.slotHandles[slot - 1] = controller;
    layer.refreshNeeded = true;
    int major = 0, minor = 0;
    if (ISteamInputApi *pinput = PSteamInputApi();
        pinput && pinput->GetDeviceBindingRevision(controller, &major, &minor))
        LogChannel("SteamController",
                   "Controller %ld Major Revision %d Minior Revision %d assigned to index %d",
                   long(controller), major, minor, slot);
}

} // namespace qv::Input
