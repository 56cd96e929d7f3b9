#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvoptionsmenu.h"
#include "extern/qvapp/Src/qvpcoptions.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/natives/optionsmenunatives.h"
#include "ne/ui/menuopen.h"
#include "tests/extern/qvapp/fakeapp.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

// The platform's services with an application whose applied configuration goes into force.
class OptionsMenuTest : public ::testing::Test
{
protected:
    OptionsMenuTest()
    {
        CreateServices();
        ApplyPlatformDisplayDefaults(&m_app.config);
        m_app.config.WindowWidth = 1280;
        m_pvAppOld = SwapServiceForTest(kSlotApp, &m_app);
        EXPECT_TRUE(OptionsMenuOpenNative());
    }
    ~OptionsMenuTest() override
    {
        OptionsMenuCloseNative();
        SwapServiceForTest(kSlotApp, m_pvAppOld);
        DestroyServices();
    }

    // Takes what the menu applied into force; the number of applies since the last call.
    size_t TakeApplied()
    {
        const auto calls = m_app.Calls();
        m_app.ClearCalls();
        if (!calls.empty())
            m_app.config = calls.back().config;
        return calls.size();
    }
    SQvGraphicsConfig &Record(int i) { return GetSettings()->PDisplayRecordBlock()[i]; }

    qmtest::ScopedHome m_home{"optionsmenu"};
    qmtest::FakeApp m_app;
    void *m_pvAppOld = nullptr;
};

TEST_F(OptionsMenuTest, ImmediateOptionsApplyAtOnceAndKeepTheRunningWindow)
{
    const uint32_t shadow = m_app.config.ShadowQuality;
    m_app.config.WindowWidth = 1600; // the window changed while the menu was open
    OptionItemStepNative(3007, 1);
    ASSERT_EQ(TakeApplied(), 1u);
    EXPECT_EQ(m_app.config.ShadowQuality, shadow + 1);
    EXPECT_EQ(m_app.config.WindowWidth, 1600u);
    EXPECT_EQ(Record(kMenuEdited).ShadowQuality, shadow + 1);
    EXPECT_FALSE(OptionsMenuHasPendingNative());
    OptionItemStepNative(3007, 0); // nothing
    OptionItemStepNative(4242, 1); // no such option
    EXPECT_EQ(TakeApplied(), 0u);
}

TEST_F(OptionsMenuTest, DeferredOptionsWaitForApplyAndRevertGoesBack)
{
    const uint32_t aspect = m_app.config.ForcedAspectRatio;
    OptionItemSetNative(2040, 3.0f);
    EXPECT_EQ(TakeApplied(), 0u);
    EXPECT_TRUE(OptionsMenuHasPendingNative());
    OptionsMenuApplyNative();
    ASSERT_EQ(TakeApplied(), 1u);
    EXPECT_EQ(m_app.config.ForcedAspectRatio, 3u);
    EXPECT_FALSE(OptionsMenuHasPendingNative());
    OptionsMenuRevertNative();
    ASSERT_EQ(TakeApplied(), 1u);
    EXPECT_EQ(m_app.config.ForcedAspectRatio, aspect);
    EXPECT_TRUE(GraphicsConfigEquals(Record(kMenuEdited), Record(kMenuRevertPoint)));
    EXPECT_TRUE(GraphicsConfigEquals(Record(kMenuLive), Record(kMenuRevertPoint)));
}

TEST_F(OptionsMenuTest, ListsWrapAtBothEndsAndSlidersStep)
{
    Record(kMenuEdited).TerrainDetail = 2; // the last of three
    Record(kMenuLive).TerrainDetail = 2;
    OptionItemStepNative(3013, 1);
    EXPECT_EQ(Record(kMenuEdited).TerrainDetail, 0u);
    OptionItemStepNative(3013, -1);
    EXPECT_EQ(Record(kMenuEdited).TerrainDetail, 2u);
    OptionItemSetNative(5001, 0.5f);
    EXPECT_FLOAT_EQ(Record(kMenuEdited).MotionBlurScale, 0.501f);
    OptionItemStepNative(5001, -1);
    EXPECT_NEAR(Record(kMenuEdited).MotionBlurScale, 0.401f, 1e-5f);
}

TEST_F(OptionsMenuTest, ResetCopiesTheDefaultsWhileTheMenuIsOpen)
{
    ASSERT_NE(PDefaultSnapshot(), nullptr);
    OptionItemSetNative(3031, 0.0f);
    EXPECT_FALSE(Record(kMenuEdited).Bloom);
    OptionItemResetNative(3031);
    EXPECT_EQ(Record(kMenuEdited).Bloom, PDefaultSnapshot()->Bloom);
    TakeApplied();
    EXPECT_EQ(m_app.config.Bloom, PDefaultSnapshot()->Bloom);
    EXPECT_TRUE(FMenuOpen());
    OptionsMenuCloseNative();
    EXPECT_FALSE(FMenuOpen());
    EXPECT_EQ(PDefaultSnapshot(), nullptr);
    Record(kMenuEdited).Bloom = false;
    OptionItemResetNative(3031); // no snapshot: nothing
    EXPECT_FALSE(Record(kMenuEdited).Bloom);
}

} // namespace
