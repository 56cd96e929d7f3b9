#include "ne/core/language.h"

#include "ne/core/hashname.h"
#include "ne/core/str.h"

namespace {

struct SLanguageRow
{
    const char *pszName;      // capitalised: the reflected value name
    const char *pszLower;     // archive names and settings
    const char *pszCode;      // the store's locale code
    const char *pszSteam;     // the Steam game language
    const char *pszShortCode; // two letters
    const char *pszLocale;
};

constexpr SLanguageRow s_alanguage[kcLanguage] = {
    {"Japanese", "japanese", "ja", "japanese", "JA", "ja-JP"},
    {"English", "english", "en-US", "english", "EN", "en-US"},
    {"French", "french", "fr", "french", "FR", "fr-FR"},
    {"Spanish", "spanish", "es-ES", "spanish", "ES", "es-ES"},
    {"German", "german", "de", "german", "DE", "de-DE"},
    {"Italian", "italian", "it", "italian", "IT", "it-IT"},
    {"Dutch", "dutch", "nl", "dutch", "NL", "nl-NL"},
    {"Portuguese", "portuguese", "pt-PT", "portuguese", "PT", "pt-PT"},
    {"Russian", "russian", "ru", "russian", "RU", "ru-RU"},
    {"Korean", "korean", "ko", "koreana", "KO", "ko-KR"},
    {"Chinese", "chinese", "zh-Hant", "tchinese", "ZH", "zh-Hant"},
    {"ChineseSimplified", "chinese_s", "zh-Hans", "schinese", "ZS", "zh-Hans"},
    {"Finnish", "finnish", "fi", "finnish", "FI", "fi-FI"},
    {"Swedish", "swedish", "sv", "swedish", "SE", "sv-SE"},
    {"Danish", "danish", "da", "danish", "DA", "da-DK"},
    {"Norwegian", "norwegian", "no", "norwegian", "NO", "no-NO"},
    {"Polish", "polish", "pl", "polish", "PL", "pl-PL"},
    {"Brazilian", "brazilian", "pt-BR", "brazilian", "BR", "pt-BR"},
    {"British", "british", "en-GB", "british", "GB", "en-GB"},
    {"Turkish", "turkish", "tr", "turkish", "TR", "tr-TR"},
    {"Latino", "latino", "es-LA", "latam", "LA", "es-419"},
    {"Arabic", "arabic", "ar", "arabic", "AR", "ar-AE"},
    {"Quebecois", "quebecois", "fr-CA", "quebecois", "QU", "fr-CA"},
    {"Czech", "czech", "cs", "czech", "CS", "cs-CZ"},
    {"Hungarian", "hungarian", "hu", "hungarian", "HU", "hu-HU"},
    {"Greek", "greek", "el", "greek", "EL", "el-GR"},
    {"Romanian", "romanian", "ro", "romanian", "RO", "ro-RO"},
    {"Thai", "thai", "th", "thai", "TH", "th-TH"},
    {"Vietnamese", "vietnamese", "vi", "vietnamese", "VI", "vi-VN"},
    {"Indonesian", "indonesian", "id", "indonesian", "ID", "id-ID"},
    {"Croatian", "croatian", "hr", "croatian", "HR", "hr-HR"},
};

constexpr SLanguageRow s_languageNil = {"Nil", "nil", "nil", "nil", "nil", "nil"};

const SLanguageRow &RowOf(int language)
{
    return language >= 0 && language < kcLanguage ? s_alanguage[language] : s_languageNil;
}

int LanguageIndexFrom(const char *psz, const char *SLanguageRow::*pmColumn)
{
    if (!psz)
        return -1;
    for (int language = 0; language < kcLanguage; ++language) {
        if (CompareSzNoCase(psz, s_alanguage[language].*pmColumn) == 0)
            return language;
    }
    return -1;
}

} // namespace

int LanguageIndexFromCode(const char *pszCode)
{
    return LanguageIndexFrom(pszCode, &SLanguageRow::pszCode);
}

int LanguageIndexFromName(const char *pszName)
{
    return LanguageIndexFrom(pszName, &SLanguageRow::pszLower);
}

int LanguageIndexFromSteamName(const char *pszSteamName)
{
    return LanguageIndexFrom(pszSteamName, &SLanguageRow::pszSteam);
}

const char *PszFromLanguage(int language)
{
    return RowOf(language).pszName;
}

const char *PszLowerFromLanguage(int language)
{
    return RowOf(language).pszLower;
}

const char *LanguageCode(int language)
{
    return RowOf(language).pszCode;
}

const char *LanguageShortCode(int language)
{
    return RowOf(language).pszShortCode;
}

const char *LanguageLocale(int language)
{
    return RowOf(language).pszLocale;
}

CStr *FormatTextLangName(CStr *pstrOut, int language)
{
    CStr::Format(pstrOut, "lang_%s_text", PszLowerFromLanguage(language));
    return pstrOut;
}

CStr *FormatAudioLangName(CStr *pstrOut, int language)
{
    CStr::Format(pstrOut, "lang_%s_audio", PszLowerFromLanguage(language));
    return pstrOut;
}

int64_t HashTextLangName(int language)
{
    CStr str;
    return HashName(FormatTextLangName(&str, language)->Psz());
}

int64_t HashAudioLangName(int language)
{
    CStr str;
    return HashName(FormatAudioLangName(&str, language)->Psz());
}
