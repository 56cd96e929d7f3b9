#include "ne/core/identity.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/splicewaitable.h"
#include "ne/world/audiolangswitch.h"

#include <gtest/gtest.h>

// Switching the spoken language while playing.

namespace {

int g_cCompleted = 0;

class CCountedWaitable final : public CSpliceWaitable
{
public:
    int32_t OnCompleted() override
    {
        ++g_cCompleted;
        return 0;
    }
};

TEST(AudioLanguageSwitch, UnchangedLanguageIsRefusedAndTheWaitableStaysTheCallers)
{
    CAudioLanguageSwitch sw;
    g_gamestate.SetLanguages(g_gametextlanguage.m_languageText, 1);
    CCountedWaitable waitable;
    EXPECT_FALSE(sw.Start(&waitable, 1));
    EXPECT_EQ(sw.m_state, CAudioLanguageSwitch::kstateIdle);
    EXPECT_EQ(sw.m_pwaitable, nullptr);
}

TEST(AudioLanguageSwitch, WithoutTheOldPackItLoadsAtOnceAndCompletesOnlyOnTheNewPacksResult)
{
    CAudioLanguageSwitch sw;
    g_gamestate.SetLanguages(g_gametextlanguage.m_languageText, 1);
    g_cCompleted = 0;
    ASSERT_TRUE(sw.Start(new CCountedWaitable, 3));
    // No pack of the old language is loaded: straight to loading the new one.
    EXPECT_EQ(sw.m_state, CAudioLanguageSwitch::kstateLoading);
    ASSERT_NE(sw.m_pticket, nullptr);
    // A second switch is refused while this one runs.
    CCountedWaitable waitableSecond;
    EXPECT_FALSE(sw.Start(&waitableSecond, 4));
    sw.Update();
    EXPECT_EQ(g_cCompleted, 0);
    // The pack is not installed: its ticket fails, which still counts as finished.
    for (int i = 0; i < 10 && sw.m_pticket && sw.m_pticket->m_result == -1; ++i)
        g_packset.Tick();
    sw.Update();
    EXPECT_EQ(g_cCompleted, 1);
    EXPECT_EQ(sw.m_state, CAudioLanguageSwitch::kstateIdle);
    EXPECT_EQ(sw.m_pwaitable, nullptr);
    g_gamestate.SetLanguages(g_gametextlanguage.m_languageText, 1);
}

} // namespace
