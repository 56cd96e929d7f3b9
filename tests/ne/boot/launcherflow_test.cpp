#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlauncher_impl.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvresourceloader.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/standin/dialog/dialog.h"
#include "extern/standin/window/window.h"
#include "ne/boot/startservices.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using wnd::SInputEvent;

SInputEvent Key(uint32_t vk)
{
    return SInputEvent{SInputEvent::Key, vk, {}};
}

class LauncherFlowTest : public testing::Test
{
protected:
    LauncherFlowTest()
    {
        wnd::ResetInput();
        dlg::Reset();
        EXPECT_TRUE(StartServices());
        EXPECT_TRUE(GetSettings()->Init());
    }
    ~LauncherFlowTest() override
    {
        DestroyServices();
        wnd::ResetInput();
        dlg::Reset();
    }

    qmtest::ScopedHome m_home{"launcherflow"};
};

TEST_F(LauncherFlowTest, OptionsCancelledThenPlayContinuesIntoTheGame)
{
    SQvGraphicsConfig config;
    ApplyPlatformDisplayDefaults(&config);
    config.UpscaleMethod = 1; // stored, but this host has no such upscaler
    ASSERT_TRUE(GetSettings()->WriteDisplayRecord(config, false));
    const SQvGraphicsConfig before = config;

    auto *plauncher = dynamic_cast<QvLauncherImpl *>(GetLauncher());
    ASSERT_NE(plauncher, nullptr);
    std::vector<std::pair<int32_t, std::u16string>> buttons;
    std::vector<std::u16string> methods;
    int32_t method = -1;
    wnd::ScriptInput({
        SInputEvent{SInputEvent::Call, 0,
                    [&] {
                        for (uint32_t i = 0; i < plauncher->ItemCount(); ++i)
                            buttons.emplace_back(plauncher->Item(i).id, plauncher->Item(i).text);
                    }},
        Key(wnd::kVkDown),
        Key(wnd::kVkReturn), // Options
        Key(wnd::kVkUp),
        Key(wnd::kVkReturn), // Play
    });
    dlg::ScriptEvents({
        dlg::SEvent{dlg::SEvent::Call, 0,
                    [&](dlg::HDlg h) {
                        methods = dlg::ListTexts(h, 2026);
                        method = dlg::GetSelection(h, 2026);
                    }},
        dlg::SEvent{dlg::SEvent::Select, 3007, {}, 0},
        dlg::SEvent{dlg::SEvent::Command, dlg::kIdCancel, {}},
    });
    uint8_t fShow = 1;
    EXPECT_EQ(plauncher->RunLauncher(&config, &fShow), kLauncherStateContinue);

    EXPECT_EQ(buttons, (std::vector<std::pair<int32_t, std::u16string>>{
                           {0, LocalizedTextW("launcher_play", 1)},
                           {1, LocalizedTextW("launcher_options", 1)},
                           {2, LocalizedTextW("launcher_quit", 1)},
                       }));
    // The dialog validated its copy: the missing upscaler is off.
    EXPECT_EQ(methods.size(), 1u);
    EXPECT_EQ(method, 0);
    ASSERT_EQ(dlg::Records().size(), 1u);
    EXPECT_EQ(dlg::Records()[0].result, 0);
    // Cancel: neither the record nor the stored settings changed.
    EXPECT_TRUE(GraphicsConfigEquals(before, config));
    SQvGraphicsConfig stored;
    ApplyPlatformDisplayDefaults(&stored);
    EXPECT_TRUE(GetSettings()->ReadDisplayRecord(&stored, false));
    EXPECT_EQ(stored.UpscaleMethod, 1u);
    EXPECT_EQ(stored.ShadowQuality, before.ShadowQuality);
    EXPECT_EQ(fShow, 1);
}

TEST_F(LauncherFlowTest, ResourceLoaderAsksTheEngineFirst)
{
    EXPECT_TRUE(GetResourceLoader()->HasGameResource("Game_Icon"));
    EXPECT_TRUE(GetResourceLoader()->HasGameResource("Launcher_Bitmap_Background"));
    EXPECT_FALSE(GetResourceLoader()->HasGameResource("Native_Cursor"));
}

TEST_F(LauncherFlowTest, ConfirmedOptionsAreStored)
{
    SQvGraphicsConfig config;
    ApplyPlatformDisplayDefaults(&config);
    config.ShadowQuality = 2;
    dlg::ScriptEvents({dlg::SEvent{dlg::SEvent::Select, 3007, {}, 4}});
    // Options, confirmed by the headless user; then the close box quits.
    wnd::ScriptInput({Key(wnd::kVkDown), Key(wnd::kVkReturn), Key(wnd::kVkEscape)});
    uint8_t fShow = 1;
    EXPECT_EQ(GetLauncher()->RunLauncher(&config, &fShow), kLauncherStateQuit);
    EXPECT_EQ(config.ShadowQuality, 4u);
    SQvGraphicsConfig stored;
    EXPECT_TRUE(GetSettings()->ReadDisplayRecord(&stored, false));
    EXPECT_EQ(stored.ShadowQuality, 4u);
}

} // namespace
