#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "tests/extern/qvapp/appfixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace qv;

// A started application with its game window, as the first frame finds it.
class AppDisplayTest : public qmtest::AppTest
{
protected:
    QvAppImpl &Started(bool fDecoupled)
    {
        EXPECT_TRUE(CreateServices());
        IQvApp *papp = GetApp();
        papp->SetRenderWaitDecoupled(fDecoupled);
        papp->SetStartupConfig(StartupConfig());
        papp->ReadVersionInfo(nullptr);
        const SQvStartupConfig config = StartupConfig("-nolauncher");
        EXPECT_TRUE(PreInitApp(&config, &m_engine));
        EXPECT_TRUE(papp->Init());
        EXPECT_TRUE(papp->CreateGameWindow(nullptr, kWindowModeShow));
        return *static_cast<QvAppImpl *>(papp);
    }

    static float StoredFloat(const char *pszName)
    {
        float value = -1.0f;
        GetSettings()->GetFloat(pszName, kSectionGraphics, &value);
        return value;
    }

    static bool StoredBool(const char *pszName)
    {
        bool f = false;
        GetSettings()->GetBool(pszName, kSectionGraphics, &f);
        return f;
    }

    static size_t Count(const std::string &text, const std::string &what)
    {
        size_t c = 0;
        for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1))
            ++c;
        return c;
    }
};

TEST_F(AppDisplayTest, ChangingOnlyALiveValueAppliesAtOnceAndIsStored)
{
    QvAppImpl &app = Started(true);
    SQvGraphicsConfig config = *app.PGraphicsConfig();
    config.Sharpness = 0.25f;
    app.ApplyGraphicsConfig(config, false);
    EXPECT_FALSE(app.FDisplayChangePending());
    EXPECT_FLOAT_EQ(app.PGraphicsConfig()->Sharpness, 0.25f);
    EXPECT_FLOAT_EQ(StoredFloat("Sharpness"), 0.25f);

    // The same configuration again changes nothing.
    app.ApplyGraphicsConfig(config, false);
    EXPECT_FALSE(app.FDisplayChangePending());
}

TEST_F(AppDisplayTest, ForcedApplyOfAnUnchangedConfigurationGoesThroughADisplayChange)
{
    QvAppImpl &app = Started(true);
    app.ApplyGraphicsConfig(*app.PGraphicsConfig(), true);
    EXPECT_TRUE(app.FDisplayChangePending());
    EXPECT_TRUE(app.EnforceDisplaySettings()); // no GPU backend: the render side runs in here
    EXPECT_FALSE(app.FDisplayChangePending());
    EXPECT_FALSE(app.EnforceDisplaySettings());
    const std::string log = LogText();
    EXPECT_EQ(Count(log, "[QvApp (Render Thread)] Finished enforcing display settings"), 1u);
    EXPECT_EQ(Count(log, "[QvApp] Finished enforcing display settings"), 1u);
}

TEST_F(AppDisplayTest, DisplayChangeCompletesWithARenderThreadOfItsOwn)
{
    QvAppImpl &app = Started(false);
    SQvGraphicsConfig config = *app.PGraphicsConfig();
    config.Fullscreen = !config.Fullscreen;
    app.ApplyGraphicsConfig(config, false);
    ASSERT_TRUE(app.FDisplayChangePending());
    std::atomic<bool> fStop{false};
    std::thread render([&] {
        while (!fStop.load()) {
            app.EnforceDisplaySettingsRender(false); // as a render thread does every frame
            std::this_thread::yield();
        }
    });
    EXPECT_TRUE(app.EnforceDisplaySettings());
    fStop = true;
    render.join();
    EXPECT_EQ(app.PGraphicsConfig()->Fullscreen, config.Fullscreen);
    EXPECT_EQ(StoredBool("Fullscreen"), config.Fullscreen);
    EXPECT_EQ(LogText().find("within"), std::string::npos);
}

TEST_F(AppDisplayTest, WindowInitiatedChangeIsAppliedButNotStored)
{
    QvAppImpl &app = Started(true);
    const bool fStoredBefore = StoredBool("ExclusiveFullscreen");
    app.RequestWindowDisplayChange(!app.PGraphicsConfig()->ExclusiveFullscreen, 0, false);
    EXPECT_TRUE(app.EnforceDisplaySettings());
    EXPECT_NE(app.PGraphicsConfig()->ExclusiveFullscreen, fStoredBefore);
    EXPECT_EQ(StoredBool("ExclusiveFullscreen"), fStoredBefore);
    EXPECT_FALSE(app.m_fChangeFromWindow);
}

} // namespace
