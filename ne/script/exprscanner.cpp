#include "ne/script/exprscanner.h"

#include "ne/core/parse.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char *const g_apszExprToken[EXTOK_Count] = {
    "not_in", "false", "true", "in", ">=", "<=", "!=", "==", "=", ">", "<",
    ",",      ";",     ".",    "-",  "+",  "*",  "/",  "(",  ")", "[", "]",
};

namespace {

constexpr int32_t kcchRunMax = 31;      // longest named constant or signed number
constexpr int32_t kcDigitMantissa = 17; // digits that enter a float's mantissa
constexpr int32_t kexpTableMin = -50;   // exact powers of ten cover [min, max]
constexpr int32_t kexpTableMax = 38;
constexpr int32_t kexpExplicitCap = 100000; // keeps a long exponent from overflowing
constexpr int32_t kcchFoundShown = 20;

bool FIsWhite(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool FIsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

bool FIsLetter(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// Characters of a named constant's name.
bool FIsConstantChar(char ch)
{
    return ch == '-' || ch == '_' || FIsLetter(ch);
}

bool FIsIdentTail(char ch)
{
    return FIsDigit(ch) || ch == ':' || ch == '_' || FIsLetter(ch);
}

// Moves past an optional sign; true for a minus.
bool FTakeSign(const char **ppch)
{
    const char ch = **ppch;
    if (ch != '+' && ch != '-')
        return false;
    ++*ppch;
    return ch == '-';
}

double DblPowerOfTen(int32_t exp)
{
    static const double *s_adbl = [] {
        static double s_adblTable[kexpTableMax - kexpTableMin + 1];
        for (int32_t e = kexpTableMin; e <= kexpTableMax; ++e) {
            char ach[16];
            std::snprintf(ach, sizeof(ach), "1e%d", e);
            s_adblTable[e - kexpTableMin] = std::strtod(ach, nullptr); // correctly rounded
        }
        return s_adblTable;
    }();
    if (exp >= kexpTableMin && exp <= kexpTableMax)
        return s_adbl[exp - kexpTableMin];
    return std::pow(10.0, double(exp));
}

} // namespace

void CExprScanner::Report(bool fReport, const char *pszFormat, ...)
{
    if (!fReport || !m_strError.FEmpty())
        return;
    va_list args;
    va_start(args, pszFormat);
    CStr::FormatV(&m_strError, pszFormat, args);
    va_end(args);
}

template <class T> bool CExprScanner::FTakeNamedConstant(bool (*pfnLookUp)(const char *, T *), T *pt)
{
    char achRun[kcchRunMax + 1];
    int32_t cch = 0;
    while (FIsConstantChar(m_pchCursor[cch])) {
        if (cch == kcchRunMax)
            return false;
        achRun[cch] = m_pchCursor[cch];
        ++cch;
    }
    achRun[cch] = 0;
    if (cch == 0 || !pfnLookUp(achRun, pt))
        return false;
    m_pchCursor += cch;
    return true;
}

void CExprScanner::SkipWhite()
{
    while (FIsWhite(*m_pchCursor))
        ++m_pchCursor;
}

bool CExprScanner::FAtEnd()
{
    SkipWhite();
    return *m_pchCursor == 0;
}

int32_t CExprScanner::IPeekToken()
{
    SkipWhite();
    for (int32_t itok = 0; itok < m_ctoken; ++itok) {
        if (FStartsWithNoCase(m_pchCursor, m_apszToken[itok]))
            return itok;
    }
    return -1;
}

int32_t CExprScanner::INextToken()
{
    int32_t itok = IPeekToken();
    if (itok >= 0)
        m_pchCursor += std::strlen(m_apszToken[itok]);
    return itok;
}

bool CExprScanner::FReadInt(int32_t *pn, bool fReport)
{
    SkipWhite();
    const char *pch = m_pchCursor;
    int nConstant = 0;
    if (FTakeNamedConstant(FParseIntConstant, &nConstant)) {
        *pn = nConstant;
        return true;
    }
    const char *pchEnd = pch;
    const bool fNegative = FTakeSign(&pchEnd);
    int64_t n = 0;
    bool fInRange = true;
    const char *pchDigits = pchEnd;
    while (FIsDigit(*pchEnd)) {
        n = n * 10 + (*pchEnd - '0');
        if (n > int64_t(INT32_MAX) + 1)
            fInRange = false; // stays false; n is no longer read
        if (!fInRange)
            n = int64_t(INT32_MAX) + 2;
        ++pchEnd;
    }
    if (fNegative)
        n = -n;
    // A number outside the 32-bit range is not an int at all: it never wraps to another value.
    if (pchEnd == pchDigits || pchEnd - pch > kcchRunMax || !fInRange || n > INT32_MAX || n < INT32_MIN) {
        Report(fReport, "expected integer, found %.*s", kcchFoundShown, pch);
        return false;
    }
    *pn = int32_t(n);
    m_pchCursor = pchEnd;
    return true;
}

bool CExprScanner::FReadFloat(float *pfl, bool fReport)
{
    SkipWhite();
    const char *pch = m_pchCursor;
    float flConstant = 0.0f;
    if (FTakeNamedConstant(FParseFloatConstant, &flConstant)) {
        *pfl = flConstant;
        return true;
    }
    const char *pchEnd = pch;
    const bool fNegative = FTakeSign(&pchEnd);
    uint64_t mantissa = 0;
    int32_t cDigitMantissa = 0;
    int32_t exp = 0;
    int32_t cDigitInt = 0;
    int32_t cDigitFrac = 0;
    int32_t cDigitExp = 0;
    for (; FIsDigit(*pchEnd); ++pchEnd, ++cDigitInt) {
        if (cDigitMantissa < kcDigitMantissa) {
            mantissa = mantissa * 10 + uint64_t(*pchEnd - '0');
            ++cDigitMantissa;
        } else {
            ++exp; // a dropped integer digit still scales the value
        }
    }
    if (*pchEnd == '.') {
        ++pchEnd;
        for (; FIsDigit(*pchEnd); ++pchEnd, ++cDigitFrac) {
            if (cDigitMantissa < kcDigitMantissa) {
                mantissa = mantissa * 10 + uint64_t(*pchEnd - '0');
                ++cDigitMantissa;
                --exp;
            }
        }
    }
    if (*pchEnd == 'e' || *pchEnd == 'E') {
        ++pchEnd;
        const bool fExpNegative = FTakeSign(&pchEnd);
        int32_t expExplicit = 0;
        for (; FIsDigit(*pchEnd); ++pchEnd, ++cDigitExp) {
            if (expExplicit < kexpExplicitCap)
                expExplicit = expExplicit * 10 + (*pchEnd - '0');
        }
        exp += fExpNegative ? -expExplicit : expExplicit;
    }
    if (cDigitInt == 0 && cDigitFrac == 0 && cDigitExp == 0) {
        Report(fReport, "expected float, found %.*s", kcchFoundShown, pch);
        return false;
    }
    double dbl = double(mantissa) * DblPowerOfTen(exp);
    *pfl = float(fNegative ? -dbl : dbl);
    m_pchCursor = pchEnd;
    return true;
}

bool CExprScanner::FReadFloats(int32_t cMin, int32_t cMax, float *afl, int32_t *pc)
{
    const char *pchStart = m_pchCursor;
    int32_t c = 0;
    float fl = 0.0f;
    while (c < cMax) {
        const char *pchBefore = m_pchCursor;
        if (!FReadFloat(&fl, false)) {
            m_pchCursor = pchBefore;
            break;
        }
        afl[c++] = fl;
    }
    bool fOk = c >= cMin;
    if (fOk && c == cMax) {
        const char *pchBefore = m_pchCursor;
        fOk = !FReadFloat(&fl, false); // one more float means the run is too long
        m_pchCursor = pchBefore;
    }
    if (!fOk) {
        m_pchCursor = pchStart;
        return false;
    }
    *pc = c;
    return true;
}

bool CExprScanner::FReadColor(uint32_t *prgba, bool fReport)
{
    SkipWhite();
    const char *pch = m_pchCursor;
    const char *pchDigits = pch;
    enum
    {
        kNone,
        kHex,
        kHash
    } prefix = kNone;
    if (pch[0] == '0' && (pch[1] == 'x' || pch[1] == 'X')) {
        prefix = kHex;
        pchDigits = pch + 2;
    } else if (pch[0] == '#') {
        prefix = kHash;
        pchDigits = pch + 1;
    }
    const char *pchEnd = pchDigits;
    while (NibbleOfHex(*pchEnd) >= 0)
        ++pchEnd;
    const int32_t cDigit = int32_t(pchEnd - pchDigits);
    auto byteAt = [pchDigits](int32_t i) {
        return uint32_t(NibbleOfHex(pchDigits[2 * i]) * 16 + NibbleOfHex(pchDigits[2 * i + 1]));
    };
    uint32_t rgba = 0;
    if (prefix != kHash && cDigit == 8) {
        for (int32_t i = 0; i < 4; ++i)
            rgba = rgba << 8 | byteAt(i); // already AABBGGRR
    } else if (prefix == kHash && cDigit == 2) {
        uint32_t g = byteAt(0);
        rgba = 0xFF000000u | g << 16 | g << 8 | g;
    } else if (prefix == kHash && cDigit == 6) {
        rgba = 0xFF000000u | byteAt(2) << 16 | byteAt(1) << 8 | byteAt(0);
    } else if (prefix == kHash && cDigit == 8) {
        rgba = byteAt(3) << 24 | byteAt(2) << 16 | byteAt(1) << 8 | byteAt(0);
    } else {
        Report(fReport, "expected AABBGGRR, 0xAABBGGRR, #GG, #RRGGBB, or #RRGGBBAA; found %.*s",
               int(pchEnd - pch), pch);
        return false;
    }
    *prgba = rgba;
    m_pchCursor = pchEnd;
    return true;
}

CStr CExprScanner::StrReadIdentifier()
{
    const char *pch = m_pchCursor;
    if (*pch != '@' && *pch != '\'' && !FIsLetter(*pch))
        return CStr();
    const char *pchEnd = pch;
    while (*pchEnd == '@' || *pchEnd == '\'')
        ++pchEnd;
    if (pchEnd - pch > 1)
        return CStr();
    while (FIsIdentTail(*pchEnd))
        ++pchEnd;
    CStr str(pch, uint64_t(pchEnd - pch));
    for (int32_t itok = 0; itok < m_ctoken; ++itok) {
        if (CompareSzNoCase(str.Psz(), m_apszToken[itok]) == 0)
            return CStr();
    }
    m_pchCursor = pchEnd;
    return str;
}

CStr CExprScanner::ReadWhile(bool (*pfnAccept)(char ch))
{
    SkipWhite();
    const char *pch = m_pchCursor;
    while (*m_pchCursor && pfnAccept(*m_pchCursor))
        ++m_pchCursor;
    return CStr(pch, uint64_t(m_pchCursor - pch));
}
