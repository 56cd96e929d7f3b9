#include "ne/core/parse.h"

#include "ne/core/str.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

struct SIntConstant
{
    const char *pszName;
    int32_t n;
};

struct SFloatConstant
{
    const char *pszName;
    uint32_t bits; // the single-precision value, exactly
};

constexpr SIntConstant s_aIntConstant[] = {
    {"INT_MIN", INT32_MIN},
    {"INT_MAX", INT32_MAX},
    {"-INT_MAX", -INT32_MAX},
};

constexpr SFloatConstant s_aFloatConstant[] = {
    {"pi", 0x40490fdb},      {"-pi", 0xc0490fdb},     {"twoPi", 0x40c90fdb},
    {"-twoPi", 0xc0c90fdb},  {"halfPi", 0x3fc90fdb},  {"-halfPi", 0xbfc90fdb},
    {"FLT_MIN", 0x00800000}, {"FLT_MAX", 0x7f7fffff}, {"-FLT_MAX", 0xff7fffff},
};

constexpr const char *s_aszBoolFalse[] = {"0", "false", "f", "no", "n", "off", "disable", "disabled"};
constexpr const char *s_aszBoolTrue[] = {"1", "true", "t", "yes", "y", "on", "enable", "enabled"};
constexpr const char *s_aszBoolUnset[] = {"-1", "nil"};

constexpr int kModeWholeText = 1;
constexpr char s_szPrefixList[] = "list:";
constexpr char s_szPrefixRemote[] = "remote:";

template <size_t N> bool FIsWordOf(const char *psz, const char *const (&asz)[N])
{
    for (const char *pszWord : asz) {
        if (CompareSzNoCase(psz, pszWord) == 0)
            return true;
    }
    return false;
}

} // namespace

bool FParseIntConstant(const char *psz, int *pn)
{
    for (const SIntConstant &constant : s_aIntConstant) {
        if (CompareSzNoCase(psz, constant.pszName) == 0) {
            *pn = constant.n;
            return true;
        }
    }
    *pn = 0;
    return false;
}

bool FParseInt(const char *psz, int *pn, int mode)
{
    if (!psz || !psz[0])
        return false;
    if (FParseIntConstant(psz, pn))
        return true;

    *pn = 0;
    const int base = (psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X')) ? 16 : 10;
    char *pchEnd = nullptr;
    errno = 0;
    const long l = std::strtol(psz, &pchEnd, base);
    if (pchEnd == psz)
        return false;
    // long is wider than the engine's int here: out of 32-bit range fails.
    if (errno == ERANGE || l < INT32_MIN || l > INT32_MAX)
        return false;
    if (mode == kModeWholeText && *pchEnd)
        return false;
    *pn = static_cast<int>(l);
    return true;
}

bool ParseIntText(const char *psz, int *pn)
{
    return FParseInt(psz, pn, kModeWholeText);
}

bool FParseFloatConstant(const char *psz, float *pf)
{
    for (const SFloatConstant &constant : s_aFloatConstant) {
        if (CompareSzNoCase(psz, constant.pszName) == 0) {
            *pf = std::bit_cast<float>(constant.bits);
            return true;
        }
    }
    *pf = 0.0f;
    return false;
}

bool FParseFloat(const char *psz, float *pf)
{
    if (!psz || !psz[0])
        return false;
    if (FParseFloatConstant(psz, pf))
        return true;

    *pf = 0.0f;
    char *pchEnd = nullptr;
    errno = 0;
    const float f = std::strtof(psz, &pchEnd);
    if (errno == ERANGE || pchEnd == psz)
        return false;
    *pf = f;
    return true;
}

bool ParseBoolWord(const char *psz, int *pn)
{
    if (!psz || !psz[0]) {
        *pn = 1;
        return true;
    }
    if (FIsWordOf(psz, s_aszBoolFalse)) {
        *pn = 0;
        return true;
    }
    if (FIsWordOf(psz, s_aszBoolTrue)) {
        *pn = 1;
        return true;
    }
    if (FIsWordOf(psz, s_aszBoolUnset)) {
        *pn = -1;
        return true;
    }
    return false;
}

bool FParseBool(const char *psz, bool *pf)
{
    int n = 0;
    if (ParseBoolWord(psz, &n) && n != -1) {
        *pf = n == 1;
        return true;
    }
    *pf = false;
    return false;
}

bool ParseSourcePrefixes(const char **ppsz, int *pcList, bool *pfRemote)
{
    const char *psz = *ppsz;
    *ppsz = nullptr;
    if (!psz)
        return false;

    int cList = 0;
    bool fRemote = false;
    for (;;) {
        const bool fList = FStartsWithNoCase(psz, s_szPrefixList);
        if (!fList && !FStartsWithNoCase(psz, s_szPrefixRemote))
            break;
        // "remote:" may appear once, as the last prefix.
        if (fRemote)
            return false;
        if (fList) {
            psz += sizeof(s_szPrefixList) - 1;
            ++cList;
        } else {
            psz += sizeof(s_szPrefixRemote) - 1;
            fRemote = true;
        }
    }
    *ppsz = psz;
    if (pcList)
        *pcList = cList;
    if (pfRemote)
        *pfRemote = fRemote;
    return true;
}
