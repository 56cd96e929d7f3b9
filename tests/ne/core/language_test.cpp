#include "ne/core/hashname.h"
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
        EXPECT_EQ(LanguageIndexFromName(c.pszName), c.language) << c.pszName;
    EXPECT_EQ(LanguageIndexFromName(nullptr), -1);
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

TEST(Language, CodesSteamNamesAndColumns)
{
    EXPECT_EQ(LanguageIndexFromSteamName("tchinese"), 10);
    EXPECT_EQ(LanguageIndexFromSteamName("koreana"), 9);
    EXPECT_EQ(LanguageIndexFromSteamName("latam"), 20);
    EXPECT_EQ(LanguageIndexFromSteamName("chinese"), -1);
    EXPECT_EQ(LanguageIndexFromCode("EN-us"), 1);
    EXPECT_EQ(LanguageIndexFromCode("zh-hans"), 11);
    EXPECT_EQ(LanguageIndexFromCode("en"), -1);
    EXPECT_EQ(LanguageIndexFromCode(nullptr), -1);
    EXPECT_STREQ(PszFromLanguage(-1), "Nil");
    EXPECT_STREQ(PszFromLanguage(30), "Croatian");
    EXPECT_STREQ(PszFromLanguage(31), "Nil");
    EXPECT_STREQ(PszLowerFromLanguage(-1), "nil");
    EXPECT_STREQ(LanguageLocale(20), "es-419");
    EXPECT_STREQ(LanguageShortCode(13), "SE");
    EXPECT_STREQ(LanguageCode(10), "zh-Hant");
    EXPECT_EQ(HashTextLangName(2), HashName("lang_french_text"));
    EXPECT_EQ(HashAudioLangName(-1), HashName("lang_nil_audio"));
}
