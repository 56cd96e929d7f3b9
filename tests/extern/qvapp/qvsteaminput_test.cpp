#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvsteaminput.h"
#include "tests/extern/qvapp/fakesteam.h"
#include "tests/extern/qvapp/inputfixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace qv;
using namespace qv::Input;

constexpr uint64_t kPadA = 0xA1;
constexpr uint64_t kPadB = 0xB2;
constexpr uint64_t kSetMenus = 0x51;
constexpr uint64_t kSetGame = 0x52;
constexpr uint64_t kJump = 0x101;
constexpr uint64_t kMove = 0x102;

// Steam runs with two controllers; the input service starts with it.
class SteamInputTest : public qmtest::InputTest
{
protected:
    SteamInputTest()
    {
        m_psteam = std::make_unique<qmtest::FakeSteam>();
        m_psteam->controllers = {kPadA, kPadB};
        m_psteam->sets = {{"Set_Menus", kSetMenus}, {"Set_Game", kSetGame}};
        m_psteam->actions = {{"Jump", kJump}, {"Move", kMove}, {"Gone", ~uint64_t(0)}};
        // Steam Input alone: the maker's pads would take the first four slots.
        GetSettings()->SetBool("EnableLibZqePad", kSectionInput, false);
    }
    ~SteamInputTest() override
    {
        // The layer is the process's: the listeners of this test go with it.
        AddPadListener("Pad", nullptr);
        AddPadListener("Prompts", nullptr);
        m_psteam->LeaveSlot(); // the table destroys its own Steam service, not the fake
        DestroyServicesNow();  // the layer lets go of the fake's interfaces
        m_psteam.reset();
    }

    std::unique_ptr<qmtest::FakeSteam> m_psteam;
};

TEST_F(SteamInputTest, PadsBindControllersInListOrderAndResolveActionsOnTheFirstFrame)
{
    ASSERT_TRUE(Init());
    EXPECT_FALSE(LogHas("Could not initilize SteamController library"));
    // Only the Steam Input back-end: its four pads in slots 0-3 with layer slots 1-4.
    EXPECT_TRUE(m_pinput->FIsDeviceConnected(0));
    EXPECT_TRUE(m_pinput->FIsDeviceConnected(1));
    EXPECT_FALSE(m_pinput->FIsDeviceConnected(2));
    EXPECT_TRUE(LogHas("[SteamController] Controller 161 Major Revision 1 Minior Revision 2 assigned to index 1"));
    uint8_t ab[16];
    m_pinput->GetDeviceHandle(1, ab);
    EXPECT_EQ(ab[0], kPadB);
    EXPECT_EQ(ab[8], 2);

    SteamActionList::Register("Jump", kSteamActionDigital);
    SteamActionList::Register("Move", kSteamActionAnalog);
    SteamActionList::Register("Gone", kSteamActionDigital);
    EXPECT_FALSE(HasNoPendingRegistration());
    EXPECT_EQ(m_psteam->cHandleAsked["Jump"], 0); // resolved lazily
    Frame();
    EXPECT_TRUE(HasNoPendingRegistration());
    EXPECT_EQ(m_psteam->cHandleAsked["Jump"], 1);

    m_psteam->digital[{kPadB, kJump}] = true;
    Frame();
    EXPECT_TRUE(SteamActionList::FDigitalActionDown(kPadB, "Jump"));
    EXPECT_FALSE(SteamActionList::FDigitalActionDown(kPadA, "Jump"));
    Frame(); // the pads poll before the frame's states are fetched
    EXPECT_EQ(m_pinput->DeviceSlotOfPlayer(0), 1); // the active pad takes the player
    // Buttons and axes of these pads stay idle; the game reads actions.
    EXPECT_EQ(m_pinput->ButtonState(410, 0), 1);

    m_psteam->analog[{kPadA, kMove}] = {0.5f, -0.25f};
    Frame();
    float x = 0, y = 0;
    EXPECT_TRUE(AnalogActionStateByName(kPadA, "Move", &x, &y));
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, -0.25f);

    // An unknown name is marked once and never asked for again.
    SteamActionList::Register("Late", kSteamActionDigital);
    Frame();
    EXPECT_EQ(m_psteam->cHandleAsked["Gone"], 1);
}

// Listeners ask the layer about actions, which takes its lock: they must be called after it is
// released.
TEST_F(SteamInputTest, ActivatingASetCallsListenersOncePerControllerOutsideTheLock)
{
    ASSERT_TRUE(Init());
    Frame();
    int cCalls = 0;
    AddPadListener("Pad", [&] {
        ++cCalls;
        SteamActionList::FDigitalActionDown(kPadA, "Jump");
        HasActionOrigin(kPadA, "Jump");
    });
    AddPadListener("Pad", [&] { ++cCalls; }); // replaces the first
    AddPadListener("Prompts", [&] { SteamActionList::FDigitalActionDown(kPadB, "Jump"); });
    ActivateSteamActionSet("Set_Game");
    EXPECT_EQ(cCalls, 2);
    ASSERT_GE(m_psteam->activated.size(), 2u);
    EXPECT_EQ(m_psteam->activated.back(), std::make_pair(kPadB, kSetGame));
}

TEST_F(SteamInputTest, OriginsMapToServiceCodesAndTheirChangesAreAnnounced)
{
    ASSERT_TRUE(Init());
    SteamActionList::Register("Jump", kSteamActionDigital);
    Frame();
    ActionSetHandle("Set_Game");
    m_psteam->origins[{kPadA, kJump}] = 196; // a pad of family 5's first face button, remapped
    OriginInfo info{};
    ASSERT_TRUE(ActionOriginInfo(&info, kPadA, "Jump"));
    EXPECT_EQ(FirstActionOrigin(kPadA, "Jump"), 92);
    EXPECT_EQ(info.code, 410);
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(info.family, 2);
    m_psteam->origins[{kPadA, kJump}] = 204;
    EXPECT_FALSE(HasActionOrigin(kPadA, "Jump"));
    ASSERT_TRUE(OriginInfoFor(276, &info));
    EXPECT_EQ(info.code, 600);
    EXPECT_EQ(info.kind, 2);
    EXPECT_FALSE(OriginInfoFor(386, &info));

    int cNotified = 0;
    AddPadListener("Pad", [&] { ++cNotified; });
    m_psteam->origins[{kPadA, kJump}] = 1;
    Frame();
    m_psteam->origins[{kPadA, kJump}] = 2;
    Frame();
    EXPECT_TRUE(LogHas("[SteamControllerAPI] Action Origin  changed for 161 Jump from 1 to 2"));
    EXPECT_TRUE(LogHas("[SteamController] OriginList changed for 161 "));
    EXPECT_GE(cNotified, 1);
}

TEST_F(SteamInputTest, TriggerEffectsFollowTheControllerFamily)
{
    m_psteam->inputTypes[kPadA] = 13;
    m_psteam->inputTypes[kPadB] = 2;
    ASSERT_TRUE(Init());
    Frame();
    m_pinput->SetTriggerEffect(0, {2.0f, 0.5f, 0.0f, 1}, 1);
    ASSERT_EQ(m_psteam->triggerCommands.size(), 1u);
    const std::vector<uint8_t> &command = m_psteam->triggerCommands[0];
    EXPECT_EQ(command[0], 2); // right trigger
    EXPECT_EQ(command[64], 1);
    EXPECT_EQ(command[72], 2);
    EXPECT_EQ(command[73], 4);
    EXPECT_EQ(command[8], 0); // the other block stays zero
    // A pad without adaptive triggers feels the effect on its motors.
    m_pinput->SetTriggerEffect(1, {2.0f, 0.5f, 0.0f, 1}, 0);
    m_pinput->PDeviceInSlot(1)->axes[0] = 1.0f; // as if pulled all the way
    Frame();
    EXPECT_TRUE(m_psteam->triggerCommands.size() == 1u);
    ASSERT_FALSE(m_psteam->vibrations.empty());
    EXPECT_EQ(m_psteam->vibrations.back().first, 32767);
    // Motion: y and z exchanged and scaled to g and radians per second.
    m_psteam->motion.posAccelY = 32767.0f;
    MotionState motion{};
    ASSERT_TRUE(m_pinput->GetMotionState(0, &motion));
    EXPECT_FLOAT_EQ(motion.v[2], 2.0f);
    EXPECT_FALSE(m_pinput->GetMotionState(1, &motion)); // not for this family
}

TEST_F(SteamInputTest, GameStateActivatesTheChosenSetOnceRegistrationsAreDone)
{
    ASSERT_TRUE(Init());
    SteamActionList::Register("Jump", kSteamActionDigital);
    ActivateSteamActionSet("Set_Menus");
    EXPECT_FALSE(HasNoPendingRegistration());
    Frame();
    EXPECT_TRUE(HasNoPendingRegistration());
    EXPECT_EQ(m_psteam->activated.back().second, kSetMenus);
}

TEST_F(SteamInputTest, MenuCursorMovesThePointerWhileTheMenuSetIsActive)
{
    constexpr uint64_t kCursor = 0x103;
    m_psteam->actions["Menu_Cursor"] = kCursor;
    ASSERT_TRUE(Init());
    SteamActionList::Register("Menu_Cursor", kSteamActionAnalog);
    m_psteam->analog[{kPadA, kCursor}] = {5.0f, -3.0f};
    Frame();
    ActivateSteamActionSet("Set_Menus");
    Frame();
    // The thread injects the move; the window's queue receives it as raw input.
    rawin::SRawInput rec{};
    bool fSeen = false;
    for (int i = 0; i < 400 && !fSeen; ++i) {
        wnd::SMsg msg{};
        while (!fSeen && wnd::PeekMessage(&msg, true)) {
            uint32_t cb = sizeof(rec);
            fSeen = msg.message == wnd::kWmInput &&
                    wnd::GetRawInputData(msg.lParam, wnd::kRidInput, &rec, &cb, wnd::kcbRawInputHeader) == sizeof(rec);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(fSeen);
    EXPECT_EQ(rec.data.mouse.lastX, 5);
    EXPECT_EQ(rec.data.mouse.lastY, -3);
    EXPECT_EQ(rec.data.mouse.extraInformation, kSteamCursorExtraInfo);
    // The service knows the move for the menu cursor's own.
    m_pinput->FHandleWindowMessage(wnd::kWmInput, 0, 0, &rec);
    EXPECT_TRUE(m_pinput->FSteamCursorEvent());
    ActivateSteamActionSet("Set_Game");
}

} // namespace
