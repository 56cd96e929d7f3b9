#pragma once

#include "extern/standin/modules/modules.h"
#include "extern/standin/wgi/wgi.h"
#include "extern/standin/xinput/xinput.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qmtest {

// A game-pad library with four user slots that a test plugs pads into, installed as the
// system's library through the modules stand-in. One at a time (the library's entry points
// are plain functions).
class FakeXInput
{
public:
    struct SPad
    {
        bool fPresent = false;
        xinput::SState state{};
        std::vector<xinput::SVibration> vibrations; // what the platform sent
    };

    FakeXInput()
    {
        s_pself = this;
        modules::SImage image;
        image.procs[xinput::kszGetState] = reinterpret_cast<modules::PfnProc>(&GetState);
        image.procs[xinput::kszSetState] = reinterpret_cast<modules::PfnProc>(&SetState);
        image.procs[xinput::kszGetCapabilities] = reinterpret_cast<modules::PfnProc>(&GetCapabilities);
        modules::Install(modules::SystemFolder() + xinput::kszLibraryPrimary, image);
    }
    ~FakeXInput()
    {
        modules::Uninstall(modules::SystemFolder() + xinput::kszLibraryPrimary);
        s_pself = nullptr;
    }

    // Changes the pad's state as a new sample (a new packet number).
    void Set(uint32_t i, const xinput::SGamepad &gamepad)
    {
        pads[i].fPresent = true;
        pads[i].state.gamepad = gamepad;
        ++pads[i].state.packetNumber;
    }

    SPad pads[4];

private:
    static uint32_t GetState(uint32_t i, xinput::SState *pstate)
    {
        if (!s_pself || i >= 4 || !s_pself->pads[i].fPresent)
            return xinput::kErrorDeviceNotConnected;
        *pstate = s_pself->pads[i].state;
        return xinput::kErrorSuccess;
    }
    static uint32_t SetState(uint32_t i, xinput::SVibration *pvibration)
    {
        if (!s_pself || i >= 4 || !s_pself->pads[i].fPresent)
            return xinput::kErrorDeviceNotConnected;
        s_pself->pads[i].vibrations.push_back(*pvibration);
        return xinput::kErrorSuccess;
    }
    static uint32_t GetCapabilities(uint32_t, uint32_t, xinput::SCapabilities *) { return 0; }

    static inline FakeXInput *s_pself = nullptr;
};

// The gaming-input runtime with a list of controllers that a test fills, installed as the
// runtime's core module. One at a time.
class FakeWgi
{
public:
    // The gamepad class's view of a controller.
    class GamepadView final : public wgi::IGamepad
    {
    public:
        GamepadView(const wgi::SGamepadReading *preading, std::vector<wgi::SGamepadVibration> *pvibrations)
            : m_preading(preading), m_pvibrations(pvibrations)
        {
        }
        int32_t GetCurrentReading(wgi::SGamepadReading *p) override { return *p = *m_preading, wgi::kOk; }
        int32_t SetVibration(const wgi::SGamepadVibration &v) override
        {
            m_pvibrations->push_back(v);
            return wgi::kOk;
        }

    private:
        const wgi::SGamepadReading *m_preading;
        std::vector<wgi::SGamepadVibration> *m_pvibrations;
    };

    class Controller final : public wgi::IRawGameController
    {
    public:
        uint16_t vendor = 0x045E;
        uint16_t product = 0x02D1;
        bool fGamepad = true; // the gamepad class maps it
        wgi::SGamepadReading reading{};
        std::vector<wgi::SGamepadVibration> vibrations;
        GamepadView view{&reading, &vibrations};

        int32_t GetVendorId(uint16_t *p) override { return *p = vendor, wgi::kOk; }
        int32_t GetProductId(uint16_t *p) override { return *p = product, wgi::kOk; }
        int32_t GetDisplayName(std::u16string *p) override { return *p = u"Pad", wgi::kOk; }
        int32_t GetNonRoamableId(std::u16string *p) override { return *p = u"id", wgi::kOk; }
        int32_t GetCounts(int32_t *pa, int32_t *pb, int32_t *ps) override
        {
            *pa = *pb = *ps = 0;
            return wgi::kOk;
        }
        int32_t GetCurrentReading(bool *, int32_t *, double *, uint64_t *pts) override
        {
            *pts = reading.timestamp;
            return wgi::kOk;
        }
        int32_t GetSimpleHapticsCount(int32_t *pc) override { return *pc = 0, wgi::kOk; }
        int32_t SendHaptics(int32_t, double) override { return wgi::kOk; }
    };

    FakeWgi()
    {
        s_pself = this;
        modules::SImage image;
        image.procs[wgi::kszRoGetActivationFactory] = reinterpret_cast<modules::PfnProc>(&Factory);
        image.procs[wgi::kszWindowsCreateStringReference] = reinterpret_cast<modules::PfnProc>(&Factory);
        image.procs[wgi::kszWindowsGetStringRawBuffer] = reinterpret_cast<modules::PfnProc>(&Factory);
        modules::Install(modules::SystemFolder() + wgi::kszCoreModule, image);
    }
    ~FakeWgi()
    {
        modules::Uninstall(modules::SystemFolder() + wgi::kszCoreModule);
        s_pself = nullptr;
    }

    // The system's list; a null entry ends it early as a removed controller would.
    std::vector<std::shared_ptr<Controller>> list;
    int cHandler = 0; // list handlers registered

private:
    class Statics final : public wgi::IRawGameControllerStatics, public wgi::IGamepadStatics
    {
    public:
        int32_t GetCount(uint32_t *pc) override
        {
            *pc = s_pself ? uint32_t(s_pself->list.size()) : 0;
            return wgi::kOk;
        }
        wgi::IRawGameController *GetAt(uint32_t i) override
        {
            return s_pself && i < s_pself->list.size() ? s_pself->list[i].get() : nullptr;
        }
        int32_t AddAdded(wgi::IControllerListHandler *, int64_t *pt) override
        {
            return Count(+1), *pt = 1, 0;
        }
        int32_t AddRemoved(wgi::IControllerListHandler *, int64_t *pt) override
        {
            return Count(+1), *pt = 2, 0;
        }
        int32_t RemoveAdded(int64_t) override { return Count(-1), 0; }
        int32_t RemoveRemoved(int64_t) override { return Count(-1), 0; }
        wgi::IGamepad *FromGameController(wgi::IRawGameController *pc) override
        {
            auto *pcontroller = static_cast<Controller *>(pc);
            return pcontroller->fGamepad ? &pcontroller->view : nullptr;
        }

    private:
        static void Count(int delta)
        {
            if (s_pself)
                s_pself->cHandler += delta;
        }
    };

    static int32_t Factory(const char16_t *pszClass, const char *, void **ppv)
    {
        static Statics s_statics;
        const std::u16string name(pszClass);
        if (name == wgi::kszGamepadClass)
            *ppv = static_cast<wgi::IGamepadStatics *>(&s_statics);
        else
            *ppv = static_cast<wgi::IRawGameControllerStatics *>(&s_statics);
        return wgi::kOk;
    }

    static inline FakeWgi *s_pself = nullptr;
};

} // namespace qmtest
