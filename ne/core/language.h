#pragma once

class CStr;

// Engine language indexes: 0 "japanese" to 30 "croatian"; -1 is none.
constexpr int kcLanguage = 31;

// The index whose name equals the text, ASCII case ignored; -1 for none.
int LanguageFromName(const char *pszName);
// "lang_%s_text" with the language's name, "nil" for -1 or an unknown index.
// Returns the out text.
CStr *FormatTextLangName(CStr *pstrOut, int language);
// "lang_%s_audio" with the language's name, "nil" for -1 or an unknown
// index. Returns the out text.
CStr *FormatAudioLangName(CStr *pstrOut, int language);
