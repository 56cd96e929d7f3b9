#pragma once

#include "ne/core/str.h"

#include <cstdint>

// Token numbers of the condition language, in matching order.
enum : int32_t
{
    EXTOK_NotIn = 0,
    EXTOK_False = 1,
    EXTOK_True = 2,
    EXTOK_In = 3,
    EXTOK_GreaterEqual = 4,
    EXTOK_LessEqual = 5,
    EXTOK_NotEqual = 6,
    EXTOK_Equal = 7,
    EXTOK_Assign = 8,
    EXTOK_Greater = 9,
    EXTOK_Less = 10,
    EXTOK_Comma = 11,
    EXTOK_Semicolon = 12,
    EXTOK_Dot = 13,
    EXTOK_Minus = 14,
    EXTOK_Plus = 15,
    EXTOK_Star = 16,
    EXTOK_Slash = 17,
    EXTOK_OpenParen = 18,
    EXTOK_CloseParen = 19,
    EXTOK_OpenBracket = 20,
    EXTOK_CloseBracket = 21,
    EXTOK_Count = 22,
};

extern const char *const g_apszExprToken[EXTOK_Count];

// Matches tokens and reads literals at a cursor in a condition text. Lives on the parser's
// stack for one parse; tokens are matched in place, only identifier names are copied.
class CExprScanner
{
public:
    CExprScanner(const char *pszText, int32_t ctoken, const char *const *apszToken)
        : m_pchStart(pszText), m_pchCursor(pszText), m_ctoken(ctoken), m_apszToken(apszToken)
    {
    }

    void SkipWhite();
    bool FAtEnd();
    // -1 when no token matches at the cursor.
    int32_t IPeekToken();
    int32_t INextToken();

    // Literal readers: each skips white space; on failure the cursor is where the reader
    // left it, and with fReport the first message goes to m_strError.
    bool FReadInt(int32_t *pn, bool fReport);
    bool FReadFloat(float *pfl, bool fReport);
    // Between cMin and cMax floats separated by white space; the cursor is restored on failure.
    bool FReadFloats(int32_t cMin, int32_t cMax, float *afl, int32_t *pc);
    bool FReadColor(uint32_t *prgba, bool fReport);
    // An identifier right at the cursor (no white space skipped); empty when there is none.
    CStr StrReadIdentifier();
    // Skips white space, then the run of characters the predicate accepts.
    CStr ReadWhile(bool (*pfnAccept)(char ch));

    const char *m_pchStart;
    const char *m_pchCursor;
    int32_t m_ctoken;
    const char *const *m_apszToken;
    CStr m_strError;

private:
    // A named constant (1 to 31 characters of letters, '-' and '_') the look-up knows, taken.
    template <class T> bool FTakeNamedConstant(bool (*pfnLookUp)(const char *, T *), T *pt);
    void Report(bool fReport, const char *pszFormat, ...) __attribute__((format(printf, 3, 4)));
};
