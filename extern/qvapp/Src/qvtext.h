#pragma once

#include <string>

// Text helpers of the platform layer. Narrow texts are UTF-8, wide texts UTF-16.
// Pure functions, safe on any thread.
namespace qv {

constexpr int kcpUtf8 = 65001;
constexpr int kcpDefault = -1; // means UTF-8

// UTF-16 to narrow text. cch -1 converts up to and including the terminator, which then ends
// up inside the string. Every code page converts as UTF-8, the one multibyte encoding here.
// Empty when the input does not convert.
std::string WideToMultiByte(const char16_t *pwch, int cch, int codePage);

// UTF-8 to UTF-16, with the same length rule.
std::u16string MultiByteToWide(const char *pch, int cch);

// Splits at the last "\" or "/": the directory before it, the file after it. Without a
// separator the directory is empty and the file is the whole path. Either output may be null.
void SplitPath(const std::string &path, std::string *pDir, std::string *pFile);

// Every occurrence of find, left to right and not overlapping, replaced; an empty find changes
// nothing. The NoCase form compares code units after ASCII upper-casing.
std::string ReplaceAll(const std::string &text, const std::string &find, const std::string &repl);
std::u16string WStringReplaceAll(const std::u16string &text, const std::u16string &find,
                                 const std::u16string &repl);
std::u16string WReplaceAllNoCase(const std::u16string &text, const std::u16string &find,
                                 const std::u16string &repl);

} // namespace qv
