#include "ne/core/identity.h"
#include "ne/core/language.h"
#include "ne/profile/playerprofile.h"

#include <gtest/gtest.h>

TEST(PlayerProfile, SetLanguagesStoresBothAndReportsAChange)
{
    CGameState gs;
    EXPECT_EQ(gs.m_dataLive.m_iTextLanguage, -1);
    EXPECT_EQ(gs.m_dataLive.m_iAudioLanguage, -1);

    struct SCase
    {
        int textLanguage;
        int audioLanguage;
        bool fChanged;
        int textStored;
        int audioStored;
    };
    const SCase aCase[] = {
        {-1, -1, false, -1, -1}, // unchanged from the initial state
        {2, -1, true, 2, -1},    {2, -1, false, 2, -1},  {2, 1, true, 2, 1},
        {30, 0, true, 30, 0},    {31, 0, true, -1, 0}, // outside the table: not set
        {-5, 0, false, -1, 0},   {-1, 99, true, -1, -1},
    };
    for (const SCase &c : aCase) {
        EXPECT_EQ(gs.SetLanguages(c.textLanguage, c.audioLanguage), c.fChanged)
            << c.textLanguage << " " << c.audioLanguage;
        EXPECT_EQ(gs.m_dataLive.m_iTextLanguage, c.textStored);
        EXPECT_EQ(gs.m_dataLive.m_iAudioLanguage, c.audioStored);
    }
}

TEST(PlayerProfile, LanguageChangeIsCountedOnlyWhileLive)
{
    CGameState gs;
    EXPECT_TRUE(gs.SetLanguages(1, 1));
    EXPECT_EQ(gs.m_nChange, 0);
    EXPECT_EQ(gs.m_grfChanged, 0);

    gs.Reset(1);
    gs.m_grfChanged = 0;
    int nChange = gs.m_nChange;
    int nGeneration = gs.m_nChangeGeneration;
    EXPECT_TRUE(gs.SetLanguages(3, 3));
    EXPECT_EQ(gs.m_nChange, nChange + 1);
    EXPECT_EQ(gs.m_nChangeGeneration, nGeneration + 1);
    EXPECT_EQ(gs.m_grfChanged, PROFILESECTIONK_Options);
    EXPECT_FALSE(gs.SetLanguages(3, 3));
    EXPECT_EQ(gs.m_nChange, nChange + 1);
}

TEST(PlayerProfile, ResetKeepsCommittedOptionsOnlyForANewGame)
{
    struct SCase
    {
        int mode;
        int textAfter;
        bool fLive;
    };
    const SCase aCase[] = {{0, -1, false}, {1, 4, true}, {2, 4, true}, {3, -1, true}};
    for (const SCase &c : aCase) {
        CGameState gs;
        gs.SetLanguages(9, 9); // live only: never committed
        gs.m_dataCommitted.m_iTextLanguage = 4;
        gs.Reset(c.mode);
        EXPECT_EQ(gs.m_dataLive.m_iTextLanguage, c.textAfter) << c.mode;
        EXPECT_EQ(gs.m_dataCommitted.m_iTextLanguage, c.textAfter) << c.mode;
        EXPECT_EQ(gs.m_fLive != 0, c.fLive) << c.mode;
        EXPECT_EQ(gs.m_grfChanged, c.fLive ? PROFILESECTIONK_All : 0) << c.mode;
        EXPECT_EQ(gs.m_nChange, c.fLive ? 1 : 0) << c.mode;
        EXPECT_EQ(gs.m_nChangeGeneration, c.fLive ? 2 : 1) << c.mode;
    }
}

TEST(PlayerProfile, UnknownResetModeChangesNothing)
{
    CGameState gs;
    gs.SetLanguages(5, 5);
    gs.Reset(4);
    gs.Reset(-1);
    EXPECT_EQ(gs.m_dataLive.m_iTextLanguage, 5);
    EXPECT_EQ(gs.m_nChangeGeneration, 0);
    EXPECT_EQ(gs.m_fLive, 0);
}

TEST(PlayerProfile, PendingGameModeStartsAsNone)
{
    CGameState gs;
    EXPECT_EQ(gs.m_gamemodePending, kGamemodeNone);
    gs.SetPendingGameMode(0);
    EXPECT_EQ(gs.m_gamemodePending, 0);
}

TEST(PlayerProfile, StoredLanguageRequestsChooseTheResolvedLanguages)
{
    CGameState &profile = g_gamestate;
    const SProfileData saved = profile.m_dataLive;
    // A supported text language other than the one resolved now.
    int language = -1;
    for (int i = 0; i < kcLanguage && language == -1; ++i)
        if (i != g_gametextlanguage.m_languageText &&
            (g_gametextlanguage.m_grfLanguageText & BitFromLanguage(i)))
            language = i;
    ASSERT_NE(language, -1);

    profile.SetLanguages(language, -1);
    g_gametextlanguage.Resolve();
    EXPECT_EQ(g_gametextlanguage.m_languageText, language);

    profile.SetLanguages(-1, -1);
    g_gametextlanguage.Resolve();
    EXPECT_NE(g_gametextlanguage.m_languageText, language);
    profile.m_dataLive = saved;
    g_gametextlanguage.Resolve();
}
