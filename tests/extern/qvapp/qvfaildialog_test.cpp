#include "extern/qvapp/Src/qvassert.h"
#include "extern/qvapp/Src/qvfaildialog.h"
#include "extern/standin/dialog/dialog.h"
#include "extern/standin/window/window.h"
#include "tests/extern/qvapp/capturelog.h"
#include "tests/extern/qvapp/fakepads.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace qv;
using dlg::SEvent;

SEvent Tick()
{
    return SEvent{SEvent::Tick, 0, {}};
}
SEvent Command(int32_t id)
{
    return SEvent{SEvent::Command, id, {}};
}
SEvent Key(uint32_t vk, bool fDown)
{
    return SEvent{SEvent::Call, 0, [vk, fDown](dlg::HDlg) { wnd::SetKeyDownForTest(vk, fDown); }};
}

class FailDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { dlg::Reset(); }
    void TearDown() override
    {
        dlg::Reset();
        for (uint32_t vk : {wnd::kVkDelete, wnd::kVkPause, wnd::kVkF6, wnd::kVkF8})
            wnd::SetKeyDownForTest(vk, false);
    }
    std::unique_ptr<IQvFailDialog> m_pdialog{NewFailDialog(nullptr)};
};

TEST_F(FailDialogTest, HeadlessDialogsTakeTheirDefaultButton)
{
    EXPECT_EQ(m_pdialog->ShowFailMessage("device removed"), kFailDialogOk);
    EXPECT_EQ(m_pdialog->ShowAssertDialog("x != 0"), kAssertResultBreak);
    const auto records = dlg::Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].resource, kidFailDialog);
    EXPECT_EQ(records[1].resource, kidAssertDialog);
}

TEST_F(FailDialogTest, FailDialogShowsMessageCollapsedAndTogglesExtendedInfo)
{
    std::u16string message, toggle, toggleAfter;
    bool fDebugVisible = true;
    int32_t cyCollapsed = 0, cyExtended = 0, cx = 0;
    dlg::ScriptEvents({
        SEvent{SEvent::Call, 0,
               [&](dlg::HDlg h) {
                   message = dlg::GetItemText(h, kidFailMessage);
                   toggle = dlg::GetItemText(h, kidFailExtended);
                   fDebugVisible = dlg::IsItemVisible(h, kidFailDebug);
                   dlg::GetSize(h, &cx, &cyCollapsed);
               }},
        Command(kidFailExtended),
        SEvent{SEvent::Call, 0,
               [&](dlg::HDlg h) {
                   toggleAfter = dlg::GetItemText(h, kidFailExtended);
                   dlg::GetSize(h, nullptr, &cyExtended);
               }},
        Command(dlg::kIdCancel),
    });
    EXPECT_EQ(m_pdialog->ShowFailMessage("The device was removed."), kFailDialogCancel);
    EXPECT_EQ(message, u"The device was removed.");
    EXPECT_EQ(toggle, u"Show extended info");
    EXPECT_EQ(toggleAfter, u"Hide extended info");
    EXPECT_FALSE(fDebugVisible);
    EXPECT_LT(cyCollapsed, cyExtended); // the call-stack box is hidden until asked for
    EXPECT_EQ(cx, 367 * 2);
}

TEST_F(FailDialogTest, KeyHeldWhenTheDialogOpensMustBePressedAgain)
{
    wnd::SetKeyDownForTest(wnd::kVkF8, true);
    // F8 held through several polls does nothing; Delete then cancels.
    dlg::ScriptEvents({Tick(), Tick(), Key(wnd::kVkDelete, true), Tick(), Tick()});
    EXPECT_EQ(m_pdialog->ShowAssertDialog("held"), kAssertResultExit);

    dlg::ScriptEvents({Key(wnd::kVkF8, false), Tick(), Key(wnd::kVkF8, true), Tick(), Tick()});
    wnd::SetKeyDownForTest(wnd::kVkDelete, false);
    EXPECT_EQ(m_pdialog->ShowAssertDialog("pressed again"), kAssertResultIgnore);
}

struct SHotKeyCase
{
    const char *pszName;
    uint32_t vk;
    uint16_t padButton;
    int32_t assertResult;
};

class AssertHotKeyTest : public FailDialogTest, public ::testing::WithParamInterface<SHotKeyCase>
{
};

TEST_P(AssertHotKeyTest, ClosesAssertDialogWithItsResult)
{
    const SHotKeyCase &c = GetParam();
    qmtest::FakeXInput pads;
    if (c.vk)
        dlg::ScriptEvents({Key(c.vk, true), Tick(), Tick()});
    else
        dlg::ScriptEvents({SEvent{SEvent::Call, 0,
                                  [&](dlg::HDlg) {
                                      pads.Set(0, xinput::SGamepad{c.padButton, 0, 0, 0, 0, 0, 0});
                                  }},
                           Tick(), Tick()});
    EXPECT_EQ(m_pdialog->ShowAssertDialog("hot key"), c.assertResult);
}

INSTANTIATE_TEST_SUITE_P(Rows, AssertHotKeyTest,
                         ::testing::Values(SHotKeyCase{"F8", wnd::kVkF8, 0, kAssertResultIgnore},
                                           SHotKeyCase{"Delete", wnd::kVkDelete, 0, kAssertResultExit},
                                           SHotKeyCase{"F6", wnd::kVkF6, 0, kAssertResultIgnoreAlways},
                                           SHotKeyCase{"Pause", wnd::kVkPause, 0, kAssertResultBreak},
                                           SHotKeyCase{"PadA", 0, 0x1000, kAssertResultIgnore},
                                           SHotKeyCase{"PadB", 0, 0x2000, kAssertResultExit},
                                           SHotKeyCase{"PadY", 0, 0x8000, kAssertResultIgnoreAlways}),
                         [](const auto &info) { return std::string(info.param.pszName); });

TEST_F(FailDialogTest, PadAAndDeleteAnswerTheFailDialog)
{
    qmtest::FakeXInput pads;
    dlg::ScriptEvents({SEvent{SEvent::Call, 0,
                              [&](dlg::HDlg) {
                                  pads.Set(0, xinput::SGamepad{0x1000, 0, 0, 0, 0, 0, 0});
                              }},
                       Tick(), Tick()});
    EXPECT_EQ(m_pdialog->ShowFailMessage("a"), kFailDialogOk);
    pads.Set(0, xinput::SGamepad{});
    dlg::ScriptEvents({Key(wnd::kVkDelete, true), Tick(), Tick()});
    EXPECT_EQ(m_pdialog->ShowFailMessage("b"), kFailDialogCancel);
}

TEST_F(FailDialogTest, AssertButtonsAndCheckBoxGiveTheirResults)
{
    dlg::ScriptEvents({Command(2)});
    EXPECT_EQ(m_pdialog->ShowAssertDialog("a"), kAssertResultIgnore);
    dlg::ScriptEvents({Command(kidAssertNeverAgain), Command(2)});
    EXPECT_EQ(m_pdialog->ShowAssertDialog("b"), kAssertResultIgnoreAlways);
    dlg::ScriptEvents({Command(kidAssertExit)});
    EXPECT_EQ(m_pdialog->ShowAssertDialog("c"), kAssertResultExit);
    dlg::ScriptEvents({SEvent{SEvent::Close, 0, {}}});
    EXPECT_EQ(m_pdialog->ShowAssertDialog("d"), kAssertResultClosed);
}

TEST_F(FailDialogTest, NestedAssertAnswersIgnoreAtOnce)
{
    int32_t nested = -1;
    dlg::ScriptEvents(
        {SEvent{SEvent::Call, 0, [&](dlg::HDlg) { nested = m_pdialog->ShowAssertDialog("inner"); }},
         Command(1)});
    EXPECT_EQ(m_pdialog->ShowAssertDialog("outer"), kAssertResultBreak);
    EXPECT_EQ(nested, kAssertResultIgnore);
    EXPECT_EQ(dlg::Records().size(), 1u);
}

// The assert service.

class AssertTest : public FailDialogTest
{
protected:
    qmtest::CaptureLog m_log;
    std::unique_ptr<IQvAssert> m_passert{NewAssert(&m_log, m_pdialog.get())};
};

TEST_F(AssertTest, CountsPerSiteAndRemembersIgnoreAlways)
{
    SQvAssertSite *psite = nullptr, *pother = nullptr;
    dlg::ScriptEvents({Command(2)});
    EXPECT_EQ(m_passert->Report("C:\\src\\game\\world.cpp", 12, "p != nullptr", &psite), kAssertIgnoreOnce);
    ASSERT_NE(psite, nullptr);
    EXPECT_EQ(m_log.lines.back(),
              "Assert|\"p != nullptr\" (world.cpp:12) (hitCount 1 ignoreCount 1 ignoreAll no)");

    dlg::ScriptEvents({Command(kidAssertNeverAgain), Command(2)});
    EXPECT_EQ(m_passert->Report("C:\\src\\game\\world.cpp", 12, "p != nullptr", &psite), kAssertIgnoreAlways);
    // From now on this site answers at once; another site still asks.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m_passert->Report("C:\\src\\game\\world.cpp", 12, "p != nullptr", &psite),
                  kAssertIgnoreAlways);
    EXPECT_EQ(dlg::Records().size(), 2u);
    EXPECT_EQ(m_log.lines.back(),
              "Assert|\"p != nullptr\" (world.cpp:12) (hitCount 10 ignoreCount 10 ignoreAll yes)");
    EXPECT_EQ(m_passert->Report("plain.cpp", 3, "a", &pother), kAssertBreak);
    EXPECT_EQ(m_log.lines.back(), "Assert|\"a\" (plain.cpp:3) (hitCount 1 ignoreCount 0 ignoreAll no)");
    EXPECT_EQ(psite->hitCount, 10);
    delete psite;
    delete pother;
}

class FixedHandler final : public IQvAssertHandler
{
public:
    explicit FixedHandler(int32_t answer) : m_answer(answer) {}
    int32_t OnAssert(const char *pszText) override
    {
        text = pszText;
        return m_answer;
    }
    std::string text;

private:
    int32_t m_answer;
};

TEST_F(AssertTest, HandlerAnswersInsteadOfTheDialog)
{
    SQvAssertSite *psite = nullptr;
    FixedHandler breaker(kAssertBreak), ignorer(kAssertIgnoreAlways);
    m_passert->SetHandler(&breaker);
    EXPECT_EQ(m_passert->Report("a.cpp", 1, "x", &psite), kAssertBreak);
    EXPECT_EQ(breaker.text, "\"x\" (a.cpp:1)");
    EXPECT_EQ(psite->ignoreCount, 0);
    m_passert->SetHandler(&ignorer);
    EXPECT_EQ(m_passert->Report("a.cpp", 1, "x", &psite), kAssertIgnoreAlways);
    EXPECT_TRUE(psite->ignoreAll);
    EXPECT_EQ(psite->hitCount, 2);
    EXPECT_TRUE(dlg::Records().empty());
    m_passert->SetHandler(nullptr);
    delete psite;
}

TEST_F(AssertTest, ExitEndsTheProcessWithMinusOneBeforeLogging)
{
    EXPECT_EXIT(
        {
            SQvAssertSite *psite = nullptr;
            dlg::ScriptEvents({Command(kidAssertExit)});
            m_passert->Report("a.cpp", 1, "x", &psite);
            std::fprintf(stderr, "%s", m_log.lines.empty() ? "" : "logged");
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "^$");
}

} // namespace
