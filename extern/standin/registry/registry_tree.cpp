#include "extern/standin/registry/registry_tree.h"

#include "extern/standin/registry/registry.h"

#include <cstdio>
#include <cstring>

namespace reg {
namespace {

constexpr char kszFileHeader[] = "halvane-registry 1";

void AppendQuoted(std::string *pOut, const std::string &text)
{
    *pOut += '"';
    for (unsigned char ch : text) {
        switch (ch) {
        case '"':
            *pOut += "\\\"";
            break;
        case '\\':
            *pOut += "\\\\";
            break;
        case '\n':
            *pOut += "\\n";
            break;
        case '\r':
            *pOut += "\\r";
            break;
        case '\t':
            *pOut += "\\t";
            break;
        default:
            if (ch < 0x20 || ch == 0x7f) {
                char sz[5];
                std::snprintf(sz, sizeof(sz), "\\x%02x", ch);
                *pOut += sz;
            } else {
                *pOut += char(ch);
            }
        }
    }
    *pOut += '"';
}

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

// Reads a quoted text at *ppch and moves past it; false on a malformed one.
bool FReadQuoted(const char **ppch, const char *pchEnd, std::string *pOut)
{
    const char *pch = *ppch;
    if (pch >= pchEnd || *pch != '"')
        return false;
    pOut->clear();
    for (++pch; pch < pchEnd; ++pch) {
        // Plain characters are taken a run at a time.
        const char *pchRun = pch;
        while (pch < pchEnd && *pch != '"' && *pch != '\\')
            ++pch;
        pOut->append(pchRun, size_t(pch - pchRun));
        if (pch >= pchEnd)
            break;
        if (*pch == '"') {
            *ppch = pch + 1;
            return true;
        }
        if (++pch >= pchEnd)
            return false;
        switch (*pch) {
        case '"':
        case '\\':
            *pOut += *pch;
            break;
        case 'n':
            *pOut += '\n';
            break;
        case 'r':
            *pOut += '\r';
            break;
        case 't':
            *pOut += '\t';
            break;
        case 'x': {
            if (pchEnd - pch < 3 || HexDigit(pch[1]) < 0 || HexDigit(pch[2]) < 0)
                return false;
            *pOut += char(HexDigit(pch[1]) * 16 + HexDigit(pch[2]));
            pch += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

bool FReadWord(const char **ppch, const char *pchEnd, const char *pszWord)
{
    const size_t cch = std::strlen(pszWord);
    if (size_t(pchEnd - *ppch) < cch || std::memcmp(*ppch, pszWord, cch) != 0)
        return false;
    *ppch += cch;
    return true;
}

// Parses one line into the tree; false with a reason on anything unexpected.
bool FParseLine(const char *pch, const char *pchEnd, KeyMap *pKeys, SKey **ppKey, const char **ppszWhy)
{
    std::string name;
    if (FReadWord(&pch, pchEnd, "key ")) {
        std::string path;
        if (!FReadQuoted(&pch, pchEnd, &path) || pch != pchEnd) {
            *ppszWhy = "malformed key line";
            return false;
        }
        path = JoinPath("", path.c_str());
        auto [it, fNew] = pKeys->try_emplace(Lower(path), SKey{path, {}, {}});
        if (!fNew && !path.empty()) {
            *ppszWhy = "key listed twice";
            return false;
        }
        *ppKey = &it->second;
        return true;
    }
    SValue value;
    if (FReadWord(&pch, pchEnd, "dword ")) {
        value.type = kTypeDword;
        if (!FReadQuoted(&pch, pchEnd, &value.name) || !FReadWord(&pch, pchEnd, " ")) {
            *ppszWhy = "malformed dword line";
            return false;
        }
        uint64_t ull = 0;
        bool fDigits = pch < pchEnd;
        for (; fDigits && pch < pchEnd; ++pch) {
            fDigits = *pch >= '0' && *pch <= '9';
            ull = ull * 10 + uint64_t(*pch - '0');
            fDigits = fDigits && ull <= UINT32_MAX;
        }
        if (!fDigits) {
            *ppszWhy = "malformed dword value";
            return false;
        }
        const uint32_t dw = uint32_t(ull);
        value.data.assign(reinterpret_cast<const char *>(&dw), sizeof(dw));
    } else if (FReadWord(&pch, pchEnd, "sz ")) {
        value.type = kTypeSz;
        if (!FReadQuoted(&pch, pchEnd, &value.name) || !FReadWord(&pch, pchEnd, " ") ||
            !FReadQuoted(&pch, pchEnd, &value.data) || pch != pchEnd) {
            *ppszWhy = "malformed text line";
            return false;
        }
    } else {
        *ppszWhy = "unknown line";
        return false;
    }
    if (!*ppKey) {
        *ppszWhy = "value before any key";
        return false;
    }
    if (!FAppendNewValue(*ppKey, std::move(value))) {
        *ppszWhy = "value listed twice";
        return false;
    }
    return true;
}

} // namespace

char LowerChar(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
}

bool FEqualNoCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i]))
            return false;
    return true;
}

std::string Lower(std::string s)
{
    for (char &ch : s)
        ch = LowerChar(ch);
    return s;
}

// The key path below root, empty components dropped.
std::string JoinPath(const std::string &root, const char *pszSub)
{
    std::string path = root;
    std::string part;
    for (const char *pch = pszSub;; ++pch) {
        if (*pch == '\\' || *pch == '\0') {
            if (!part.empty())
                path += (path.empty() ? "" : "\\") + part;
            part.clear();
            if (*pch == '\0')
                break;
        } else {
            part += *pch;
        }
    }
    return path;
}

SValue *PValue(SKey &key, const std::string &name)
{
    const int64_t iValue = key.index.IFind(key.values, name);
    return iValue < 0 ? nullptr : &key.values[size_t(iValue)];
}

// Adds a value whose name the key does not hold yet; false when it does.
bool FAppendNewValue(SKey *pkey, SValue value)
{
    if (pkey->index.IFind(pkey->values, value.name) >= 0)
        return false;
    pkey->values.push_back(std::move(value));
    pkey->index.Add(pkey->values, pkey->values.size() - 1);
    return true;
}

std::string TextOfKeys(const KeyMap &keys)
{
    std::string text = std::string(kszFileHeader) + "\n";
    for (const auto &[lower, key] : keys) {
        if (key.path.empty() && key.values.empty())
            continue;
        text += "key ";
        AppendQuoted(&text, key.path);
        text += "\n";
        for (const SValue &value : key.values) {
            if (value.type == kTypeDword) {
                uint32_t dw = 0;
                std::memcpy(&dw, value.data.data(), sizeof(dw));
                text += "dword ";
                AppendQuoted(&text, value.name);
                text += " " + std::to_string(dw) + "\n";
            } else {
                text += "sz ";
                AppendQuoted(&text, value.name);
                text += " ";
                AppendQuoted(&text, value.data);
                text += "\n";
            }
        }
    }
    return text;
}

bool FParseStore(const std::string &text, KeyMap *pKeys, int *piLine, const char **ppszWhy)
{
    SKey *pKey = nullptr;
    size_t ich = 0;
    for (int iLine = 1; ich < text.size(); ++iLine) {
        size_t ichEnd = text.find('\n', ich);
        if (ichEnd == std::string::npos) {
            *piLine = iLine;
            *ppszWhy = "last line not terminated";
            return false;
        }
        const char *pch = text.data() + ich;
        const char *pchEnd = text.data() + ichEnd;
        const bool fOk = iLine == 1 ? std::string(pch, pchEnd) == kszFileHeader
                                    : FParseLine(pch, pchEnd, pKeys, &pKey, ppszWhy);
        if (!fOk) {
            if (iLine == 1)
                *ppszWhy = "unknown header";
            *piLine = iLine;
            return false;
        }
        ich = ichEnd + 1;
    }
    if (text.empty()) {
        *piLine = 1;
        *ppszWhy = "empty file";
        return false;
    }
    return true;
}

uint32_t CopyValueOut(const SValue &value, uint32_t *pType, void *pvData, uint32_t *pcbData)
{
    if (pType)
        *pType = value.type;
    const uint32_t cb = uint32_t(value.data.size());
    if (pvData && *pcbData < cb) {
        *pcbData = cb;
        return kMoreData;
    }
    if (pvData)
        std::memcpy(pvData, value.data.data(), cb);
    if (pcbData)
        *pcbData = cb;
    return kOk;
}

} // namespace reg
