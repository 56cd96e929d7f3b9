#include "extern/qvapp/Src/qvtext.h"

#include "ne/core/utf.h"

namespace qv {
namespace {

char16_t WchUpper(char16_t wch)
{
    return (wch >= u'a' && wch <= u'z') ? static_cast<char16_t>(wch - (u'a' - u'A')) : wch;
}

template <class S, class Eq> S ReplaceAllWith(const S &text, const S &find, const S &repl, Eq fEqual)
{
    if (find.empty())
        return text;
    S out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool fMatch = i + find.size() <= text.size();
        for (size_t j = 0; fMatch && j < find.size(); ++j)
            fMatch = fEqual(text[i + j], find[j]);
        if (fMatch) {
            out += repl;
            i += find.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace

std::string WideToMultiByte(const char16_t *pwch, int cch, int)
{
    if (!pwch)
        return {};
    const bool fWithTerminator = cch < 0;
    const uint64_t cwch = fWithTerminator ? std::char_traits<char16_t>::length(pwch) : uint64_t(cch);
    if (cwch == 0)
        return fWithTerminator ? std::string(1, '\0') : std::string();
    const uint64_t cb = Utf8FromUtf16(cwch, pwch, 0, nullptr);
    if (cb == 0)
        return {};
    std::string out(cb + 1, '\0');
    Utf8FromUtf16(cwch, pwch, cb + 1, out.data());
    if (!fWithTerminator)
        out.resize(cb);
    return out;
}

std::u16string MultiByteToWide(const char *pch, int cch)
{
    if (!pch)
        return {};
    const bool fWithTerminator = cch < 0;
    const uint64_t cb = fWithTerminator ? std::char_traits<char>::length(pch) : uint64_t(cch);
    if (cb == 0)
        return fWithTerminator ? std::u16string(1, u'\0') : std::u16string();
    const uint64_t cwch = Utf16FromUtf8(cb, pch, 0, nullptr);
    if (cwch == 0)
        return {};
    std::u16string out(cwch + 1, u'\0');
    Utf16FromUtf8(cb, pch, cwch + 1, out.data());
    if (!fWithTerminator)
        out.resize(cwch);
    return out;
}

void SplitPath(const std::string &path, std::string *pDir, std::string *pFile)
{
    const size_t iSep = path.find_last_of("\\/");
    if (iSep == std::string::npos) {
        if (pDir)
            pDir->clear();
        if (pFile && pFile != &path)
            *pFile = path;
        return;
    }
    // Take both parts before writing either: an output may alias the input.
    std::string dir = path.substr(0, iSep);
    std::string file = path.substr(iSep + 1);
    if (pDir)
        *pDir = std::move(dir);
    if (pFile)
        *pFile = std::move(file);
}

std::string ReplaceAll(const std::string &text, const std::string &find, const std::string &repl)
{
    return ReplaceAllWith(text, find, repl, [](char a, char b) { return a == b; });
}

std::u16string WStringReplaceAll(const std::u16string &text, const std::u16string &find,
                                 const std::u16string &repl)
{
    return ReplaceAllWith(text, find, repl, [](char16_t a, char16_t b) { return a == b; });
}

std::u16string WReplaceAllNoCase(const std::u16string &text, const std::u16string &find,
                                 const std::u16string &repl)
{
    return ReplaceAllWith(text, find, repl,
                          [](char16_t a, char16_t b) { return WchUpper(a) == WchUpper(b); });
}

} // namespace qv
