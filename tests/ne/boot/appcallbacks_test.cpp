#include "extern/qvapp/Src/qvgraphicscaps.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvswapchain.h"
#include "extern/standin/d3d12/d3d12.h"
#include "ne/boot/appcallbacks.h"
#include "ne/core/hashname.h"
#include "ne/input/inputeventqueue.h"
#include "ne/ui/tbdbdata.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

TEST(TextCallbacks, LooksUpTheGameTextOfTheKeyWithItsPrefixAndAnyCase)
{
    STextEntry atext[] = {
        {uint64_t(HashName("u_launcher_play")), "Play"},
        {uint64_t(HashName("u_launcher_quit")), "Quit"},
    };
    // The block's table is sorted by id as signed values.
    std::sort(std::begin(atext), std::end(atext),
              [](const STextEntry &a, const STextEntry &b) { return int64_t(a.m_id) < int64_t(b.m_id); });
    STbdbData tbdb;
    tbdb.m_atext = atext;
    tbdb.m_ctext = 2;
    STbdbData::OnLoad(&tbdb);

    std::string text = "stale";
    EXPECT_TRUE(PTextCallbacks()->FLookUpText(&text, 1, "Launcher_Play"));
    EXPECT_EQ(text, "Play");
    EXPECT_FALSE(PTextCallbacks()->FLookUpText(&text, 0, "launcher_options"));
    EXPECT_EQ(text, "");
    // Flags above 1 are not answered at all.
    text = "stale";
    EXPECT_FALSE(PTextCallbacks()->FLookUpText(&text, 2, "launcher_quit"));
    EXPECT_EQ(text, "stale");

    STbdbData::OnUnload(&tbdb);
}

TEST(AppCallbacks, AppliedDisplaySettingsResizeThePointerScreen)
{
    qv::SQvGraphicsConfig config;
    qv::InitGraphicsConfig(&config);
    config.Fullscreen = 0;
    config.WindowWidth = 800;
    config.WindowHeight = 600;
    PAppCallbacks()->OnGraphicsConfigApplied(config);
    g_inputq.SetPointer(5000.0f, 5000.0f, 0.0f, g_inputq.ButtonFlags(), true);
    EXPECT_FLOAT_EQ(g_inputq.PointerX(), 800.0f);
    EXPECT_FLOAT_EQ(g_inputq.PointerY(), 600.0f);

    config.WindowWidth = 1024;
    config.WindowHeight = 768;
    PAppCallbacks()->OnDisplaySettingsApplied(config);
    g_inputq.SetPointer(5000.0f, 5000.0f, 0.0f, g_inputq.ButtonFlags(), true);
    EXPECT_FLOAT_EQ(g_inputq.PointerX(), 1024.0f);
    EXPECT_FLOAT_EQ(g_inputq.PointerY(), 768.0f);
}

struct SAdapterPresetCase
{
    const char *pszName;
    const char16_t *pwszAdapter;
    uint32_t vendorId;
    int level;
    uint32_t upscaler;
    uint32_t targetFps;
};

class AdapterPresets : public testing::TestWithParam<SAdapterPresetCase>
{
protected:
    ~AdapterPresets() override
    {
        qv::DestroyServices();
        d3d12::Reset();
    }
};

// The adapter of monitor 0, as the graphics services enumerate it, chooses the first-run preset.
TEST_P(AdapterPresets, FirstRunPresetFollowsTheAdapterOfMonitorZero)
{
    const SAdapterPresetCase &test = GetParam();
    qmtest::ScopedHome home("presets");
    d3d12::SAdapterDesc desc = d3d12::DefaultAdapterDesc();
    desc.description = test.pwszAdapter;
    desc.vendorId = test.vendorId;
    d3d12::ConfigureAdapters({desc});
    ASSERT_TRUE(qv::CreateServices());
    ASSERT_TRUE(qv::GetSwapChain()->Init(false));
    qv::GetMonitor()->EnumerateDisplayModes();

    qv::SQvGpuDefaults defaults;
    PAppCallbacks()->GetGpuDefaults(&defaults);
    EXPECT_EQ(defaults.level, test.level);
    EXPECT_EQ(defaults.upscaler, test.upscaler);
    EXPECT_EQ(defaults.targetFps, test.targetFps);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, AdapterPresets,
    testing::Values(SAdapterPresetCase{"Rtx4090", u"NVIDIA GeForce RTX 4090", 0x10DE, 4, 1, 60},
                    SAdapterPresetCase{"UhdGraphics770", u"Intel(R) UHD Graphics 770", 0x8086, 0, 3, 30}),
    [](const testing::TestParamInfo<SAdapterPresetCase> &info) { return std::string(info.param.pszName); });
