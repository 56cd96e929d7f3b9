#include "ne/ui/ui.h"
#include "ne/ui/uikinds.h"
#include "ne/world/gamemode.h"
#include "ne/world/skipcutscene.h"

#include <gtest/gtest.h>

namespace {

class CCandidate final : public ISkippableCutscene
{
public:
    bool FCanSkip() override { return fWilling; }
    bool Skip() override
    {
        ++cSkip;
        return true;
    }
    bool fWilling = true;
    int cSkip = 0;
};

struct SSkipFixture : ::testing::Test
{
    SSkipFixture() { m_gamemodeSaved = g_gamemodeCurrent; }
    ~SSkipFixture() override
    {
        UnregisterSkippableCutscene();
        g_gamemodeCurrent = m_gamemodeSaved;
    }
    uint8_t m_gamemodeSaved;
};

TEST_F(SSkipFixture, SkippingNeedsNewGamePlusNoPauseMenuAndAWillingCandidate)
{
    CCandidate candidate;
    g_gamemodeCurrent = kGamemodeNewGamePlus;
    EXPECT_FALSE(FCanSkipCutscene()) << "no candidate";
    RegisterSkippableCutscene(&candidate);
    EXPECT_TRUE(FCanSkipCutscene());

    g_gamemodeCurrent = kGamemodeStory;
    EXPECT_FALSE(FCanSkipCutscene()) << "outside New Game Plus";
    EXPECT_FALSE(FRequestSkipCutscene());
    g_gamemodeCurrent = kGamemodeNewGamePlus;

    candidate.fWilling = false;
    EXPECT_FALSE(FCanSkipCutscene()) << "the candidate says no";
    candidate.fWilling = true;

    CUi pause;
    AddShownPauseMenu(&pause);
    EXPECT_FALSE(FCanSkipCutscene()) << "a pause menu is shown";
    EXPECT_FALSE(FRequestSkipCutscene());
    EXPECT_EQ(candidate.cSkip, 0) << "the request does not reach the candidate";
    RemoveShownPauseMenu(&pause);

    EXPECT_TRUE(FRequestSkipCutscene());
    EXPECT_EQ(candidate.cSkip, 1);
}

TEST_F(SSkipFixture, SecondCandidateReplacesTheFirstWithOrWithoutASkipScreen)
{
    CCandidate first, second;
    RegisterSkippableCutscene(&first);
    RegisterSkippableCutscene(&second);
    EXPECT_EQ(PSkippableCutscene(), &second);
    UnregisterSkippableCutscene();
    EXPECT_EQ(PSkippableCutscene(), nullptr);

    CUi screen;
    SetUiOfKind(GUIK_SkipCutscene, &screen);
    RegisterSkippableCutscene(&first);
    EXPECT_EQ(PSkippableCutscene(), &first);
    UnregisterSkippableCutscene();
    EXPECT_EQ(PSkippableCutscene(), nullptr);
    SetUiOfKind(GUIK_SkipCutscene, nullptr);
}

} // namespace
