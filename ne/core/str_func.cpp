#include "ne/core/allocstack.h"
#include "ne/core/ary.h"
#include "ne/core/heap.h"
#include "ne/core/str.h"

#include <cstring>

namespace {

bool FInSet(const char *pszSet, char ch)
{
    return pszSet && ch && std::strchr(pszSet, ch);
}

const char *PszOrEmpty(const char *psz)
{
    return psz ? psz : "";
}

// Measures into a scratch frame, then allocates the result once.
template <typename TFnText> void JoinTexts(CStr *pstrOut, const char *pszSep, int c, TFnText fnText)
{
    pszSep = PszOrEmpty(pszSep);
    const uint64_t cchSep = std::strlen(pszSep);

    CAllocStackFrame frame;
    CAllocStack *pstack = frame.PStack();
    auto *acch = static_cast<uint64_t *>(PvAllocFrom(sizeof(uint64_t) * c, pstack));
    uint64_t cchTotal = cchSep * (c - 1);
    for (int i = 0; i < c; ++i) {
        const char *psz = fnText(i);
        acch[i] = psz ? std::strlen(psz) : 0;
        cchTotal += acch[i];
    }

    CStr str = CStr::CStrZeroed(cchTotal);
    char *pch = str.PchMakeUnique();
    for (int i = 0; i < c; ++i) {
        if (i > 0) {
            std::memcpy(pch, pszSep, cchSep);
            pch += cchSep;
        }
        if (acch[i]) {
            std::memcpy(pch, fnText(i), acch[i]);
            pch += acch[i];
        }
    }
    *pstrOut = static_cast<CStr &&>(str);
}

} // namespace

void StrConcat(CStr *pstrOut, const CStr &strA, const CStr &strB)
{
    // b may be the same handle as out: hold its block until appended.
    CStr strBHeld(strB);
    pstrOut->Assign(strA);
    pstrOut->AppendSz(strBHeld.Psz());
}

void StrReplaceCStr(CStr *pstr, const CStr &strPattern, const CStr &strRepl)
{
    const int cchPattern = strPattern.Cch();
    if (cchPattern == 0)
        return;
    // Held so that pstr may alias either argument.
    const CStr strPatternHeld(strPattern);
    const CStr strReplHeld(strRepl);
    const int cchRepl = strReplHeld.Cch();
    int ich = pstr->IndexOf(strPatternHeld.Psz(), 0);
    while (ich >= 0) {
        pstr->ReplaceRange(ich, ich + cchPattern, strReplHeld);
        const int ichNext = ich + cchRepl;
        if (ichNext < 0 || ichNext >= pstr->Cch())
            break;
        ich = pstr->IndexOf(strPatternHeld.Psz(), ichNext);
    }
}

bool FStartsWithNoCase(const char *psz, const char *pszPrefix)
{
    psz = PszOrEmpty(psz);
    pszPrefix = PszOrEmpty(pszPrefix);
    for (int ich = 0; pszPrefix[ich]; ++ich) {
        // A shorter text stops here: its terminator never matches.
        if (ChLowerAscii(psz[ich]) != ChLowerAscii(pszPrefix[ich]))
            return false;
    }
    return true;
}

bool FEndsWithNoCase(const char *psz, const char *pszSuffix)
{
    psz = PszOrEmpty(psz);
    pszSuffix = PszOrEmpty(pszSuffix);
    const size_t cch = std::strlen(psz);
    const size_t cchSuffix = std::strlen(pszSuffix);
    const size_t ichStart = cch >= cchSuffix ? cch - cchSuffix : 0;
    return CompareSzNoCase(psz + ichStart, pszSuffix) == 0;
}

int CompareSzNoCase(const char *pszA, const char *pszB)
{
    const auto *pbA = reinterpret_cast<const uint8_t *>(PszOrEmpty(pszA));
    const auto *pbB = reinterpret_cast<const uint8_t *>(PszOrEmpty(pszB));
    for (;; ++pbA, ++pbB) {
        const int bA = static_cast<uint8_t>(ChLowerAscii(static_cast<char>(*pbA)));
        const int bB = static_cast<uint8_t>(ChLowerAscii(static_cast<char>(*pbB)));
        if (bA != bB || !bA)
            return bA - bB;
    }
}

int CompareCStrNoCase(const CStr *pstrA, const CStr *pstrB)
{
    return CompareSzNoCase(pstrA->Psz(), pstrB->Psz());
}

int CompareCStr(const CStr &strA, const CStr &strB)
{
    const int cmp = std::strcmp(strA.Psz(), strB.Psz());
    return (cmp > 0) - (cmp < 0);
}

const char *PchTrimEnd(const char *psz, const char *pszSet, int cMax)
{
    if (!psz)
        return nullptr;
    const char *pchEnd = psz + std::strlen(psz);
    for (int c = 0; pchEnd > psz && (cMax == 0 || c < cMax) && FInSet(pszSet, pchEnd[-1]); ++c)
        --pchEnd;
    return pchEnd;
}

void StrTrimChars(CStr *pstrOut, const char *psz, const char *pszSet, int cMax)
{
    if (!psz) {
        *pstrOut = CStr();
        return;
    }
    const char *pchBegin = psz;
    for (int c = 0; (cMax == 0 || c < cMax) && FInSet(pszSet, *pchBegin); ++c)
        ++pchBegin;
    const char *pchEnd = PchTrimEnd(psz, pszSet, cMax);
    if (pchEnd <= pchBegin) {
        *pstrOut = CStr();
        return;
    }
    *pstrOut = CStr(pchBegin, static_cast<uint64_t>(pchEnd - pchBegin));
}

void StrCopyBounded(const char *psz, int cb, char *pchDest)
{
    if (cb < 1 || !pchDest)
        return;
    int ich = 0;
    if (psz) {
        for (; ich < cb - 1 && psz[ich]; ++ich)
            pchDest[ich] = psz[ich];
    }
    pchDest[ich] = 0;
}

void StrSplit(const char *psz, const char *pszSep, IStrList *plist, int cSplitMax)
{
    plist->Clear();
    psz = PszOrEmpty(psz);
    // An empty separator would match everywhere without moving on.
    if (!pszSep || !pszSep[0]) {
        plist->Append(CStr(psz));
        return;
    }
    const size_t cchSep = std::strlen(pszSep);
    while (cSplitMax < 0 || plist->C() < cSplitMax) {
        const char *pchHit = std::strstr(psz, pszSep);
        if (!pchHit)
            break;
        plist->Append(CStr(psz, static_cast<uint64_t>(pchHit - psz)));
        psz = pchHit + cchSep;
    }
    plist->Append(CStr(psz));
}

void StrJoin(CStr *pstrOut, const char *pszSep, int c, const char *const *apsz)
{
    if (c <= 0 || !apsz) {
        *pstrOut = CStr();
        return;
    }
    if (c == 1) {
        pstrOut->AssignSz(apsz[0]);
        return;
    }
    JoinTexts(pstrOut, pszSep, c, [apsz](int i) { return apsz[i]; });
}

void StrJoinCStr(CStr *pstrOut, const char *pszSep, int c, const CStr *astr)
{
    if (c <= 0 || !astr) {
        *pstrOut = CStr();
        return;
    }
    if (c == 1) {
        pstrOut->Assign(astr[0]);
        return;
    }
    JoinTexts(pstrOut, pszSep, c, [astr](int i) { return astr[i].Psz(); });
}
