#include "ne/profile/language.h"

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

CStr *FormatAudioLangName(CStr *pstrOut, int language)
{
    const bool fKnown = language >= 0 && language < kcLanguage;
    CStr::Format(pstrOut, "lang_%s_audio", fKnown ? kapszLanguageName[language] : kszNoLanguage);
    return pstrOut;
}
