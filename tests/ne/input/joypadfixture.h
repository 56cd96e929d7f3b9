#pragma once

#include "extern/qvapp/Src/qvactions.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/core/frameclock.h"
#include "ne/input/actiontables.h"
#include "ne/input/joy.h"
#include "ne/input/usermgr.h"
#include "ne/online/localusers.h"
#include "ne/profile/playerprofile.h"
#include "tests/extern/qvapp/fakepads.h"
#include "tests/extern/qvapp/inputfixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace qmtest {

constexpr int32_t kUserId = 41;
constexpr uint16_t kXButtonA = 0x1000;
constexpr int32_t kdtickFrame = 24; // 1/60 s

// A scripted pad in the input service's first slot, the local user on it, and the user manager
// polled once per frame as the engine's frame does.
class JoyPadTest : public InputTest
{
protected:
    JoyPadTest()
    {
        g_frameclock.m_aclk[CLOCKK_Game] = {1000, 1.0f / 60.0f, 0.0f, 1.0f};
        g_frameclock.m_aclk[CLOCKK_Frame] = {1000, 1.0f / 60.0f, 0.0f, 1.0f};
        m_xinput.Set(0, {});
        EXPECT_TRUE(Init());
        PLocalUserIds()->Append(kUserId);
        g_usermgr.SetupControllers();
        Tick(); // the first poll gives the user its slot
    }
    ~JoyPadTest() override
    {
        for (CJoy *pjoy : m_apjoy)
            ReleaseJoy(pjoy);
        g_usermgr.ReleaseJoys();
        PLocalUserIds()->Free();
        UpdateControllers(&g_usermgr); // gives the slot back
        DestroyServicesNow();
        g_fKeyboardActive = false;
        g_inputmode = SInputMode{};
        g_gamestate.m_dataLive.m_btnmapk = BTNMAPK_Default;
        g_gamestate.m_dataLive.m_rumprefA = RUMPREF_Default;
        g_inputmode.ipdkLastController = IPDK_XboxOne;
    }

    CJoy *Joy(int32_t priority, std::initializer_list<int32_t> abtnkCapture)
    {
        CJoy *pjoy = PJoyNewWithMask(&g_usermgr, kUserId, priority, abtnkCapture.begin(),
                                     int(abtnkCapture.size()), nullptr, 0);
        m_apjoy.push_back(pjoy);
        return pjoy;
    }

    // One engine frame: the platform's frame, the clocks, then the poll.
    void Step(uint16_t buttons, uint8_t leftTrigger = 0)
    {
        m_xinput.Set(0, {buttons, leftTrigger, 0, 0, 0, 0, 0});
        Tick();
    }
    // Window input arrives between the platform's end of frame and its update.
    void Tick(const std::function<void()> &pfnInput = {})
    {
        m_pinput->EndFrame(true);
        if (pfnInput)
            pfnInput();
        m_pinput->Update(0.016f, true);
        g_frameclock.m_aclk[CLOCKK_Game].m_tick += kdtickFrame;
        g_frameclock.m_aclk[CLOCKK_Frame].m_tick += kdtickFrame;
        UpdateControllers(&g_usermgr);
    }

    // The action service goes with the services: its actions must not outlive it in the tables.
    static void ForgetActions()
    {
        for (SKeyAction &ka : g_akeyaction)
            ka.paction = nullptr;
        for (SSteamDigitalAction &sa : g_asteamaction)
            sa.paction = nullptr;
        for (qv::QvAction *&paction : g_apactionByFbtn)
            paction = nullptr;
    }

    qmtest::FakeXInput m_xinput;
    std::vector<CJoy *> m_apjoy;
};

} // namespace qmtest
