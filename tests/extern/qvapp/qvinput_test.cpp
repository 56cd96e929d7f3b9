#include "extern/qvapp/Src/qvactions.h"
#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "tests/extern/qvapp/fakepads.h"
#include "tests/extern/qvapp/inputfixture.h"
#include "extern/qvapp/Src/qvinputdevices.h"
#include "extern/standin/hid/hid.h"
#include "extern/standin/steam/steam.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

constexpr uint16_t kMakeA = 30;
constexpr uint16_t kVkA = 0x41;
constexpr uint16_t kMakeAlt = 56;
constexpr uint16_t kVkMenu = 0x12;
constexpr uint16_t kMakeTab = 15;
constexpr uint16_t kVkTab = 9;
constexpr uint32_t kWmChar = 0x102;
constexpr uint32_t kWmUniChar = 0x109;
constexpr uint32_t kWmInputLangChange = 0x51;

using InputServiceTest = qmtest::InputTest;

TEST_F(InputServiceTest, KeyGoesThroughTheFourStateWords)
{
    ASSERT_TRUE(Init());
    EXPECT_EQ(m_pinput->ButtonState(kMakeA, 0), 0); // never touched
    KeyDown(kMakeA, kVkA);
    m_pinput->Update(0.016f, true);
    EXPECT_EQ(m_pinput->ButtonState(kMakeA, 0), 6);
    EXPECT_EQ(m_pinput->AxisValue(kMakeA, 0), 1.0f);
    Frame();
    EXPECT_EQ(m_pinput->ButtonState(kMakeA, 0), 4);
    KeyUp(kMakeA, kVkA);
    EXPECT_EQ(m_pinput->ButtonState(kMakeA, 0), 9);
    Frame();
    EXPECT_EQ(m_pinput->ButtonState(kMakeA, 0), 1);
    // Losing the focus forgets every key.
    KeyDown(kMakeA, kVkA);
    Frame(false);
    EXPECT_EQ(m_pinput->ButtonState(kMakeA, 0), 0);
}

TEST_F(InputServiceTest, ExtendedAndPauseKeysTakeTheirOwnCodes)
{
    ASSERT_TRUE(Init());
    KeyDown(0x1D, 0x11, rawin::kKeyE0); // right Control
    EXPECT_EQ(m_pinput->ButtonState(157, 0), 6);
    KeyDown(0x1D, 0x13, rawin::kKeyE1); // Pause
    EXPECT_EQ(m_pinput->ButtonState(197, 0), 6);
    // Another prefixed key takes the system's extended scan code, which is out of range.
    rawin::SetVirtualKeyScan(0x90, 0xE145);
    KeyDown(0x45, 0x90, rawin::kKeyE1);
    EXPECT_TRUE(LogHas("[ProcessKeyboard] ERROR: Scancode 0x0000e145 is out of bounds."));
}

TEST_F(InputServiceTest, AltShortcutsAndWindowsKeysLeaveNoTrace)
{
    ASSERT_TRUE(Init());
    KeyDown(kMakeAlt, kVkMenu);
    KeyDown(kMakeTab, kVkTab);
    KeyDown(0x5B, 91, rawin::kKeyE0); // left Windows
    EXPECT_EQ(m_pinput->ButtonState(56, 0), 6);
    EXPECT_EQ(m_pinput->ButtonState(kMakeTab, 0), 0);
    EXPECT_EQ(m_pinput->ButtonState(219, 0), 0);
}

TEST_F(InputServiceTest, KeyEventSwitchesPlayerZeroToKeyboardUnlessGamepadOnly)
{
    ASSERT_TRUE(Init());
    m_pinput->SetAllowedDeviceKind(0, kDeviceKindAny);
    m_pinput->SetForcedGamepad(true);
    Frame();
    EXPECT_EQ(m_pinput->ActiveDeviceKind(0), kDeviceKindGamepad);
    EXPECT_TRUE(LogHas("[Input] Forced gamepad: enabled"));
    KeyDown(kMakeA, kVkA);
    EXPECT_EQ(m_pinput->ActiveDeviceKind(0), kDeviceKindKeyboardMouse);
    EXPECT_TRUE(m_pinput->FActiveKindChanged(0));

    m_pinput->SetAllowedDeviceKind(0, kDeviceKindGamepad);
    KeyDown(kMakeA, kVkA);
    EXPECT_EQ(m_pinput->ActiveDeviceKind(0), kDeviceKindGamepad);
    EXPECT_EQ(m_pinput->ButtonState(kMakeA, 0), 0); // keys are hidden from a gamepad-only player
}

TEST_F(InputServiceTest, TypedTextKeepsRepeatCountsAndSurrogatePairsWhole)
{
    ASSERT_TRUE(Init());
    m_pinput->FHandleWindowMessage(kWmChar, 'x', 18, nullptr); // a held key: 18 characters at once
    m_pinput->FHandleWindowMessage(kWmChar, 0xD83D, 1, nullptr);
    m_pinput->FHandleWindowMessage(kWmChar, 0xDE00, 1, nullptr);
    m_pinput->FHandleWindowMessage(kWmUniChar, 0x1F601, 1, nullptr);
    std::vector<uint32_t> expected(18, 'x');
    expected.push_back(0x1F600);
    expected.push_back(0x1F601);
    EXPECT_EQ(m_pinput->PTypedText(), expected);
    Frame();
    EXPECT_TRUE(m_pinput->PTypedText().empty());
}

TEST_F(InputServiceTest, SteamKeyboardTextBecomesTheNextFramesTypedText)
{
    ASSERT_TRUE(Init());
    const char ab[] = "\xC3\xA9\xFFz\xE2\x82"; // é, a stray byte, z, a cut sequence
    m_pinput->AppendSteamText(DecodeUtf8CodePoints(ab, sizeof(ab) - 1));
    EXPECT_TRUE(m_pinput->PTypedText().empty());
    m_pinput->EndFrame(true);
    EXPECT_EQ(m_pinput->PTypedText(), (std::vector<uint32_t>{0xE9, 'z'}));
}

// Steam's on-screen keyboard in Big Picture mode: the request reaches the client with its
// modes, and the text submitted there arrives through callback 714 as the next frame's typed
// text; dismissed or unreadable text types nothing.
TEST_F(InputServiceTest, SteamOnScreenKeyboardTypesTheSubmittedText)
{
    SQvSteamApiTable api;
    steam::FillEntries(api.apfn);
    steam::SLocalClientConfig config;
    config.fBigPicture = true;
    steam::InstallLocalClient(config);
    GetSteam()->Init(480, &api);
    ASSERT_TRUE(GetSteam()->FIsInitialized());
    ASSERT_TRUE(Init());
    auto deliver = [&] {
        reinterpret_cast<steam::PfnVoid>(api.apfn[kSteamApiRunCallbacks])();
        GetSteam()->Update(0);
        m_pinput->EndFrame(true);
    };

    EXPECT_TRUE(m_pinput->FShowGamepadTextInput("Name", "Wr", 16, 2));
    const steam::SGamepadTextRequest request = steam::GamepadTextRequest();
    EXPECT_EQ(request.cShown, 1);
    EXPECT_EQ(request.inputMode, 1); // flag 2: a password
    EXPECT_EQ(request.lineMode, 0);
    EXPECT_EQ(request.description, "Name");
    EXPECT_EQ(request.cchMax, 16u);
    EXPECT_EQ(request.existingText, "Wr");

    struct
    {
        const char *pszText;
        bool fSubmitted;
        bool fReadFails;
        std::vector<uint32_t> typed;
    } acase[] = {
        {"\xC3\xA9\xFFz", true, false, {0xE9, 'z'}},
        {"nope", false, false, {}},
        {"lost", true, true, {}},
    };
    for (const auto &c : acase) {
        steam::DismissGamepadText(c.pszText, c.fSubmitted, c.fReadFails);
        deliver();
        EXPECT_EQ(m_pinput->PTypedText(), c.typed) << c.pszText;
    }
    EXPECT_TRUE(LogHas("[QvInput] ERROR: Failed to read entered gamepad text in Big Picture mode."));

    DestroyServicesNow();
    steam::RemoveLocalClient();
}

// Outside Big Picture mode the keyboard is not offered.
TEST_F(InputServiceTest, SteamOnScreenKeyboardNeedsBigPicture)
{
    SQvSteamApiTable api;
    steam::FillEntries(api.apfn);
    steam::InstallLocalClient(steam::SLocalClientConfig());
    GetSteam()->Init(480, &api);
    ASSERT_TRUE(Init());
    EXPECT_FALSE(m_pinput->FShowGamepadTextInput("Name", "", 16, 0));
    EXPECT_EQ(steam::GamepadTextRequest().cShown, 0);
    DestroyServicesNow();
    steam::RemoveLocalClient();
}

TEST_F(InputServiceTest, ButtonNamesComeFromTheLayoutTextsAndTables)
{
    ASSERT_TRUE(Init());
    rawin::SetKeyName(30, u"a");
    rawin::SetKeyName(69, u"pause");
    rawin::SetKeyName(69 | 0x100, u"num lock");
    EXPECT_EQ(m_pinput->ButtonName(30), "A");
    EXPECT_EQ(m_pinput->ButtonName(197), "PAUSE");
    EXPECT_EQ(m_pinput->ButtonName(69), "NUM LOCK");
    EXPECT_EQ(m_pinput->ButtonName(31), ""); // no name from the layout
    EXPECT_EQ(m_pinput->ButtonName(410), "A");
    EXPECT_EQ(m_pinput->ButtonName(406), "LEFT THUMB");
    EXPECT_EQ(m_pinput->ButtonName(603), "LS");
    EXPECT_EQ(m_pinput->ButtonName(kCodeUnbound), "");
    // Mouse names are text keys; with swapped buttons 302 is the left button.
    const std::string left = m_pinput->ButtonName(301);
    EXPECT_NE(left.find("INPUT_LMOUSEBUTTON"), std::string::npos);
    wnd::SetMouseButtonsSwapped(true);
    EXPECT_EQ(m_pinput->ButtonName(302), left);
    wnd::SetMouseButtonsSwapped(false);
}

TEST_F(InputServiceTest, MouseButtonsKeepTheDoubleClickBitAndFollowSwapping)
{
    ASSERT_TRUE(Init());
    MouseButtons(rawin::kLeftDown);
    EXPECT_EQ(m_pinput->ButtonState(301, 0), 6);
    m_pinput->FHandleWindowMessage(0x203, 0, 0, nullptr); // double click
    MouseButtons(rawin::kLeftUp);
    EXPECT_EQ(m_pinput->ButtonState(301, 0), 0x10 | 9);
    MouseButtons(rawin::kRightDown | rawin::kRightUp); // both in one record: released, never pressed
    EXPECT_EQ(m_pinput->ButtonState(302, 0), 9);
    wnd::SetMouseButtonsSwapped(true);
    MouseButtons(rawin::kLeftDown);
    EXPECT_EQ(m_pinput->ButtonState(302, 0), 6);
    wnd::SetMouseButtonsSwapped(false);
}

TEST_F(InputServiceTest, WheelNotchesAreReportedOnePerFrame)
{
    ASSERT_TRUE(Init());
    MouseButtons(rawin::kWheel, -360);
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(509, 0), -3.0f);
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(m_pinput->ButtonState(306, 0), 14) << i;
    }
    Frame();
    EXPECT_EQ(m_pinput->ButtonState(306, 0), 1);
    MouseButtons(rawin::kWheel, 60); // half a notch moves the value only
    Frame();
    EXPECT_EQ(m_pinput->ButtonState(305, 0), 1);
}

TEST_F(InputServiceTest, MovementIsSmoothedOverAThirtiethOfASecond)
{
    ASSERT_TRUE(Init());
    m_pinput->SetMouseSmoothing(false);
    Raw(rawin::MouseRecord(0, 0, 0, 30, -4));
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(506, 0), 30.0f);
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(507, 0), -4.0f);
    // Absolute devices: no movement on the first report, differences after it.
    m_pinput->EndFrame(true);
    Raw(rawin::MouseRecord(rawin::kMouseMoveAbsolute, 0, 0, 0, 0));
    EXPECT_FLOAT_EQ(m_pinput->AxisValue(506, 0), 0.0f);
    Raw(rawin::MouseRecord(rawin::kMouseMoveAbsolute, 0, 0, 32768, 0));
    EXPECT_GT(m_pinput->AxisValue(506, 0), 0.0f);

    MouseSmoother smoother;
    float x = 0, y = 0;
    smoother.Setup(&x, &y, 1.0f / 30.0f);
    smoother.Add(30, 0);
    smoother.Advance(1.0f / 60.0f);
    EXPECT_NEAR(x, 15.0f, 1.0f); // 900 counts a second
    smoother.Advance(1.0f);
    EXPECT_NEAR(x, 30.0f, 0.001f);
}

TEST_F(InputServiceTest, BindingCaptureBindsClearsAndCancels)
{
    ASSERT_TRUE(Init());
    QvAction *paction = GetActions()->RegisterAction("Jump", 0, true, false, 57, 301, 0);
    struct SCase
    {
        const char *pszName;
        int32_t bindingIndex;
        uint16_t make; // 0: the left mouse button
        int32_t result;
        int32_t binding0, binding1;
    } const aCase[] = {
        {"escape cancels", 0, 1, kCaptureCancelled, 57, 301},
        {"backspace clears", 0, 14, kCaptureCleared, kCodeUnbound, 301},
        {"a key binds", 0, 30, kCaptureBound, 30, 301},
        {"a code bound twice moves", 0, 0, kCaptureBound, 301, kCodeUnbound},
    };
    for (const SCase &c : aCase) {
        int32_t result = -1, code = -1, slot = -2;
        ASSERT_TRUE(
            m_pinput->FBeginBindingCapture("Jump", c.bindingIndex,
                                           [&](QvAction *, int32_t *pr, int32_t *pc, int32_t *, int32_t *ps) {
                                               result = *pr;
                                               code = *pc;
                                               slot = *ps;
                                           }))
            << c.pszName;
        EXPECT_FALSE(m_pinput->FBeginBindingCapture("Jump", 0, nullptr)) << c.pszName; // one at a time
        Frame();
        ASSERT_TRUE(m_pinput->FIsBindingCaptureActive()) << c.pszName;
        if (c.make)
            KeyDown(c.make, 0x20);
        else
            MouseButtons(rawin::kLeftDown);
        EXPECT_EQ(m_pinput->ButtonState(c.make ? c.make : 301, 0), 1) << c.pszName; // nothing else sees it
        m_pinput->Update(0.016f, true);
        EXPECT_FALSE(m_pinput->FIsBindingCaptureActive()) << c.pszName;
        EXPECT_EQ(result, c.result) << c.pszName;
        EXPECT_EQ(code, c.make ? c.make : 301) << c.pszName;
        EXPECT_EQ(slot, 0) << c.pszName;
        EXPECT_EQ(paction->KeyOfBinding(0), c.binding0) << c.pszName;
        EXPECT_EQ(paction->KeyOfBinding(1), c.binding1) << c.pszName;
        MouseButtons(rawin::kLeftUp);
        Frame();
    }
    // Losing the focus cancels.
    int32_t result = -1;
    ASSERT_TRUE(m_pinput->FBeginBindingCapture(
        "Jump", 1, [&](QvAction *, int32_t *pr, int32_t *, int32_t *, int32_t *) { result = *pr; }));
    Frame(false);
    EXPECT_EQ(result, kCaptureCancelled);
}

TEST_F(InputServiceTest, LayoutsSelectTheirLabelTables)
{
    struct SCase
    {
        const char16_t *pszLayout;
        uint8_t table;
    } const aCase[] = {
        {u"00000409", 0},  {u"0000040C", 3}, {u"0000040c", 3},   {u"0000041e", 34},
        {u"0000041E", 34}, {u"00010409", 2}, {u"12345678", 255},
    };
    for (const SCase &c : aCase)
        EXPECT_EQ(KeyLabelTableOfLayout(c.pszLayout), c.table) << std::u16string(c.pszLayout).size();
    ASSERT_TRUE(Init());
    rawin::SetLanguageName(0x040C, u"French (France)");
    rawin::SetLayout(0x040C040C, u"0000040C");
    devtree::SetMachineString("SYSTEM\\CurrentControlSet\\Control\\Keyboard Layouts\\0000040C", "Layout Text",
                              u"French");
    m_pinput->FHandleWindowMessage(kWmInputLangChange, 0, intptr_t(0x040C040C), nullptr);
    EXPECT_TRUE(m_pinput->FKeyboardLayoutChanged());
    const SQvKeyLabelTables *ptables = m_pinput->PKeyLabelTables();
    EXPECT_EQ(ptables->selected, 3);
    EXPECT_EQ(ptables->labels[2][16], 70); // the Dvorak apostrophe position
    EXPECT_EQ(ptables->labels[3][1], 187);
    EXPECT_TRUE(LogHas("[Input] Keyboard physical layout: \"French\" (id: 0000040C)"));
    m_pinput->EndFrame(true);
    EXPECT_FALSE(m_pinput->FKeyboardLayoutChanged());
    // A layout the machine does not describe still selects its table.
    rawin::SetLayout(0x0409, u"00010409");
    m_pinput->FHandleWindowMessage(kWmInputLangChange, 0, intptr_t(0x0409), nullptr);
    EXPECT_EQ(ptables->selected, 2);
    EXPECT_TRUE(LogHas("ERROR: Failed to open registry key \"SYSTEM\\CurrentControlSet\\Control\\Keyboard "
                       "Layouts\\00010409\"."));
}

TEST_F(InputServiceTest, RawInputFailuresFailTheStart)
{
    rawin::SetDeviceListError(5);
    EXPECT_FALSE(Init());
    EXPECT_TRUE(LogHas("ERROR: Failed to retrieve list of raw input devices."));
    rawin::SetDeviceListError(0);
    rawin::SetRegisterError(5);
    EXPECT_FALSE(Init());
    EXPECT_TRUE(LogHas("ERROR: Failed to register raw input devices."));
}

TEST_F(InputServiceTest, DeviceInventoryDescribesEveryDevice)
{
    rawin::ClearDevices();
    rawin::SDevice pad{};
    pad.handle = 7;
    pad.name = "\\\\?\\HID#VID_045E&PID_02EA&IG_00#1&2#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    pad.info.type = rawin::kTypeHid;
    pad.info.vendorId = 0x45E;
    rawin::AddDevice(pad);
    rawin::SDevice mouse{};
    mouse.name = "\\\\?\\HID#VID_1234&PID_0001#3&4#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
    mouse.info.type = rawin::kTypeMouse;
    rawin::AddDevice(mouse);
    rawin::SDevice broken{};
    broken.name = "\\\\?\\HID#NOGUID";
    broken.info.type = rawin::kTypeHid;
    rawin::AddDevice(broken);
    devtree::SetMachineString("SYSTEM\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\Joysti"
                              "ck\\OEM\\VID_045E&PID_02EA",
                              "OEMName", u"Game Pad");
    devtree::SetMachineString("SYSTEM\\CurrentControlSet\\Enum\\HID\\VID_1234&PID_0001\\3&4", "DeviceDesc",
                              u"@msmouse.inf,%desc%;HID mouse");
    devtree::AddInterfaceDevice({"{EC87F1E3-C13B-4100-B5F7-8B84D54260CB}", "USB", u"{d61ca365}",
                                 u"USB\\VID_045E&PID_028E&REV_0114", u"Receiver", u"USB\\1", false});
    devtree::AddInterfaceDevice({"{EC87F1E3-C13B-4100-B5F7-8B84D54260CB}", "USB", u"{d61ca365}",
                                 u"USB\\VID_1234&PID_0001", u"Other", u"USB\\2", false});
    ASSERT_TRUE(Init());
    EXPECT_TRUE(LogHas("[Xinput] Found device: {d61ca365}(USB\\VID_045E&PID_028E&REV_0114),Receiver \n\tUSB\\1\n"));
    EXPECT_FALSE(LogHas("Other"));
    EXPECT_TRUE(LogHas("Joystick            \"Game Pad\"   product 0 vendor 1118"));
    EXPECT_TRUE(LogHas("xinput yes"));
    EXPECT_TRUE(LogHas("Mouse               \"HID mouse\""));
    EXPECT_TRUE(LogHas("Failed to retrieve setup device 2."));
    EXPECT_EQ(m_pinput->Devices().size(), 2u);
}

// The devices of one container (a pad and its audio function) out of the HID stack.
TEST(DeviceProperties, HidDevicesOfAContainer)
{
    hid::Reset();
    const char *const apszPath[] = {
        "\\\\?\\HID#VID_054C&PID_0CE6&MI_03#7&2a&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
        "\\\\?\\HID#VID_054C&PID_0CE6&MI_00#7&2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
        "\\\\?\\HID#VID_1234&PID_0001#3&4&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
        "\\\\?\\HID#VID_5678&PID_0002#5&6&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
    };
    const std::u16string astrContainer[] = {u"{aaaa-1}", u"{aaaa-1}", u"{bbbb-2}", u""};
    for (int i = 0; i < 4; ++i) {
        hid::SDeviceDesc desc;
        desc.path = apszPath[i];
        desc.vendorId = i < 2 ? 0x054C : uint16_t(0x1234 * (i - 1));
        desc.productId = i < 2 ? 0x0CE6 : uint16_t(i - 1);
        desc.containerId = astrContainer[i];
        hid::AddDevice(desc);
    }
    const std::u16string container = u"{aaaa-1}";
    const std::vector<SQvDeviceRecord> records = EnumerateDeviceProperties("HID", &container, true);
    ASSERT_EQ(records.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(records[i].hardwareId == u"HID\\VID_054C&PID_0CE6") << i;
        EXPECT_TRUE(records[i].setupClass == u"HIDClass") << i;
        EXPECT_EQ(std::string(records[i].interfacePath.begin(), records[i].interfacePath.end()), apszPath[i]);
    }
    EXPECT_TRUE(records[0].instanceId == u"HID\\VID_054C&PID_0CE6&MI_03\\7&2a&0&0000");
    // Without asking for paths none are given; without a container every device is listed.
    EXPECT_TRUE(EnumerateDeviceProperties("HID", &container, false)[1].interfacePath.empty());
    EXPECT_EQ(EnumerateDeviceProperties("HID", nullptr, false).size(), 4u);
    const std::u16string containerNone = u"{cccc-3}";
    EXPECT_TRUE(EnumerateDeviceProperties("HID", &containerNone, false).empty());
    EXPECT_TRUE(EnumerateDeviceProperties("USB", nullptr, false).empty());
    hid::Reset();
}

TEST_F(InputServiceTest, StartWithoutPadLibrariesLogsEachAbsence)
{
    ASSERT_TRUE(Init());
    EXPECT_TRUE(LogHas("[Input] Could not initialize Windows.Gaming.Input"));
    EXPECT_TRUE(LogHas("[Input] ERROR: Could not find Xinput library."));
    EXPECT_TRUE(LogHas("[Input] ERROR: Could not initilize SteamController library."));
    EXPECT_TRUE(LogHas("[Input] Using LibZqePad"));
    // Only the four maker's pads (slots 0-3) and the four Steam Input pads exist, none connected.
    for (int32_t slot = 0; slot < kcInputSlot; ++slot)
        EXPECT_EQ(m_pinput->PDeviceInSlot(slot) != nullptr, slot < 8) << slot;
    EXPECT_EQ(m_pinput->PDeviceInSlot(0)->kind, Input::kPadJolticor);
    EXPECT_EQ(m_pinput->PDeviceInSlot(4)->kind, Input::kPadSteamInput);
    EXPECT_EQ(m_pinput->ConnectedCount(), 0);
    Frame();
    EXPECT_EQ(m_pinput->ConnectedDeviceSlot(0), -1);
}

TEST_F(InputServiceTest, QueriesOutsideTheRangesAnswerNeutrally)
{
    ASSERT_TRUE(Init());
    EXPECT_EQ(m_pinput->ButtonState(kCodeUnbound, 0), 1);
    EXPECT_EQ(m_pinput->AxisValue(kCodeUnbound, 3), 0.0f);
    EXPECT_EQ(m_pinput->ButtonState(400, 20), 0);
    EXPECT_EQ(m_pinput->ButtonState(600, -1), 1);
    EXPECT_EQ(m_pinput->ButtonState(-5, 0), 0);
    EXPECT_EQ(m_pinput->AllowedDeviceKind(25), 3);
    EXPECT_EQ(m_pinput->ActiveDeviceKind(-1), 3);
    EXPECT_EQ(m_pinput->DeviceSlotOfPlayer(20), -1);
    EXPECT_EQ(m_pinput->DeviceKind(19), -1);
    EXPECT_EQ(m_pinput->PDeviceInSlot(20), nullptr);
    EXPECT_FALSE(m_pinput->GetHeadsetState(30));
    EXPECT_EQ(m_pinput->MotorStrength(0, 4), 0.0f);
}

} // namespace
