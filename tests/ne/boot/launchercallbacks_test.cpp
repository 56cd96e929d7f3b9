#include "extern/qvapp/Src/qvlauncher.h"
#include "extern/qvapp/Src/qvlocalization.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/boot/launchercallbacks.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

class CFakeLauncher final : public qv::IQvLauncher
{
public:
    void SetGameInterface(qv::IQvLauncherGame *) override {}
    wnd::SWnd *PWindowHandle() override { return nullptr; }
    int32_t RunLauncher(qv::SQvGraphicsConfig *, uint8_t *) override { return qv::kLauncherStateQuit; }
    void SetFontFace(int32_t, const char16_t *) override {}
    void SetFontStyle(int32_t, int32_t, int32_t, int32_t) override {}
    void AddSpacer(int32_t) override {}
    bool OpenDocument(const char16_t *) override { return false; }
    void GetTextOrigin(int32_t *, int32_t *) override {}
    void SetTextOrigin(int32_t, int32_t) override {}
    void AddButton(int32_t id, const char16_t *pwszText) override { m_abutton.emplace_back(id, pwszText); }
    bool ShowOptions() override
    {
        ++m_cShowOptions;
        return true;
    }
    void SetState(int32_t state) override { m_astate.push_back(state); }

    std::vector<std::pair<int32_t, std::u16string>> m_abutton;
    std::vector<int32_t> m_astate;
    int m_cShowOptions = 0;
};

class CFakeTexts final : public qv::IQvTextProvider
{
public:
    bool FLookUpText(std::string *pOut, int flag, const char *pszKey) override
    {
        m_aflag.push_back(flag);
        *pOut = std::string("T:") + pszKey;
        return true;
    }
    std::vector<int> m_aflag;
};

TEST(LauncherCallbacks, ButtonsCarryTheGameTextsOfTheirKeys)
{
    ASSERT_TRUE(qv::CreateServices());
    CFakeTexts texts;
    qv::GetLocalization()->SetTextProvider(&texts);
    CFakeLauncher launcher;
    PLauncherCallbacks()->SetLauncherTexts(&launcher);
    qv::DestroyServices();

    const std::vector<std::pair<int32_t, std::u16string>> aExpected = {
        {0, u"T:launcher_play"},
        {1, u"T:launcher_options"},
        {2, u"T:launcher_quit"},
    };
    EXPECT_EQ(launcher.m_abutton, aExpected);
    EXPECT_EQ(texts.m_aflag, (std::vector<int>{1, 1, 1}));
    PLauncherCallbacks()->SetLauncherTexts(nullptr);
}

TEST(LauncherCallbacks, ChoicesPlayOpenOptionsOrQuit)
{
    CFakeLauncher launcher;
    for (int32_t id : {0, 1, 2, 3, -1})
        PLauncherCallbacks()->OnLauncherChoice(id, &launcher);
    EXPECT_EQ(launcher.m_astate, (std::vector<int32_t>{qv::kLauncherStateContinue, qv::kLauncherStateQuit}));
    EXPECT_EQ(launcher.m_cShowOptions, 1);
    EXPECT_TRUE(launcher.m_abutton.empty());
    PLauncherCallbacks()->OnLauncherChoice(0, nullptr);
}

} // namespace
