#include "extern/qvapp/Src/qvactions.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "tests/extern/qvapp/inputfixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace qv;
class ActionsTest : public qmtest::InputTest
{
protected:
    // One game frame: the update, then the end of the frame that clears the edges.
    void Tick()
    {
        m_pinput->Update(0.016f, true);
        m_pinput->EndFrame(true);
    }
};

constexpr uint16_t kMakeSpace = 57;
constexpr uint16_t kVkSpace = 0x20;

TEST(ActionNameHash, SeedAndSignedBytes)
{
    EXPECT_EQ(ActionNameHash(""), 0xCDCDEFEFull);
    uint64_t h = 0xCDCDEFEF;
    h ^= (h << 5) + (h >> 2) + uint64_t(int64_t(-61)); // 0xC3 as a signed byte
    EXPECT_EQ(ActionNameHash("\xC3"), h);
    EXPECT_NE(ActionNameHash("\xC3"), ActionNameHash("C"));
}

std::string Flags(const QvAction *paction)
{
    std::string s;
    for (uint8_t flag : paction->flags)
        s += char('0' + flag);
    return s;
}

TEST_F(ActionsTest, PressHoldLongHoldAndReleaseGiveTheirFlags)
{
    ASSERT_TRUE(Init());
    IQvActions *pactions = GetActions();
    pactions->SetHoldTimeMs(32);
    QvAction *paction = pactions->RegisterAction("Jump", 0, true, false, kMakeSpace, -1, 0);
    KeyDown(kMakeSpace, kVkSpace);
    Tick();
    // pressed, first press, held, -, -, toggle
    EXPECT_EQ(Flags(paction), "214001");
    EXPECT_EQ(pactions->ActionFlag("Jump", kActionFirstPress), 1);
    EXPECT_FLOAT_EQ(pactions->ActionValue("Jump", kActionHeld), 4.0f);
    Tick();
    EXPECT_EQ(Flags(paction), "004000");
    Tick();
    EXPECT_EQ(Flags(paction), "004100"); // 32 ms held
    Tick();
    EXPECT_EQ(Flags(paction), "004100"); // in every update until release
    KeyUp(kMakeSpace, kVkSpace);
    Tick();
    EXPECT_EQ(Flags(paction), "000080");
    EXPECT_FLOAT_EQ(paction->values[kActionReleased], 8.0f * 4.0f); // A kept from the held update
    KeyDown(kMakeSpace, kVkSpace);
    Tick();
    EXPECT_EQ(Flags(paction), "214001"); // the release cleared the latch: a new first press
}

TEST_F(ActionsTest, LosingFocusClearsAndRegainingGivesHeldWithoutPress)
{
    ASSERT_TRUE(Init());
    QvAction *paction = GetActions()->RegisterAction("Fire", 0, false, false, kMakeSpace, -1, 0);
    KeyDown(kMakeSpace, kVkSpace);
    Frame();
    GetActions()->Update(0.016f, false);
    EXPECT_EQ(Flags(paction), "000000");
    EXPECT_EQ(paction->latches[0], 0);
    EXPECT_EQ(paction->values[kActionHeld], 0.0f);
    GetActions()->Update(0.016f, true);
    EXPECT_EQ(paction->flags[kActionHeld], 4);
    EXPECT_EQ(paction->flags[kActionPressed], 0);
}

TEST_F(ActionsTest, RegistrationLookupAndDisplayNames)
{
    ASSERT_TRUE(Init());
    IQvActions *pactions = GetActions();
    QvAction *paction = pactions->RegisterAction("Use", 0, true, true, kMakeSpace, 1000, 0);
    int cCalls = 0;
    paction->AddListener(1, [&] { ++cCalls; });
    EXPECT_EQ(pactions->RegisterAction("Use", 0, false, false, -1, -1, 3), paction);
    EXPECT_EQ(cCalls, 0);
    EXPECT_EQ(paction->playerSlot, 0);
    EXPECT_EQ(pactions->RegisterActionWithIndex("Use", 0, 9, false, 0), paction);
    EXPECT_EQ(paction->saveIndex, 1u);
    EXPECT_EQ(pactions->RegisterActionWithIndex("Crouch", 0, 7, false, 0)->saveIndex, 7u);

    std::string text;
    pactions->BindingDisplayName(&text, "Nothing");
    EXPECT_EQ(text, "?Nothing");
    pactions->BindingDisplayName(&text, "Use");
    EXPECT_EQ(text, GetInput()->ButtonName(kMakeSpace));
    pactions->BindingDisplayName(&text, "Crouch");
    EXPECT_EQ(text, "?");
    EXPECT_EQ(pactions->ActionFlag("Nothing", 0), 0);
    EXPECT_EQ(pactions->ActionValue("Nothing", 0), 0.0f);

    pactions->Update(0.016f, true);
    ASSERT_EQ(pactions->PSavedActions().size(), 2u);
    EXPECT_EQ(pactions->PSavedActions()[0], paction); // ascending save index
    pactions->Clear();
    EXPECT_EQ(pactions->PActionByName("Use"), nullptr);
    EXPECT_TRUE(pactions->PActionMap().empty());
}

TEST_F(ActionsTest, LongNamesStayApartAndSaveApart)
{
    ASSERT_TRUE(Init());
    IQvActions *pactions = GetActions();
    const std::string prefix(140, 'a');
    QvAction *pfirst = pactions->RegisterAction((prefix + "1").c_str(), 0, true, false, 10, 11, 0);
    QvAction *psecond = pactions->RegisterAction((prefix + "2").c_str(), 0, true, false, 20, 21, 0);
    ASSERT_NE(pfirst, psecond);
    EXPECT_EQ(pactions->PActionByName((prefix + "1").c_str()), pfirst);
    EXPECT_EQ(pactions->PActionByName((prefix + "2").c_str()), psecond);
    EXPECT_EQ(pactions->PActionByName(prefix.c_str()), nullptr);
    EXPECT_TRUE(pactions->SaveBindings(kActionLayoutVersion));
    int32_t value = 0;
    EXPECT_TRUE(GetSettings()->GetInt((prefix + "1_1").c_str(), kSectionInput, &value));
    EXPECT_EQ(value, 10);
    EXPECT_TRUE(GetSettings()->GetInt((prefix + "2_2").c_str(), kSectionInput, &value));
    EXPECT_EQ(value, 21);
}

TEST_F(ActionsTest, SaveThenLoadRestoresBindingsAndWritesMissingOnes)
{
    ASSERT_TRUE(Init());
    IQvActions *pactions = GetActions();
    QvAction *pjump = pactions->RegisterAction("Jump", 0, true, false, 57, 301, 0);
    pactions->RegisterAction("Look", 0, false, false, 5, 6, 0); // not saved
    EXPECT_TRUE(pactions->SaveBindings(kActionLayoutVersion));
    int32_t version = 0;
    EXPECT_TRUE(GetSettings()->GetInt("version", kSectionInput, &version));
    EXPECT_EQ(version, kActionLayoutVersion);
    int32_t value = 0;
    EXPECT_FALSE(GetSettings()->GetInt("Look_1", kSectionInput, &value));

    int cCalls = 0;
    pjump->AddListener(1, [&] { ++cCalls; });
    pjump->SetBinding(0, 30);
    pjump->SetBinding(1, 31);
    cCalls = 0;
    QvAction *pduck = pactions->RegisterAction("Duck", 0, true, false, 40, 41, 0);
    EXPECT_TRUE(pactions->LoadBindings(kActionLayoutVersion));
    EXPECT_EQ(pjump->KeyOfBinding(0), 57);
    EXPECT_EQ(pjump->KeyOfBinding(1), 301);
    EXPECT_EQ(cCalls, 0); // loading calls no listener
    EXPECT_EQ(pduck->KeyOfBinding(0), 40);
    EXPECT_TRUE(GetSettings()->GetInt("Duck_2", kSectionInput, &value)); // written with its default
    EXPECT_EQ(value, 41);
}

} // namespace
