#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "tests/extern/qvapp/fakepads.h"
#include "tests/extern/qvapp/inputfixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace qv;
using Input::QvGamepad;

constexpr uint16_t kXButtonA = 0x1000;
constexpr uint16_t kXButtonB = 0x2000;
constexpr uint16_t kXDpadUp = 0x0001;
constexpr uint32_t kmsPastPollInterval = 3001;

// A pad without a device, to drive the base's own operations.
class BarePad final : public QvGamepad
{
public:
    bool Open(int) override { return false; }
    void Close() override {}
    void SetMotors(float, float, float, float) override {}
    bool Poll() override { return false; }
};

TEST(GamepadBase, ButtonsMoveThroughTheFourStateWords)
{
    BarePad pad;
    EXPECT_EQ(pad.buttons[0], 1);
    EXPECT_TRUE(pad.UpdateButton(true, 400));
    EXPECT_EQ(pad.buttons[0], 6);
    pad.ClearButtonEdges();
    EXPECT_TRUE(pad.UpdateButton(true, 400)); // held: stays down, still counts as activity
    EXPECT_EQ(pad.buttons[0], 4);
    EXPECT_TRUE(pad.UpdateButton(false, 400));
    EXPECT_EQ(pad.buttons[0], 9);
    pad.ClearButtonEdges();
    EXPECT_FALSE(pad.UpdateButton(false, 400));
    EXPECT_EQ(pad.buttons[0], 1);
    EXPECT_FALSE(pad.UpdateButton(true, 414)); // not a pad button
}

TEST(GamepadBase, TriggerEffectsKeepTheirTimingOnlyForTheSameLiveMode)
{
    BarePad pad;
    pad.axes[1] = 0.5f; // position 4 of 8
    pad.SetTriggerEffect({2.0f, 0.7f, 0.0f, 1}, 1);
    float aOut[2] = {};
    EXPECT_TRUE(pad.EvaluateTriggerEmulation(aOut));
    EXPECT_FLOAT_EQ(aOut[1], 0.7f);
    EXPECT_EQ(pad.triggerEmulation[1].active, 1);
    pad.SetTriggerEffect({3.0f, 0.4f, 0.0f, 1}, 1); // same mode, both live: keeps running
    EXPECT_EQ(pad.triggerEmulation[1].active, 1);
    pad.SetTriggerEffect({1.0f, 0.0f, 0.0f, 1}, 1); // zero strength restarts
    EXPECT_EQ(pad.triggerEmulation[1].active, 0);
    pad.SetTriggerEffect({0.5f, 10.0f, 1.0f, 3}, 2); // no such trigger
    EXPECT_EQ(pad.triggerEmulation[1].effect.mode, 1);
    // Leaving the zone asks for one last stop.
    pad.SetTriggerEffect({2.0f, 0.7f, 0.0f, 1}, 1);
    pad.EvaluateTriggerEmulation(aOut);
    pad.axes[1] = 0.1f;
    EXPECT_TRUE(pad.EvaluateTriggerEmulation(aOut));
    EXPECT_EQ(aOut[1], 0.0f);
    EXPECT_FALSE(pad.EvaluateTriggerEmulation(aOut));
    // A section keeps buzzing beyond its end.
    pad.SetTriggerEffect({1.0f, 3.0f, 0.5f, 2}, 0);
    pad.axes[0] = 0.9f;
    EXPECT_TRUE(pad.EvaluateTriggerEmulation(aOut));
    EXPECT_FLOAT_EQ(aOut[0], 0.5f);
}

TEST(GamepadBase, ResetRestoresSwitchesAndEnvelope)
{
    BarePad pad;
    pad.deadZoneEnabled[2] = 0;
    pad.rescaleEnabled[0] = 0;
    pad.triggerEmulation[0].attackDuration = 2.0f;
    pad.triggerEmulation[0].releaseScale = 0.5f;
    pad.motorStrength[1] = 0.5f;
    pad.connected = 1;
    pad.kind = Input::kPadXInput;
    pad.Reset();
    EXPECT_EQ(pad.deadZoneEnabled[2], 1);
    EXPECT_EQ(pad.rescaleEnabled[0], 1);
    EXPECT_EQ(pad.triggerEmulation[0].attackDuration, 0.0f);
    EXPECT_EQ(pad.triggerEmulation[0].releaseScale, 1.0f);
    EXPECT_EQ(pad.motorStrength[1], 0.0f);
    EXPECT_EQ(pad.connected, 1); // left to the back-end
    EXPECT_EQ(pad.kind, Input::kPadXInput);
}

class PadServiceTest : public qmtest::InputTest
{
protected:
    // Frames until the condition holds (the vibration worker runs on its own thread).
    template <class F> static bool FEventually(F f)
    {
        for (int i = 0; i < 400 && !f(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return f();
    }
};

TEST_F(PadServiceTest, XInputPadTakesPlayerZeroWithDeadZonesAndScales)
{
    qmtest::FakeXInput xinput;
    xinput.Set(0, {});
    ASSERT_TRUE(Init());
    EXPECT_FALSE(LogHas("ERROR: Could not find Xinput library."));
    EXPECT_EQ(m_pinput->PDeviceInSlot(0)->kind, Input::kPadXInput);
    EXPECT_EQ(m_pinput->ConnectedCount(), 1);
    EXPECT_EQ(m_pinput->DeviceSlotOfPlayer(0), 0);
    EXPECT_STREQ(GetSystemInformation()->GetString(kSysInfoControllerKind), "XInput Device");
    EXPECT_FALSE(LogHas("XInput controller connected")); // present at start: no message

    xinput.Set(0, {uint16_t(kXButtonA | kXDpadUp), 255, 30, 7849, 0, 20000, 0});
    Frame();
    EXPECT_EQ(m_pinput->ActiveDeviceKind(0), kDeviceKindGamepad);
    EXPECT_EQ(m_pinput->ButtonState(410, 0), 6);
    EXPECT_EQ(m_pinput->ButtonState(400, 0), 6);
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(600, 0), 1.0f); // full scale at half travel
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(601, 0), 0.0f); // at the threshold
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(602, 0), 0.0f); // exactly the dead-zone length
    EXPECT_NEAR(m_pinput->AxisValue(604, 0), (20000.0f - 8689.0f) / 24078.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(605, 0), 0.0f);
    EXPECT_EQ(m_pinput->ButtonState(600, 0), 4);
    Frame(); // same packet: no edges, no activity
    EXPECT_EQ(m_pinput->ButtonState(410, 0), 4);
    EXPECT_EQ(m_pinput->PDeviceInSlot(0)->activity, 0);

    // Without the switches the trigger runs past 1.
    m_pinput->SetAxisFlags(0, 0, false, false);
    xinput.Set(0, {0, 255, 0, 0, 0, 0, 0});
    Frame();
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(600, 0), 255.0f / 127.0f);

    // Rumble reaches the pad.
    m_pinput->SetMotor(0, 0, 0.5f);
    m_pinput->SetMotor(0, 1, 2.0f);
    Frame();
    ASSERT_FALSE(xinput.pads[0].vibrations.empty());
    EXPECT_EQ(xinput.pads[0].vibrations.back().leftMotorSpeed, 32767);
    EXPECT_EQ(xinput.pads[0].vibrations.back().rightMotorSpeed, 65535);

    // A key moves player 0 to the keyboard and stops the motors.
    KeyDown(30, 0x41);
    EXPECT_EQ(m_pinput->ActiveDeviceKind(0), kDeviceKindKeyboardMouse);
    EXPECT_EQ(xinput.pads[0].vibrations.back().leftMotorSpeed, 0);
}

// One pad leaves and another arrives between two polls: the count stays 1 but the list, and
// player 0's pad, must follow.
TEST_F(PadServiceTest, DisconnectAndReconnectInOnePollMovesThePlayer)
{
    qmtest::FakeXInput xinput;
    xinput.Set(0, {});
    ASSERT_TRUE(Init());
    ASSERT_EQ(m_pinput->ConnectedDeviceSlot(0), 0);
    xinput.pads[0].fPresent = false;
    xinput.Set(1, {});
    wnd::AdvanceTickCount(kmsPastPollInterval); // the absent pad is due for its probe
    Frame();
    EXPECT_EQ(m_pinput->ConnectedCount(), 1);
    EXPECT_EQ(m_pinput->ConnectedDeviceSlot(0), 1);
    EXPECT_EQ(m_pinput->ConnectedDeviceSlot(1), -1);
    EXPECT_EQ(m_pinput->DeviceSlotOfPlayer(0), 1);
    EXPECT_TRUE(LogHas("[Input] XInput controller disconnected. index: 0"));
    EXPECT_TRUE(LogHas("[Input] XInput controller connected. index: 1"));
    EXPECT_TRUE(LogHas("[Input] Gamepad for main player: 1"));
    // The pad in a higher slot that is used last in a frame takes the player.
    xinput.Set(0, {kXButtonA, 0, 0, 0, 0, 0, 0});
    wnd::AdvanceTickCount(kmsPastPollInterval);
    Frame();
    EXPECT_EQ(m_pinput->DeviceSlotOfPlayer(0), 0);
    xinput.Set(0, {kXButtonA, 0, 0, 0, 0, 0, 0});
    xinput.Set(1, {kXButtonA, 0, 0, 0, 0, 0, 0});
    Frame();
    EXPECT_EQ(m_pinput->DeviceSlotOfPlayer(0), 1);
}

TEST_F(PadServiceTest, GamingInputPadTakesPlayerZeroAndRumblesFromItsWorker)
{
    qmtest::FakeWgi runtime;
    qmtest::FakeXInput xinput;
    xinput.Set(0, {});
    auto ppad = std::make_shared<qmtest::FakeWgi::Controller>();
    ppad->reading = {1, wgi::kButtonA, 0.5, 30.0 / 127.0, 0.1, 0.1, 1.0, 0.0};
    runtime.list.push_back(ppad);
    ASSERT_TRUE(Init());
    EXPECT_EQ(runtime.cHandler, 2);
    EXPECT_EQ(m_pinput->PDeviceInSlot(0)->kind, Input::kPadXboxOneWgi);
    EXPECT_EQ(m_pinput->PDeviceInSlot(8)->kind, Input::kPadXInput);
    wnd::AdvanceTickCount(kmsPastPollInterval); // its pads are first probed after the interval
    Frame();
    EXPECT_TRUE(LogHas("[Input] Windows.Gaming.Input controller connected. index: 0"));
    EXPECT_EQ(m_pinput->DeviceSlotOfPlayer(0), 0);
    EXPECT_EQ(m_pinput->ButtonState(410, 0), 6);
    EXPECT_NEAR(m_pinput->AxisValue(600, 0), (0.5f - 30.0f / 127.0f) * 127.0f / 97.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(601, 0), 0.0f);
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(602, 0), 0.0f); // inside the dead zone
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(603, 0), 0.0f);
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(604, 0), 1.0f);
    EXPECT_STREQ(GetSystemInformation()->GetString(kSysInfoControllerKind), "Xbox One Controller (WGI)");
    // The Xbox pad seen here makes the library back-end stand back.
    Frame();
    EXPECT_FALSE(m_pinput->FIsDeviceConnected(8));
    EXPECT_TRUE(LogHas("[Input] XInput disabled, disconnecting controller. index: 0"));

    m_pinput->SetMotor(0, 0, 0.25f);
    Frame();
    ASSERT_TRUE(FEventually([&] { return !ppad->vibrations.empty(); }));
    EXPECT_DOUBLE_EQ(ppad->vibrations.back().leftMotor, 0.25);

    // An Xbox One S pad takes emulated trigger effects on its trigger motors.
    ppad->product = 0x02EA;
    m_pinput->SetTriggerEffect(0, {1.0f, 0.6f, 0.0f, 1}, 0);
    Frame();
    EXPECT_EQ(m_pinput->DeviceKind(0), Input::kPadXboxOneSWgi);
    ASSERT_TRUE(FEventually([&] { return ppad->vibrations.back().leftTrigger > 0.5; }));
    EXPECT_NEAR(ppad->vibrations.back().leftTrigger, 0.6, 1e-6);

    // The controller leaves the list.
    runtime.list.clear();
    Frame();
    EXPECT_TRUE(LogHas("[Input] Windows.Gaming.Input controller disconnected, index: 0"));
    EXPECT_EQ(m_pinput->ConnectedCount(), 0);
    DestroyServicesNow();
    EXPECT_EQ(runtime.cHandler, 0);
}

TEST_F(PadServiceTest, PadFilterAndConfiguratorMaskDropPads)
{
    qmtest::FakeXInput xinput;
    xinput.Set(0, {});
    ASSERT_TRUE(Init());
    m_pinput->SetPadFilter(1); // Steam Input pads only
    Frame();
    EXPECT_FALSE(m_pinput->FIsDeviceConnected(0));
    EXPECT_EQ(m_pinput->ConnectedCount(), 0);
    m_pinput->SetPadFilter(2); // everything but Steam Input
    wnd::AdvanceTickCount(kmsPastPollInterval);
    Frame();
    EXPECT_TRUE(m_pinput->FIsDeviceConnected(0));

    // Steam configures Xbox pads itself: the game leaves them alone.
    setenv("EnableConfiguratorSupport", "2", 1);
    QvInputImpl configured;
    unsetenv("EnableConfiguratorSupport");
    ASSERT_TRUE(configured.FInit(m_hwnd));
    EXPECT_TRUE(configured.FIsDeviceConnected(0));
    configured.EndFrame(true);
    configured.Update(0.016f, true);
    EXPECT_FALSE(configured.FIsDeviceConnected(0));
}

TEST_F(PadServiceTest, PadsCancelABindingCaptureButNeverBind)
{
    qmtest::FakeXInput xinput;
    xinput.Set(2, {});
    ASSERT_TRUE(Init());
    int32_t result = -1, slot = -1;
    ASSERT_TRUE(m_pinput->FBeginBindingCapture(
        "Jump", 0, [&](QvAction *, int32_t *pr, int32_t *, int32_t *, int32_t *ps) {
            result = *pr;
            slot = *ps;
        }));
    Frame();
    xinput.Set(2, {kXButtonA, 0, 0, 0, 0, 0, 0});
    Frame();
    EXPECT_TRUE(m_pinput->FIsBindingCaptureActive());
    xinput.Set(2, {kXButtonB, 0, 0, 0, 0, 0, 0});
    Frame();
    EXPECT_FALSE(m_pinput->FIsBindingCaptureActive());
    EXPECT_EQ(result, kCaptureCancelled);
    EXPECT_EQ(slot, 2);
}

} // namespace
