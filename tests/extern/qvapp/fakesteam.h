#pragma once

#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "tests/extern/qvapp/uninitsteam.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qmtest {

// Steam with its input interfaces, as far as the input service uses them: connected controllers
// with their input types, named action sets and actions with their handles, states and origins,
// and a record of what the platform sent. Put into the service table's Steam slot for the life
// of the object. The controller list may be read from the menu-cursor thread, so it is locked.
class FakeSteam final : public UninitialisedSteam, public qv::ISteamControllerApi, public qv::ISteamInputApi
{
public:
    FakeSteam() { m_pvOld = qv::SwapServiceForTest(qv::kSlotSteam, static_cast<qv::IQvSteam *>(this)); }
    ~FakeSteam() override { LeaveSlot(); }
    // Gives the Steam slot back to the service it held before; the table destroys that one, never
    // this object. The fake itself stays usable for those still holding its interfaces.
    void LeaveSlot()
    {
        if (m_fInSlot && qv::GetSteam() == static_cast<qv::IQvSteam *>(this))
            qv::SwapServiceForTest(qv::kSlotSteam, m_pvOld);
        m_fInSlot = false;
    }

    // IQvSteam
    bool FIsInitialized() override { return true; }
    bool FIsBigPictureMode() override { return false; }
    bool FIsOverlayActive() override { return false; }
    const qv::SQvSteamApiTable *PApiTable() override { return &m_api; }
    qv::ISteamControllerApi *PControllerApi() override { return this; }
    qv::ISteamInputApi *PInputApi() override { return this; }

    // ISteamControllerApi
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void RunFrame() override {}
    int GetConnectedControllers(uint64_t *pHandles) override
    {
        std::lock_guard<std::mutex> guard(lock);
        for (size_t i = 0; i < controllers.size(); ++i)
            pHandles[i] = controllers[i];
        return int(controllers.size());
    }
    uint64_t GetActionSetHandle(const char *pszName) override { return Handle(sets, pszName); }
    void ActivateActionSet(uint64_t controller, uint64_t set) override
    {
        std::lock_guard<std::mutex> guard(lock);
        activated.emplace_back(controller, set);
    }
    uint64_t GetDigitalActionHandle(const char *pszName) override { return Ask(pszName); }
    qv::SSteamDigitalActionData GetDigitalActionData(uint64_t c, uint64_t a) override
    {
        std::lock_guard<std::mutex> guard(lock);
        return {digital[{c, a}], true};
    }
    int GetDigitalActionOrigins(uint64_t c, uint64_t, uint64_t a, int32_t *p) override { return Origins(c, a, p); }
    uint64_t GetAnalogActionHandle(const char *pszName) override { return Ask(pszName); }
    qv::SSteamAnalogActionData GetAnalogActionData(uint64_t c, uint64_t a) override
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto xy = analog[{c, a}];
        return {0, xy.first, xy.second, true};
    }
    int GetAnalogActionOrigins(uint64_t c, uint64_t, uint64_t a, int32_t *p) override { return Origins(c, a, p); }
    void StopAnalogActionMomentum(uint64_t, uint64_t) override {}
    void TriggerHapticPulse(uint64_t, int pad, uint16_t duration) override { pulses.emplace_back(pad, duration); }
    void TriggerVibration(uint64_t, uint16_t left, uint16_t right) override { vibrations.emplace_back(left, right); }
    void SetLEDColor(uint64_t, uint8_t, uint8_t, uint8_t, uint32_t) override {}
    int GetInputTypeForHandle(uint64_t c) override { return inputTypes[c]; }
    bool ShowBindingPanel(uint64_t) override { return false; }

    // ISteamInputApi
    qv::SSteamMotionData GetMotionData(uint64_t) override { return motion; }
    bool GetDeviceBindingRevision(uint64_t, int *pMajor, int *pMinor) override
    {
        *pMajor = 1;
        *pMinor = 2;
        return true;
    }
    void SetHapticorTriggerEffect(uint64_t, const uint8_t *p) override
    {
        triggerCommands.emplace_back(p, p + qv::kcbHapticorTriggerCommand);
    }

    std::mutex lock;
    std::vector<uint64_t> controllers;
    std::map<uint64_t, int> inputTypes;
    std::map<std::string, uint64_t> sets;    // action set handles by name
    std::map<std::string, uint64_t> actions; // action handles by name; ~0 for unknown names
    std::map<std::string, int> cHandleAsked;
    std::map<std::pair<uint64_t, uint64_t>, bool> digital;
    std::map<std::pair<uint64_t, uint64_t>, std::pair<float, float>> analog;
    std::map<std::pair<uint64_t, uint64_t>, int32_t> origins;
    std::vector<std::pair<uint64_t, uint64_t>> activated;
    std::vector<std::pair<int, uint16_t>> pulses;
    std::vector<std::pair<uint16_t, uint16_t>> vibrations;
    std::vector<std::vector<uint8_t>> triggerCommands;
    qv::SSteamMotionData motion{};

private:
    static uint64_t Handle(const std::map<std::string, uint64_t> &map, const char *pszName)
    {
        auto it = map.find(pszName);
        return it == map.end() ? 0 : it->second;
    }
    uint64_t Ask(const char *pszName)
    {
        ++cHandleAsked[pszName];
        return Handle(actions, pszName);
    }
    int Origins(uint64_t c, uint64_t a, int32_t *p)
    {
        auto it = origins.find({c, a});
        if (it == origins.end())
            return 0;
        p[0] = it->second;
        return 1;
    }

    void *m_pvOld;
    bool m_fInSlot = true;
    qv::SQvSteamApiTable m_api; // present, with no entry filled
};

} // namespace qmtest
