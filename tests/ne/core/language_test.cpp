#include "ne/core/language.h"
#include "ne/core/str.h"

#include <gtest/gtest.h>

TEST(Language, NamesMapToIndexesWithoutCase)
{
    struct SCase
    {
        const char *pszName;
        int language;
    };
    const SCase aCase[] = {
        {"japanese", 0},  {"English", 1},  {"CHINESE_S", 11}, {"arabic", 21},
        {"croatian", 30}, {"klingon", -1}, {"", -1},          {"english ", -1},
    };
    for (const SCase &c : aCase)
        EXPECT_EQ(LanguageFromName(c.pszName), c.language) << c.pszName;
    EXPECT_EQ(LanguageFromName(nullptr), -1);
}

TEST(Language, AudioArchiveNames)
{
    CStr str;
    EXPECT_STREQ(FormatAudioLangName(&str, 21)->Psz(), "lang_arabic_audio");
    EXPECT_STREQ(FormatAudioLangName(&str, 17)->Psz(), "lang_brazilian_audio");
    EXPECT_STREQ(FormatAudioLangName(&str, -1)->Psz(), "lang_nil_audio");
    EXPECT_STREQ(FormatAudioLangName(&str, 31)->Psz(), "lang_nil_audio");
}

TEST(Language, TextPackNames)
{
    CStr str;
    EXPECT_STREQ(FormatTextLangName(&str, 1)->Psz(), "lang_english_text");
    EXPECT_STREQ(FormatTextLangName(&str, 11)->Psz(), "lang_chinese_s_text");
    EXPECT_STREQ(FormatTextLangName(&str, -1)->Psz(), "lang_nil_text");
    EXPECT_STREQ(FormatTextLangName(&str, 31)->Psz(), "lang_nil_text");
}
