#include "extern/qvapp/Src/qvbenchmark.h"
#include "extern/qvapp/Src/qvconfigdialog.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/dialog/dialog.h"
#include "tests/extern/qvapp/appfixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using dlg::SEvent;

SEvent Select(int32_t id, int32_t index)
{
    return SEvent{SEvent::Select, id, {}, index};
}
SEvent Scroll(int32_t id, uint32_t code, int32_t position = 0)
{
    return SEvent{SEvent::Scroll, id, {}, int32_t(code), position};
}
SEvent Command(int32_t id)
{
    return SEvent{SEvent::Command, id, {}};
}
SEvent Call(std::function<void(dlg::HDlg)> pfn)
{
    return SEvent{SEvent::Call, 0, std::move(pfn)};
}

class ConfigDialogTest : public qmtest::AppTest
{
protected:
    ConfigDialogTest()
    {
        dlg::Reset();
        CreateServices();
        ApplyPlatformDisplayDefaults(&m_config);
        ValidateGraphicsConfig(&m_config, m_config);
    }
    ~ConfigDialogTest() override { dlg::Reset(); }

    bool Show(const std::vector<SEvent> &events)
    {
        dlg::ScriptEvents(events);
        return GetConfigDialog()->Show(&m_config, nullptr);
    }

    SQvGraphicsConfig m_config;
};

TEST_F(ConfigDialogTest, HeadlessDialogConfirmsTheValidatedRecord)
{
    m_config.UpscaleMethod = 1; // no upscaler on this host
    m_config.FrameGen = kFrameGenDlss;
    EXPECT_TRUE(Show({}));
    EXPECT_EQ(m_config.UpscaleMethod, 0u);
    EXPECT_EQ(m_config.FrameGen, 0u);
    const auto records = dlg::Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].resource, kidConfigDialog);
    EXPECT_EQ(records[0].result, 1);
}

TEST_F(ConfigDialogTest, CancelLeavesTheRecordAsItWas)
{
    const SQvGraphicsConfig before = m_config;
    int32_t shadowInDialog = -1;
    EXPECT_FALSE(Show({
        Select(3007, 0),
        Scroll(5001, dlg::kTbThumbPosition, 20),
        Call([&](dlg::HDlg h) { shadowInDialog = dlg::GetSelection(h, 3007); }),
        Command(dlg::kIdCancel),
    }));
    EXPECT_EQ(shadowInDialog, 0); // the working copy was edited
    EXPECT_TRUE(GraphicsConfigEquals(before, m_config));
}

TEST_F(ConfigDialogTest, EditsReachTheRecordOnOkAndMoveThePresetToCustom)
{
    m_config.ShadowQuality = 2;
    m_config.DOFQuality = 4;
    size_t cPresetChoices = 0;
    int32_t preset = -1;
    std::u16string caption;
    EXPECT_TRUE(Show({
        Select(3007, 0),
        Select(3019, 1),
        Call([&](dlg::HDlg h) {
            cPresetChoices = dlg::ListTexts(h, 3001).size();
            preset = dlg::GetSelection(h, 3001);
            caption = dlg::GetItemText(h, 3008);
        }),
        Command(dlg::kIdOk),
    }));
    EXPECT_EQ(m_config.ShadowQuality, 0u);
    EXPECT_EQ(m_config.DOFQuality, 1u);
    EXPECT_EQ(cPresetChoices, 6u);
    EXPECT_EQ(preset, kPresetCustom);
    EXPECT_EQ(caption, u"?PCGraphicsSettings_ShadowQuality");
}

TEST_F(ConfigDialogTest, PagesShowOnlyPresentOptionsAndThePadCyclesTabs)
{
    std::vector<bool> visible;
    std::vector<int32_t> tabs;
    std::u16string hiddenCaption = u"x";
    auto probe = [&](dlg::HDlg h) {
        visible.push_back(dlg::IsItemVisible(h, 2001));
        visible.push_back(dlg::IsItemVisible(h, 3003));
        visible.push_back(dlg::IsItemVisible(h, 5007)); // film grain: never present
        tabs.push_back(dlg::GetSelection(h, kidConfigTabs));
        hiddenCaption = dlg::GetItemText(h, 5008);
    };
    EXPECT_TRUE(Show({
        Call(probe),
        Call([](dlg::HDlg h) { dlg::SendMessage(h, kWmLauncherCycleTab, 1, 0); }),
        Call(probe),
        Call([](dlg::HDlg h) { dlg::SendMessage(h, kWmLauncherCycleTab, 1, 0); }),
        Call(probe),
        Call([](dlg::HDlg h) { dlg::SendMessage(h, kWmLauncherCycleTab, uintptr_t(intptr_t(-1)), 0); }),
        Call(probe),
    }));
    EXPECT_EQ(visible, (std::vector<bool>{true, false, false, false, true, false, true, false, false, false,
                                          true, false}));
    EXPECT_EQ(tabs, (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_TRUE(hiddenCaption.empty());
}

TEST_F(ConfigDialogTest, TrackBarStepsOnceAndIgnoresDragging)
{
    m_config.MotionBlurScale = 0.5f;
    std::vector<int32_t> positions;
    std::vector<std::u16string> values;
    auto probe = [&](dlg::HDlg h) {
        positions.push_back(dlg::GetTrackPosition(h, 5001));
        values.push_back(dlg::GetItemText(h, 5003));
    };
    EXPECT_TRUE(Show({
        Call(probe),
        Scroll(5001, dlg::kTbTop),
        Call(probe),
        Scroll(5001, dlg::kTbThumbTrack, 90),
        Scroll(5001, dlg::kTbLineDown),
        Call(probe),
        Scroll(5001, dlg::kTbThumbPosition, 100),
        Call(probe),
    }));
    EXPECT_EQ(positions, (std::vector<int32_t>{50, 40, 50, 100}));
    EXPECT_EQ(values, (std::vector<std::u16string>{u"5", u"4", u"5", u"10"}));
    EXPECT_FLOAT_EQ(m_config.MotionBlurScale, 1.0f);
}

TEST_F(ConfigDialogTest, StereoTurnsHbaoPlusIntoTheFallback)
{
    m_config.StereoMode = 1;
    EXPECT_TRUE(Show({Select(3021, 3)}));
    EXPECT_EQ(m_config.AmbientOcclusionQuality, 2u);
}

TEST_F(ConfigDialogTest, BenchmarkRunsSkipTheDialog)
{
    GetBenchmark()->SetSkipConfigDialog(true);
    m_config.UpscaleMethod = 1;
    EXPECT_TRUE(Show({}));
    EXPECT_TRUE(dlg::Records().empty());
    EXPECT_EQ(m_config.UpscaleMethod, 1u);
}

} // namespace
