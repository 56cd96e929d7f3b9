#include "virtualpads.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace padtest;
using padlib::FPadCrcCheck;
using padlib::kCrcOutput;

namespace {

class PadLibTest : public testing::Test
{
protected:
    void SetUp() override { hid::Reset(); }
    void TearDown() override
    {
        PadLibStop();
        hid::Reset();
        PadHidInstall(nullptr);
    }

    // Starts the library with user 1 open and waits for the pad to deliver a first sample.
    int32_t OpenWithPad(const VirtualPad &pad, const Report &first)
    {
        EXPECT_EQ(StartLibrary(), PAD_OK);
        const int32_t h = PadOpen(1, 0, 0, 0);
        EXPECT_GT(h, 0);
        hid::FeedInput(pad.id, first);
        EXPECT_TRUE(WaitFor([&] { return FConnected(h); }));
        return h;
    }

    // The report bytes of a Bluetooth output frame (frame bytes 3 on carry report bytes 1 on).
    static Report Unframe(const Report &frame)
    {
        Report r(48, 0);
        r[0] = 0x02;
        std::memcpy(&r[1], &frame[3], 47);
        return r;
    }
};

TEST_F(PadLibTest, EntryPointsCheckStartArgumentsAndHandles)
{
    PadState state;
    EXPECT_EQ(PadGetState(0x101, &state), PAD_ERR_NOT_STARTED);
    EXPECT_EQ(PadOpen(1, 0, 0, 0), PAD_ERR_NOT_STARTED);
    EXPECT_EQ(PadSetRumbleStrength(0x101, 8), PAD_ERR_NOT_CONNECTED);

    PadLibStartParams params{};
    params.reserved[7] = 1;
    EXPECT_EQ(PadLibStart(&params), PAD_ERR_INVALID_ARGUMENT);
    params.reserved[7] = 0;
    params.bluetooth = 2;
    EXPECT_EQ(PadLibStart(&params), PAD_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(PadLibStart(nullptr), PAD_ERR_INVALID_ARGUMENT);
    ASSERT_EQ(StartLibrary(), PAD_OK);
    EXPECT_EQ(StartLibrary(), PAD_OK);

    EXPECT_EQ(PadOpen(0, 0, 0, 0), PAD_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(PadOpen(5, 0, 0, 0), PAD_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(PadOpen(1, 1, 0, 0), PAD_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(PadOpen(1, 0, 1, 0), PAD_ERR_INVALID_ARGUMENT);
    const int32_t h = PadOpen(1, 0, 0, 0);
    EXPECT_EQ(h & 0xFF, 1);
    EXPECT_EQ(PadOpen(1, 0, 0, 0), PAD_ERR_USER_IN_USE);
    EXPECT_EQ(PadGetState(h, nullptr), PAD_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(PadGetState(h + 1, &state), PAD_ERR_INVALID_HANDLE);

    // Without a pad: connected 0 and the rest values.
    ASSERT_EQ(PadGetState(h, &state), PAD_OK);
    EXPECT_EQ(state.connected, 0);
    EXPECT_EQ(state.leftX, 128);
    EXPECT_EQ(state.rightY, 128);
    EXPECT_EQ(state.orientation[3], 1.0f);
    EXPECT_EQ(state.acceleration[1], 1.0f);
    const uint8_t dark[3] = {12, 12, 12};
    EXPECT_EQ(PadSetLightColour(h, dark), PAD_ERR_COLOUR_TOO_DARK);
    const uint8_t bad[4] = {200, 255, 0, 255};
    EXPECT_EQ(PadSetVolumes(h, bad), PAD_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(PadSetRumbleMode(h, 4), PAD_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(PadSetAudioRoute(h, 5), PAD_ERR_INVALID_ARGUMENT);
    PadTriggerCommand cmd{};
    EXPECT_EQ(PadSetTriggerEffects(h, &cmd), PAD_ERR_INVALID_ARGUMENT);

    // The counter byte skips 0: after 255 more opens user 1 has its first handle again.
    int32_t last = h;
    for (int i = 0; i < 255; ++i) {
        ASSERT_EQ(PadClose(last), PAD_OK);
        last = PadOpen(1, 0, 0, 0);
        ASSERT_NE(last & 0xFF00, 0);
        ASSERT_EQ(last & 0xFF, 1);
    }
    EXPECT_EQ(last, h);
}

TEST_F(PadLibTest, UsbAndBluetoothPadsAreFoundInOnePassAndFollowTheirReports)
{
    const VirtualPad usb = AddHapticor("/dev/hidraw-usb", false, 1);
    const VirtualPad bt = AddHapticor("/dev/hidraw-bt", true, 2);
    ASSERT_EQ(StartLibrary(), PAD_OK);
    const int32_t h1 = PadOpen(1, 0, 0, 0), h2 = PadOpen(2, 0, 0, 0);
    PadInput in;
    hid::FeedInput(usb.id, HapticorUsbReport(in));
    hid::FeedInput(bt.id, HapticorBtReport(in));
    ASSERT_TRUE(WaitFor([&] { return FConnected(h1) || FConnected(h2); }));
    const auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return FConnected(h1) && FConnected(h2); }));
    // Discovery passes are 500 ms apart: both pads came from the same one.
    EXPECT_LT(std::chrono::steady_clock::now() - first, std::chrono::milliseconds(400));
    // Whichever pad registered first took the first open user; only the cable carries audio.
    const int32_t hUsb = PadHasAudio(h1) == 1 ? h1 : h2, hBt = hUsb == h1 ? h2 : h1;
    EXPECT_EQ(PadHasAudio(hBt), 0);

    int32_t kind = 0;
    PadDeviceInfo info;
    for (int32_t h : {h1, h2}) {
        ASSERT_EQ(PadGetKind(h, &kind), PAD_OK);
        EXPECT_EQ(kind, 2);
        ASSERT_EQ(PadGetDeviceInfo(h, &info), PAD_OK);
        EXPECT_EQ(info.connected, 1);
        EXPECT_EQ(info.leftDeadZone, 13);
        EXPECT_EQ(info.touchWidth, 1920);
        EXPECT_FLOAT_EQ(info.touchDensity, 44.86f);
    }
    // USB pads were put into their full report mode.
    const std::vector<Report> features = hid::FeaturesSet(usb.id);
    ASSERT_FALSE(features.empty());
    EXPECT_EQ(features[0][0], 0x08);
    EXPECT_EQ(features[0][1], 0x02);

    // Each slot follows its own pad; share, home and microphone mute never show.
    in.face = 0x20;     // cross
    in.shoulder = 0x11; // L1, share
    in.system = 0x01;   // home
    in.leftX = 255;
    in.leftTrigger = 99;
    in.touch0 = 0x03;
    in.touchX[0] = 700;
    in.touchY[0] = 300;
    hid::FeedInput(usb.id, HapticorUsbReport(in));
    PadInput other;
    other.dpad = 5;
    hid::FeedInput(bt.id, HapticorBtReport(other, false)); // wrong CRC: dropped
    other.dpad = 2;
    hid::FeedInput(bt.id, HapticorBtReport(other));
    ASSERT_TRUE(WaitFor([&] { return State(h1).buttons != 0 && State(h2).buttons != 0; }));
    const PadState s1 = State(hUsb), s2 = State(hBt);
    EXPECT_EQ(s1.buttons, PAD_BTN_CROSS | PAD_BTN_L1);
    EXPECT_EQ(s1.leftX, 255);
    EXPECT_EQ(s1.leftTrigger, 99);
    ASSERT_EQ(s1.touchCount, 1);
    EXPECT_EQ(s1.touches[0].x, 700);
    EXPECT_EQ(s1.touches[0].y, 300);
    EXPECT_EQ(s1.touches[0].id, 3);
    EXPECT_EQ(s2.buttons, PAD_BTN_RIGHT);
    EXPECT_EQ(s2.connectionCount, 1);
}

TEST_F(PadLibTest, BluetoothPadIsNeverUsedWithTheOptionOff)
{
    const VirtualPad bt = AddHapticor("/dev/hidraw-bt", true, 2);
    const VirtualPad usb = AddHapticor("/dev/hidraw-usb", false, 1);
    ASSERT_EQ(StartLibrary(0), PAD_OK);
    const int32_t h1 = PadOpen(1, 0, 0, 0), h2 = PadOpen(2, 0, 0, 0);
    hid::FeedInput(bt.id, HapticorBtReport(PadInput{}));
    hid::FeedInput(usb.id, HapticorUsbReport(PadInput{}));
    ASSERT_TRUE(WaitFor([&] { return FConnected(h1) || FConnected(h2); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_NE(FConnected(h1), FConnected(h2));
    EXPECT_EQ(hid::PendingInput(bt.id), 1u);
}

TEST_F(PadLibTest, BluetoothToCableHandOverKeepsTheHandle)
{
    const VirtualPad bt = AddHapticor("/dev/hidraw-bt", true, 7);
    const int32_t h = OpenWithPad(bt, HapticorBtReport(PadInput{}));
    EXPECT_EQ(State(h).connectionCount, 1);

    // The same pad (same address) appears on its cable: the wireless reader stops reading,
    // switches the pad over and keeps the link busy until it drops.
    const VirtualPad usb = AddHapticor("/dev/hidraw-cable", false, 7);
    // A wireless pad streams its reports all the time.
    ASSERT_TRUE(WaitFor([&] {
        hid::FeedInput(bt.id, HapticorBtReport(PadInput{}));
        for (const Report &r : hid::FeaturesSet(bt.id))
            if (r[0] == 0x08)
                return true;
        return false;
    }));
    EXPECT_EQ(hid::OpenHandles(usb.id), 0);
    hid::RemoveDevice(bt.id);

    PadInput in;
    in.face = 0x40; // circle
    hid::FeedInput(usb.id, HapticorUsbReport(in));
    ASSERT_TRUE(WaitFor([&] { return State(h).buttons == PAD_BTN_CIRCLE; }));
    const PadState s = State(h);
    EXPECT_EQ(s.connected, 1);
    EXPECT_EQ(s.connectionCount, 2);
    PadDeviceInfo info;
    ASSERT_EQ(PadGetDeviceInfo(h, &info), PAD_OK);
    EXPECT_EQ(info.connected, 1);
    EXPECT_EQ(PadHasAudio(h), 1); // now on the cable
    EXPECT_EQ(hid::OpenHandles(usb.id), 1);
}

TEST_F(PadLibTest, UnpluggedPadKeepsItsHandleUntilItReturns)
{
    const VirtualPad usb = AddHapticor("/dev/hidraw-usb", false, 1);
    const int32_t h = OpenWithPad(usb, HapticorUsbReport(PadInput{}));
    hid::RemoveDevice(usb.id);
    ASSERT_TRUE(WaitFor([&] { return !FConnected(h); }));
    int32_t kind = -1;
    EXPECT_EQ(PadGetKind(h, &kind), PAD_OK);
    EXPECT_EQ(kind, 0);
    uint8_t jack[16];
    EXPECT_EQ(PadGetJackState(h, jack), PAD_ERR_NOT_CONNECTED);

    const VirtualPad again = AddHapticor("/dev/hidraw-usb", false, 1);
    hid::FeedInput(again.id, HapticorUsbReport(PadInput{}));
    ASSERT_TRUE(WaitFor([&] { return FConnected(h); }));
    EXPECT_EQ(State(h).connectionCount, 2);
}

TEST_F(PadLibTest, PadBehindTheAdapterIsServedThroughIt)
{
    const VirtualPad adapter = AddAdapter("/dev/hidraw-adapter", 5);
    ASSERT_EQ(StartLibrary(), PAD_OK);
    const int32_t h = PadOpen(1, 0, 0, 0);
    // Only the adapter reads its device; keep its stream going like the real one.
    PadInput in;
    in.face = 0x10; // square
    ASSERT_TRUE(WaitFor([&] {
        hid::FeedInput(adapter.id, AdapterReport(in, true));
        return FConnected(h);
    }));
    EXPECT_EQ(State(h).buttons, PAD_BTN_SQUARE);
    int32_t kind = 0;
    ASSERT_EQ(PadGetKind(h, &kind), PAD_OK);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(PadHasAudio(h), 1);
    PadContainerId id;
    ASSERT_EQ(PadGetContainerId(h, &id), PAD_OK);
    EXPECT_EQ(std::u16string(id.text), Container(9));

    // The pad leaves: the slot disconnects, the adapter stays open.
    ASSERT_TRUE(WaitFor([&] {
        hid::FeedInput(adapter.id, AdapterReport(in, false));
        return !FConnected(h);
    }));
    EXPECT_EQ(hid::OpenHandles(adapter.id), 1);
}

TEST_F(PadLibTest, PadLeavingTheAdapterForItsCableKeepsTheHandle)
{
    const VirtualPad adapter = AddAdapter("/dev/hidraw-adapter", 6);
    ASSERT_EQ(StartLibrary(), PAD_OK);
    const int32_t h = PadOpen(1, 0, 0, 0);
    ASSERT_TRUE(WaitFor([&] {
        hid::FeedInput(adapter.id, AdapterReport(PadInput{}, true));
        return FConnected(h);
    }));
    // The same pad (same address) on its cable is recorded as the pad's second path.
    const VirtualPad cable = AddJolticor("/dev/hidraw-cable", 6);
    ASSERT_TRUE(WaitFor([&] {
        hid::FeedInput(adapter.id, AdapterReport(PadInput{}, true));
        padlib::PadLib &lib = padlib::Lib();
        std::lock_guard<std::mutex> lock(lib.deviceLock);
        for (const padlib::PadDeviceEntry &e : lib.entries)
            if (e.pszPath && e.shared && e.hasAlternate)
                return true;
        return false;
    }));
    // The pad leaves the adapter: it is served by cable in the same slot.
    PadInput in;
    in.face = 0x80; // triangle
    hid::FeedInput(cable.id, JolticorReport(in));
    ASSERT_TRUE(WaitFor([&] {
        hid::FeedInput(adapter.id, AdapterReport(PadInput{}, false));
        return State(h).buttons == PAD_BTN_TRIANGLE;
    }));
    EXPECT_EQ(State(h).connectionCount, 2);
    EXPECT_EQ(hid::OpenHandles(cable.id), 1);
}

TEST_F(PadLibTest, AdapterRefusesAPadWithOldFirmware)
{
    const VirtualPad adapter = AddAdapter("/dev/hidraw-adapter", 5, 0x30FF);
    ASSERT_EQ(StartLibrary(), PAD_OK);
    const int32_t h = PadOpen(1, 0, 0, 0);
    ASSERT_TRUE(WaitFor([&] {
        hid::FeedInput(adapter.id, AdapterReport(PadInput{}, true));
        for (const Report &r : hid::FeaturesSet(adapter.id))
            if (r[0] == 0xE2 && r[1] == 0x02)
                return true;
        return false;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(FConnected(h));
}

TEST_F(PadLibTest, FifthPadAndForeignDevicesAreIgnoredUntilRestart)
{
    VirtualPad pads[5];
    for (int i = 0; i < 5; ++i) {
        pads[i] = AddHapticor("/dev/hidraw-pad" + std::to_string(i), false, uint8_t(i + 1));
        hid::FeedInput(pads[i].id, HapticorUsbReport(PadInput{}));
    }
    hid::SDeviceDesc mouse;
    mouse.path = "/dev/hidraw-mouse";
    mouse.vendorId = 0x1234;
    mouse.caps = PadHidCaps{8, 0, 0};
    const int foreign = hid::AddDevice(mouse);
    ASSERT_EQ(StartLibrary(), PAD_OK);
    int32_t h[4];
    for (int i = 0; i < 4; ++i)
        h[i] = PadOpen(i + 1, 0, 0, 0);
    ASSERT_TRUE(WaitFor(
        [&] { return FConnected(h[0]) && FConnected(h[1]) && FConnected(h[2]) && FConnected(h[3]); }));
    // A slot frees up, yet the refused pad stays ignored.
    hid::RemoveDevice(pads[0].id);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(hid::OpenHandles(pads[4].id), 0);
    EXPECT_EQ(hid::PendingInput(pads[4].id), 1u);
    EXPECT_EQ(hid::OpenHandles(foreign), 0);
}

TEST_F(PadLibTest, StopWakesBlockedReadersAndTheLibraryStartsAgain)
{
    const VirtualPad usb = AddHapticor("/dev/hidraw-usb", false, 1);
    OpenWithPad(usb, HapticorUsbReport(PadInput{}));
    // The reader now waits on the device without a time-out.
    const auto start = std::chrono::steady_clock::now();
    PadLibStop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(hid::OpenHandles(usb.id), 0);
    PadState state;
    EXPECT_EQ(PadGetState(0x101, &state), PAD_ERR_NOT_STARTED);

    ASSERT_EQ(StartLibrary(), PAD_OK);
    const int32_t h = PadOpen(1, 0, 0, 0);
    hid::FeedInput(usb.id, HapticorUsbReport(PadInput{}));
    EXPECT_TRUE(WaitFor([&] { return FConnected(h); }));
}

TEST_F(PadLibTest, RumbleStrengthChangesRaceNoOtherEntryPoint)
{
    const VirtualPad usb = AddHapticor("/dev/hidraw-usb", false, 1);
    const int32_t h = OpenWithPad(usb, HapticorUsbReport(PadInput{}));
    std::atomic<bool> fRun{true};
    std::thread other([&] {
        const uint8_t motors[2] = {100, 50};
        while (fRun)
            PadSetRumble(h, motors);
    });
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(PadSetRumbleStrength(h, uint8_t(i % 2 ? 8 : 0)), PAD_OK);
    fRun = false;
    other.join();
}

// Output reports, byte for byte.
class PadOutputTest : public PadLibTest
{
protected:
    // Waits until no pad has a report in flight, so the next change starts a fresh one.
    static bool WaitIdle()
    {
        return WaitFor([] {
            padlib::PadLib &lib = padlib::Lib();
            std::lock_guard<std::mutex> lock(lib.apiLock);
            for (const padlib::PadSlot &s : lib.slots)
                if (s.pInFlight)
                    return false;
            return true;
        });
    }
    // Waits for the next report on the device after the ones already seen.
    Report Next(int id, size_t *pSeen)
    {
        EXPECT_TRUE(hid::WaitOutputs(id, *pSeen + 1, 2000));
        const std::vector<Report> all = hid::Outputs(id);
        return *pSeen < all.size() ? all[(*pSeen)++] : Report(48, 0);
    }
    static Report Expected(std::initializer_list<std::pair<int, uint8_t>> bytes, size_t cb = 48,
                           uint8_t id = 2)
    {
        Report r(cb, 0);
        r[0] = id;
        for (auto [i, v] : bytes)
            r[i] = v;
        return r;
    }
};

TEST_F(PadOutputTest, RegistrationSendsTheFullStateThenMicrophoneRouting)
{
    const VirtualPad usb = AddHapticor("/dev/hidraw-usb", false, 1);
    OpenWithPad(usb, HapticorUsbReport(PadInput{}));
    size_t seen = 0;
    EXPECT_EQ(Next(usb.id, &seen), Expected({{1, 0x0D}, {2, 0x17}, {11, 0x05}, {22, 0x05}, {44, 0x04}}));
    // No microphone at the jack: routing on, queued with the motor power of a full-strength pad.
    EXPECT_EQ(Next(usb.id, &seen), Expected({{1, 0x80}, {2, 0x40}, {8, 0x0C}}));
}

TEST_F(PadOutputTest, BurstOfChangesBecomesOneReportInFlightAndOneMerged)
{
    const VirtualPad usb = AddHapticor("/dev/hidraw-usb", false, 1);
    const int32_t h = OpenWithPad(usb, HapticorUsbReport(PadInput{}));
    ASSERT_TRUE(hid::WaitOutputs(usb.id, 2, 2000));
    ASSERT_TRUE(WaitIdle());
    hid::ClearOutputs(usb.id);
    hid::SetWritesBlocked(usb.id, true);
    const uint8_t m1[2] = {10, 20}, m2[2] = {30, 40}, m3[2] = {50, 60};
    ASSERT_EQ(PadSetRumble(h, m1), PAD_OK);
    ASSERT_EQ(PadSetRumble(h, m2), PAD_OK);
    const uint8_t volumes[4] = {127, 255, 0, 255};
    ASSERT_EQ(PadSetVolumes(h, volumes), PAD_OK);
    ASSERT_EQ(PadSetRumble(h, m3), PAD_OK);
    hid::SetWritesBlocked(usb.id, false);
    size_t seen = 0;
    EXPECT_EQ(Next(usb.id, &seen), Expected({{1, 0x01}, {2, 0x40}, {3, 20}, {4, 10}}));
    EXPECT_EQ(Next(usb.id, &seen), Expected({{1, 0x21}, {2, 0x40}, {3, 60}, {4, 50}, {6, 100}}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(hid::Outputs(usb.id).size(), 2u);
}

TEST_F(PadOutputTest, RumbleStrengthSwitchesTheMotorsOffAndOn)
{
    const VirtualPad usb = AddHapticor("/dev/hidraw-usb", false, 1);
    const int32_t h = OpenWithPad(usb, HapticorUsbReport(PadInput{}));
    ASSERT_TRUE(hid::WaitOutputs(usb.id, 2, 2000));
    size_t seen = 2;
    ASSERT_EQ(PadSetRumbleStrength(h, 0), PAD_OK);
    EXPECT_EQ(Next(usb.id, &seen), Expected({{2, 0x42}, {10, 0x80}, {37, 0x07}}));
    const uint8_t motors[2] = {255, 255};
    ASSERT_EQ(PadSetRumble(h, motors), PAD_OK); // strength 0: nothing goes out
    ASSERT_EQ(PadSetRumbleStrength(h, 8), PAD_OK);
    EXPECT_EQ(Next(usb.id, &seen), Expected({{2, 0x42}}));
    ASSERT_EQ(PadSetRumbleStrength(h, 5), PAD_OK);
    EXPECT_EQ(Next(usb.id, &seen), Expected({{2, 0x40}, {37, 0x03}}));
}

TEST_F(PadOutputTest, PreviousPadRumbleScalesByStrengthAndMergeTable)
{
    const VirtualPad pad = AddJolticor("/dev/hidraw-prev", 4);
    const int32_t h = OpenWithPad(pad, JolticorReport(PadInput{}));
    size_t seen = 0;
    EXPECT_EQ(Next(pad.id, &seen), Expected({{1, 0x01}}, 32, 5));
    EXPECT_EQ(Next(pad.id, &seen), Expected({{1, 0x02}, {8, 64}}, 32, 5));
    int32_t kind = 0;
    ASSERT_EQ(PadGetKind(h, &kind), PAD_OK);
    EXPECT_EQ(kind, 1);

    ASSERT_EQ(PadSetRumbleStrength(h, 6), PAD_OK);
    hid::SetWritesBlocked(pad.id, true);
    const uint8_t motors[2] = {200, 200};
    ASSERT_EQ(PadSetRumble(h, motors), PAD_OK);
    ASSERT_EQ(PadSetRumble(h, motors), PAD_OK);
    hid::SetWritesBlocked(pad.id, false);
    EXPECT_EQ(Next(pad.id, &seen), Expected({{1, 0x01}, {4, 100}, {5, 100}}, 32, 5));
    EXPECT_EQ(Next(pad.id, &seen), Expected({{1, 0x01}, {4, 150}, {5, 150}}, 32, 5));

    // Dark colours are refused by this family; volumes go through its own tables.
    const uint8_t dark[3] = {12, 12, 12};
    EXPECT_EQ(PadSetLightColour(h, dark), PAD_ERR_COLOUR_TOO_DARK);
    const uint8_t volumes[4] = {127, 127, 0, 127};
    ASSERT_EQ(PadSetVolumes(h, volumes), PAD_OK);
    EXPECT_EQ(Next(pad.id, &seen), Expected({{1, 0xF0}, {19, 73}, {20, 73}, {21, 64}, {22, 79}}, 32, 5));
    ASSERT_EQ(PadSetAudioRoute(h, 3), PAD_OK);
    const std::vector<Report> features = hid::FeaturesSet(pad.id);
    ASSERT_FALSE(features.empty());
    EXPECT_EQ(features.back(), Report({0xE0, 0x00, 0x03}));
}

TEST_F(PadOutputTest, BluetoothFramesCarryTheOutputCrcAndReleaseLeavesTheLightBlue)
{
    const VirtualPad bt = AddHapticor("/dev/hidraw-bt", true, 2);
    const int32_t h = OpenWithPad(bt, HapticorBtReport(PadInput{}));
    const uint8_t dark[3] = {12, 12, 12};
    ASSERT_EQ(PadSetLightColour(h, dark), PAD_OK); // a current pad takes any colour
    // The colour and, after the first full report, the set-up reports go out.
    ASSERT_TRUE(WaitFor([&] {
        bool fColour = false, fSetup = false;
        for (const Report &f : hid::Outputs(bt.id)) {
            fColour = fColour || (f[4] & 0x04 && f[47] == 12);
            fSetup = fSetup || Unframe(f) == Expected({{2, 0x08}});
        }
        return fColour && fSetup;
    }));
    for (const Report &f : hid::Outputs(bt.id)) {
        ASSERT_EQ(f.size(), 78u);
        EXPECT_EQ(f[0], 0x31);
        EXPECT_EQ(f[1], 0x00);
        EXPECT_EQ(f[2], 0x10);
        EXPECT_TRUE(FPadCrcCheck(kCrcOutput, f.data(), f.size()));
    }

    // Wait for the set-up window to pass so the release reports are the last ones.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_EQ(PadClose(h), PAD_OK);
    const std::vector<Report> frames = hid::Outputs(bt.id);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(Unframe(frames[frames.size() - 2]),
              Expected({{1, 0x8D}, {2, 0x5B}, {8, 0x0C & 0x30}, {11, 0x05}, {22, 0x05}}));
    EXPECT_EQ(Unframe(frames.back()), Expected({{2, 0x04}, {47, 255}}));
}

TEST_F(PadOutputTest, TriggerEffectsGoOutEncodedAndOldFirmwareGetsOffForRamps)
{
    const VirtualPad usb = AddHapticor("/dev/hidraw-usb", false, 1, 662);
    const int32_t h = OpenWithPad(usb, HapticorUsbReport(PadInput{}));
    ASSERT_TRUE(hid::WaitOutputs(usb.id, 2, 2000));
    size_t seen = 2;
    PadTriggerCommand cmd{};
    cmd.targets = PAD_TRIGGER_LEFT | PAD_TRIGGER_RIGHT;
    cmd.left = PadTriggerParams{1, {3, 8}};
    cmd.right = PadTriggerParams{5, {1, 8, 2, 7}};
    ASSERT_EQ(PadSetTriggerEffects(h, &cmd), PAD_OK);
    EXPECT_EQ(Next(usb.id, &seen), Expected({{1, 0x0C},
                                             {2, 0x40},
                                             {11, 0x05},
                                             {22, 0x21},
                                             {23, 0xF8},
                                             {24, 0x03},
                                             {26, 0xFE},
                                             {27, 0xFF},
                                             {28, 0x3F}}));

    // The command is kept as given: newer firmware gets the ramp when it registers.
    hid::RemoveDevice(usb.id);
    ASSERT_TRUE(WaitFor([&] { return !FConnected(h); }));
    const VirtualPad newer = AddHapticor("/dev/hidraw-usb2", false, 1, 663);
    hid::FeedInput(newer.id, HapticorUsbReport(PadInput{}));
    ASSERT_TRUE(WaitFor([&] { return FConnected(h); }));
    seen = 0;
    EXPECT_EQ(Next(newer.id, &seen), Expected({{1, 0x0D},
                                               {2, 0x17},
                                               {11, 0x22},
                                               {12, 0x02},
                                               {13, 0x01},
                                               {14, 0x31},
                                               {22, 0x21},
                                               {23, 0xF8},
                                               {24, 0x03},
                                               {26, 0xFE},
                                               {27, 0xFF},
                                               {28, 0x3F},
                                               {44, 0x04}}));
}

TEST_F(PadOutputTest, MicrophoneMuteButtonTogglesOnRelease)
{
    const VirtualPad usb = AddHapticor("/dev/hidraw-usb", false, 1);
    OpenWithPad(usb, HapticorUsbReport(PadInput{}));
    ASSERT_TRUE(hid::WaitOutputs(usb.id, 2, 2000));
    size_t seen = 2;
    PadInput held;
    held.system = 0x04;
    hid::FeedInput(usb.id, HapticorUsbReport(held));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(hid::Outputs(usb.id).size(), 2u); // holding does nothing
    hid::FeedInput(usb.id, HapticorUsbReport(PadInput{}));
    EXPECT_EQ(Next(usb.id, &seen), Expected({{2, 0x43}, {9, 1}, {10, 0x10}}));
    // The pad now reports its microphone muted: the next release turns it off.
    PadInput muted;
    muted.plug = 0x04;
    held.plug = 0x04;
    hid::FeedInput(usb.id, HapticorUsbReport(held));
    hid::FeedInput(usb.id, HapticorUsbReport(muted));
    EXPECT_EQ(Next(usb.id, &seen), Expected({{2, 0x43}}));
}

} // namespace
