#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvgamepad_wgi.h"
#include "extern/qvapp/Src/qvgamepad_zqe.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "tests/extern/padlib/virtualpads.h"
#include "tests/extern/qvapp/inputfixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace qv;
using padtest::PadInput;

constexpr uint32_t kmsDisconnectedPoll = 3001; // the service probes a silent pad this often

class ZqePadTest : public qmtest::InputTest
{
protected:
    ZqePadTest() { hid::Reset(); }
    ~ZqePadTest() override
    {
        if (m_ppad)
            m_ppad->Close();
        m_ppad.reset();
        Input::StopPadLibrary();
        DestroyServicesNow();
        hid::Reset();
        PadHidInstall(nullptr);
    }

    void SetLibraryOff() { ASSERT_TRUE(GetSettings()->SetBool("EnableLibZqePad", kSectionInput, false)); }

    // One maker's pad driven directly, with the service present but its own pads off.
    Input::QvGamepad &OpenPad(const padtest::VirtualPad &pad, const PadInput &first)
    {
        SetLibraryOff();
        EXPECT_TRUE(Init());
        EXPECT_TRUE(Input::StartPadLibrary());
        m_ppad = Input::NewZqeGamepad();
        m_ppad->Open(0);
        hid::FeedInput(pad.id, padtest::HapticorUsbReport(first));
        EXPECT_TRUE(padtest::WaitFor([&] { return m_ppad->Poll(); }));
        return *m_ppad;
    }

    std::unique_ptr<Input::QvGamepad> m_ppad;
};

TEST_F(ZqePadTest, PadTakesPlayerZeroWithItsKindButtonsAndSticks)
{
    const padtest::VirtualPad pad = padtest::AddHapticor("/dev/hidraw-pad", false, 3);
    hid::FeedInput(pad.id, padtest::HapticorUsbReport(PadInput{}));
    ASSERT_TRUE(Init());
    EXPECT_TRUE(LogHas("[Input] Using LibZqePad"));
    EXPECT_FALSE(LogHas("Could not initilize JC4 Gamepad library."));
    // The four maker's pads come before the Steam Input pads.
    for (int32_t slot = 0; slot < 8; ++slot)
        ASSERT_NE(m_pinput->PDeviceInSlot(slot), nullptr) << slot;
    EXPECT_EQ(m_pinput->PDeviceInSlot(4)->kind, Input::kPadSteamInput);

    ASSERT_TRUE(padtest::WaitFor([&] {
        wnd::AdvanceTickCount(kmsDisconnectedPoll);
        Frame();
        return m_pinput->PDeviceInSlot(0)->connected == 1;
    }));
    EXPECT_EQ(m_pinput->PDeviceInSlot(0)->kind, Input::kPadHapticor);
    EXPECT_EQ(m_pinput->DeviceSlotOfPlayer(0), 0);
    EXPECT_EQ(m_pinput->DeviceKind(0), Input::kPadHapticor);
    Frame(); // the flag follows the pads seen by the previous poll
    EXPECT_FALSE(Input::g_wgiTakesMakerPads);
    EXPECT_TRUE(LogHas("[Input] Zqe controller connected. handle: "));
    EXPECT_TRUE(LogHas("[Audio] Zqe-Controller HID\\VID_2F1E&PID_0C10 with handle "));

    PadInput in;
    in.face = 0x20 | 0x10; // cross, square
    in.dpad = 0;           // up
    in.shoulder = 0x02;    // R1
    in.leftX = 255;
    in.leftY = 0;
    in.rightX = 113;
    in.rightTrigger = 255;
    hid::FeedInput(pad.id, padtest::HapticorUsbReport(in));
    ASSERT_TRUE(padtest::WaitFor([&] {
        Frame();
        return m_pinput->ButtonState(410, 0) == 4;
    }));
    EXPECT_EQ(m_pinput->ButtonState(400, 0), 4); // Up
    EXPECT_EQ(m_pinput->ButtonState(409, 0), 4); // RightShoulder
    EXPECT_EQ(m_pinput->ButtonState(412, 0), 4); // X
    EXPECT_EQ(m_pinput->ButtonState(411, 0), 1); // B
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(601, 0), 1.0f);
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(602, 0), 1.0f);
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(603, 0), 1.0f); // the library's y grows downwards
    // Just outside the dead zone of 13 below the centre.
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(604, 0), -1.0f / 114.0f);
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(605, 0), 0.0f); // inside the zone
}

TEST_F(ZqePadTest, WithTheSettingOffThePadsAreLeftToGamingInput)
{
    const padtest::VirtualPad pad = padtest::AddHapticor("/dev/hidraw-pad", false, 3);
    SetLibraryOff();
    ASSERT_TRUE(Init());
    EXPECT_TRUE(LogHas("[Input] Not using LibZqePad"));
    for (int32_t slot = 0; slot < kcInputSlot; ++slot) {
        if (const Input::QvGamepad *ppad = m_pinput->PDeviceInSlot(slot)) {
            EXPECT_EQ(ppad->kind, Input::kPadSteamInput) << slot;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Frame();
    EXPECT_TRUE(Input::g_wgiTakesMakerPads);
    EXPECT_EQ(hid::OpenHandles(pad.id), 0);
}

TEST_F(ZqePadTest, FailingStateReadsPastTheGracePeriodDisconnectThePad)
{
    const padtest::VirtualPad pad = padtest::AddHapticor("/dev/hidraw-pad", false, 3);
    PadInput held;
    held.face = 0x20;
    Input::QvGamepad &gamepad = OpenPad(pad, held);
    ASSERT_TRUE(padtest::WaitFor([&] {
        gamepad.Poll();
        return gamepad.buttons[10] == Input::kgrfPadDown;
    }));
    // The library goes away: every read fails from now on.
    Input::StopPadLibrary();
    wnd::AdvanceTickCount(300);
    EXPECT_TRUE(gamepad.Poll()); // a short drop-out keeps the pad and its input
    EXPECT_EQ(gamepad.buttons[10], Input::kgrfPadDown);
    wnd::AdvanceTickCount(300);
    EXPECT_FALSE(gamepad.Poll());
    EXPECT_EQ(gamepad.connected, 0);
    EXPECT_EQ(gamepad.buttons[10], Input::kgrfPadUp);
    EXPECT_TRUE(LogHas("[Input] Zqe controller disconnected. handle: "));
}

TEST_F(ZqePadTest, LightBarSendsDimGreyForDarkColoursAndSkipsRepeats)
{
    const padtest::VirtualPad pad = padtest::AddHapticor("/dev/hidraw-pad", false, 3);
    Input::QvGamepad &gamepad = OpenPad(pad, PadInput{});
    auto colours = [&] {
        int c = 0;
        for (const hid::Report &r : hid::Outputs(pad.id))
            c += (r[2] & 0x04) && r[45] == 13 && r[46] == 13 && r[47] == 13;
        return c;
    };
    gamepad.SetLightBar(0, 0, 0);
    ASSERT_TRUE(padtest::WaitFor([&] { return colours() == 1; }));
    gamepad.SetLightBar(0, 0, 0);
    gamepad.SetLightBar(5, 5, 5); // the same dim grey
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(colours(), 1);
    gamepad.ResetLightBar();
    gamepad.SetLightBar(0, 0, 0);
    EXPECT_TRUE(padtest::WaitFor([&] { return colours() == 2; }));
}

TEST_F(ZqePadTest, TriggerEffectsAndAudioHapticsReachTheCurrentPad)
{
    const padtest::VirtualPad pad = padtest::AddHapticor("/dev/hidraw-pad", false, 3);
    Input::QvGamepad &gamepad = OpenPad(pad, PadInput{});
    ASSERT_EQ(gamepad.kind, Input::kPadHapticor);
    int32_t info[2] = {};
    EXPECT_TRUE(gamepad.GetAudioHapticsInfo(info));
    EXPECT_EQ(info[0], 12);

    // Resistance from position 3 at full strength, on the left trigger.
    gamepad.SetTriggerEffect(Input::TriggerEffect{3.0f, 1.0f, 0.0f, 1}, 0);
    const uint8_t resistance[11] = {0x21, 0xF8, 0x03, 0x00, 0xFE, 0xFF, 0x3F, 0, 0, 0, 0};
    EXPECT_TRUE(padtest::WaitFor([&] {
        for (const hid::Report &r : hid::Outputs(pad.id))
            if ((r[1] & 0x08) && std::memcmp(&r[22], resistance, 11) == 0)
                return true;
        return false;
    }));

    // Without audio haptics a current pad emulates rumble (mode 3) at the configured strength 6.
    gamepad.SetAudioHaptics(false);
    auto sent = [&](auto pred) {
        return padtest::WaitFor([&] {
            for (const hid::Report &r : hid::Outputs(pad.id))
                if (pred(r))
                    return true;
            return false;
        });
    };
    EXPECT_TRUE(sent([](const hid::Report &r) { return (r[1] & 0x02) && (r[2] & 0x40) && r[37] == 0x02; }));

    // The firmware text comes from the pad's own report.
    uint32_t version = 0;
    std::string text;
    ASSERT_TRUE(gamepad.GetFirmwareInfo(&version, &text));
    EXPECT_EQ(version, 700u);
    EXPECT_EQ(text.substr(1, 16), "Hapticor test fw");
}

} // namespace
