#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "ne/boot/appcallbacks.h"
#include "ne/core/hashname.h"
#include "ne/input/inputeventqueue.h"
#include "ne/ui/tbdbdata.h"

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
