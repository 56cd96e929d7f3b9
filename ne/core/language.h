#pragma once

#include <cstdint>

class CStr;

// Engine language indexes (`lang`): 0 "Japanese" to 30 "Croatian"; -1 is none. Pure functions
// over one constant table; any thread.
constexpr int kcLanguage = 31;

// The first row, in index order, whose code / lower-case name / Steam language name equals the
// text, ASCII case ignored; -1 for none (and for null).
int LanguageIndexFromCode(const char *pszCode);
int LanguageIndexFromName(const char *pszName);
int LanguageIndexFromSteamName(const char *pszSteamName);

// Table look-ups. -1 gives "Nil" / "nil"; any other index outside the table is treated as -1
// so that a damaged value never reads past the table.
const char *PszFromLanguage(int language);
const char *PszLowerFromLanguage(int language);
const char *LanguageCode(int language);
const char *LanguageShortCode(int language);
const char *LanguageLocale(int language);

// "lang_%s_text" with the language's lower-case name, "nil" for -1 or an unknown index: the
// name of the pack that carries the language's text. Returns the out text.
CStr *FormatTextLangName(CStr *pstrOut, int language);
// "lang_%s_audio" likewise: the pack of the language's voice. Returns the out text.
CStr *FormatAudioLangName(CStr *pstrOut, int language);
// HashName of those two names.
int64_t HashTextLangName(int language);
int64_t HashAudioLangName(int language);
