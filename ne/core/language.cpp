#include "ne/core/language.h"

#include "ne/core/str.h"

namespace {

// Lower case, by index; archive names and settings use them.
constexpr const char *kapszLanguageName[kcLanguage] = {
    "japanese",  "english",   "french",   "spanish",   "german",     "italian",    "dutch",     "portuguese",
    "russian",   "korean",    "chinese",  "chinese_s", "finnish",    "swedish",    "danish",    "norwegian",
    "polish",    "brazilian", "british",  "turkish",   "latino",     "arabic",     "quebecois", "czech",
    "hungarian", "greek",     "romanian", "thai",      "vietnamese", "indonesian", "croatian",
};

constexpr char kszNoLanguage[] = "nil";

const char *PszLanguageName(int language)
{
    return language >= 0 && language < kcLanguage ? kapszLanguageName[language] : kszNoLanguage;
}

} // namespace

int LanguageFromName(const char *pszName)
{
    if (!pszName)
        return -1;
    for (int language = 0; language < kcLanguage; ++language) {
        if (CompareSzNoCase(pszName, kapszLanguageName[language]) == 0)
            return language;
    }
    return -1;
}

CStr *FormatTextLangName(CStr *pstrOut, int language)
{
    CStr::Format(pstrOut, "lang_%s_text", PszLanguageName(language));
    return pstrOut;
}

CStr *FormatAudioLangName(CStr *pstrOut, int language)
{
    CStr::Format(pstrOut, "lang_%s_audio", PszLanguageName(language));
    return pstrOut;
}
