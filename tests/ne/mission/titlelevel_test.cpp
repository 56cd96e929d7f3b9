#include "ne/core/identity.h"
#include "ne/core/str.h"
#include "ne/mission/titlelevel.h"

#include <gtest/gtest.h>

namespace {

TEST(TitleLevel, PicksThePackageOfTheCurrentTextLanguage)
{
    struct SCase
    {
        int language;
        const char *pszPackage;
    };
    const SCase acase[] = {
        {0, "game_e3.sprig"}, {8, "beta.sprig"}, {1, "game.sprig"}, {30, "game.sprig"}, {-1, "game.sprig"},
    };
    const int languageSaved = g_gametextlanguage.m_languageText;
    for (const SCase &c : acase) {
        g_gametextlanguage.m_languageText = c.language;
        CStr str("stale");
        PickStringForCurrentLanguage(&str);
        EXPECT_STREQ(str.Psz(), c.pszPackage) << "language " << c.language;
    }
    g_gametextlanguage.m_languageText = languageSaved;
}

} // namespace
