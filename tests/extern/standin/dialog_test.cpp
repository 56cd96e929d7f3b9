#include "extern/standin/dialog/dialog.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kResource = 9001;
constexpr int32_t kidCheck = 10;

intptr_t Proc(dlg::HDlg hdlg, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case dlg::kWmInitDialog:
        dlg::SetTimer(hdlg, 1, 100);
        return 1;
    case dlg::kWmCommand:
        if (wParam == uintptr_t(dlg::kIdOk))
            dlg::EndDialog(hdlg, dlg::IsButtonChecked(hdlg, kidCheck) ? 7 : 5);
        return 1;
    case dlg::kWmTimer:
        *reinterpret_cast<int *>(dlg::GetParam(hdlg)) += 1;
        return 1;
    case dlg::kWmClose:
        dlg::EndDialog(hdlg, lParam);
        return 1;
    default:
        return 0;
    }
}

class DialogStandin : public ::testing::Test
{
protected:
    DialogStandin()
    {
        dlg::Reset();
        dlg::RegisterTemplate(kResource,
                              dlg::STemplate{"Caption",
                                             100,
                                             50,
                                             {
                                                 {dlg::ControlKind::DefaultButton, 1, "OK", 0, 0, 10, 10},
                                                 {dlg::ControlKind::CheckBox, kidCheck, "c", 0, 20, 10, 10},
                                             }});
    }
    ~DialogStandin() override { dlg::Reset(); }
    int m_cTick = 0;
};

TEST_F(DialogStandin, WithoutScriptTheDefaultButtonAnswers)
{
    EXPECT_EQ(dlg::DialogBoxParam(kResource, nullptr, &Proc, reinterpret_cast<intptr_t>(&m_cTick)), 5);
    ASSERT_EQ(dlg::Records().size(), 1u);
    EXPECT_EQ(dlg::Records()[0].caption, u"Caption");
    EXPECT_EQ(dlg::GetLastError(), 0u);
}

TEST_F(DialogStandin, ScriptedEventsRunInOrderAndClicksFlipCheckBoxes)
{
    bool fVisible = true;
    dlg::ScriptEvents({{dlg::SEvent::Tick, 0, {}},
                       {dlg::SEvent::Command, kidCheck, {}},
                       {dlg::SEvent::Call, 0,
                        [&](dlg::HDlg h) {
                            dlg::ShowItem(h, kidCheck, false);
                            fVisible = dlg::IsItemVisible(h, kidCheck);
                        }},
                       {dlg::SEvent::Tick, 0, {}},
                       {dlg::SEvent::Command, 1, {}},
                       {dlg::SEvent::Tick, 0, {}}}); // left for the next dialog
    EXPECT_EQ(dlg::DialogBoxParam(kResource, nullptr, &Proc, reinterpret_cast<intptr_t>(&m_cTick)), 7);
    EXPECT_EQ(m_cTick, 2);
    EXPECT_FALSE(fVisible);
    dlg::ScriptEvents({{dlg::SEvent::Close, 0, {}}});
    EXPECT_EQ(dlg::DialogBoxParam(kResource, nullptr, &Proc, reinterpret_cast<intptr_t>(&m_cTick)), 0);
    EXPECT_EQ(m_cTick, 3);
}

TEST_F(DialogStandin, UnknownResourceFailsWithLastError)
{
    EXPECT_EQ(dlg::DialogBoxParam(1, nullptr, &Proc, 0), -1);
    EXPECT_EQ(dlg::GetLastError(), dlg::kErrorResourceNotFound);
    EXPECT_TRUE(dlg::Records().empty());
}

} // namespace

namespace {

constexpr int32_t kResourceLists = 9002;
constexpr int32_t kidCombo = 20;
constexpr int32_t kidTrack = 21;

struct SListsSeen
{
    std::vector<uintptr_t> commands;
    std::vector<uintptr_t> scrolls;
};

intptr_t ListsProc(dlg::HDlg hdlg, uint32_t message, uintptr_t wParam, intptr_t)
{
    auto *pseen = reinterpret_cast<SListsSeen *>(dlg::GetParam(hdlg));
    switch (message) {
    case dlg::kWmInitDialog:
        for (const char16_t *pwsz : {u"a", u"b", u"c"})
            dlg::AddListText(hdlg, kidCombo, pwsz);
        dlg::SetSelection(hdlg, kidCombo, 0);
        dlg::SetFocus(hdlg, kidCombo);
        return 1;
    case dlg::kWmCommand:
        pseen->commands.push_back(wParam);
        if (wParam == uintptr_t(dlg::kIdOk) || wParam == uintptr_t(dlg::kIdCancel))
            dlg::EndDialog(hdlg, intptr_t(wParam));
        return 1;
    case dlg::kWmHScroll:
        pseen->scrolls.push_back(wParam);
        return 1;
    default:
        return 0;
    }
}

TEST(DialogStandinLists, KeysAndScriptedPicksReachTheProcedure)
{
    dlg::Reset();
    dlg::RegisterTemplate(kResourceLists,
                          dlg::STemplate{"Lists",
                                         100,
                                         50,
                                         {
                                             {dlg::ControlKind::DefaultButton, 1, "OK", 0, 0, 10, 10},
                                             {dlg::ControlKind::ComboBox, kidCombo, "", 0, 10, 10, 10},
                                             {dlg::ControlKind::TrackBar, kidTrack, "", 0, 20, 10, 10},
                                         }});
    SListsSeen seen;
    int32_t selection = -1, position = -1, focus = 0;
    dlg::ScriptEvents({
        dlg::SEvent{dlg::SEvent::Key, int32_t(dlg::kVkDown), {}},
        dlg::SEvent{dlg::SEvent::Select, kidCombo, {}, 2},
        dlg::SEvent{dlg::SEvent::Scroll, kidTrack, {}, int32_t(dlg::kTbThumbPosition), 140},
        dlg::SEvent{dlg::SEvent::Key, int32_t(dlg::kVkTab), {}},
        dlg::SEvent{dlg::SEvent::Call, 0,
                    [&](dlg::HDlg h) {
                        selection = dlg::GetSelection(h, kidCombo);
                        position = dlg::GetTrackPosition(h, kidTrack);
                        focus = dlg::GetFocus(h);
                        EXPECT_FALSE(dlg::SetSelection(h, kidCombo, 5));
                    }},
        dlg::SEvent{dlg::SEvent::Key, int32_t(dlg::kVkEscape), {}},
    });
    EXPECT_EQ(dlg::DialogBoxParam(kResourceLists, nullptr, &ListsProc, reinterpret_cast<intptr_t>(&seen)),
              dlg::kIdCancel);
    const uintptr_t selChange = uintptr_t(dlg::kCbnSelChange) << 16;
    EXPECT_EQ(seen.commands, (std::vector<uintptr_t>{kidCombo | selChange, kidCombo | selChange,
                                                     uintptr_t(dlg::kIdCancel)}));
    EXPECT_EQ(seen.scrolls, std::vector<uintptr_t>{dlg::kTbThumbPosition | (uintptr_t(140) << 16)});
    EXPECT_EQ(selection, 2);
    EXPECT_EQ(position, dlg::kTrackMax); // kept inside the range
    EXPECT_EQ(focus, kidTrack);
    dlg::Reset();
}

} // namespace
