#include "ne/core/allocstack.h"
#include "ne/core/hashmap.h"
#include "ne/core/json.h"
#include "ne/core/scratchary.h"
#include "ne/core/utf.h"
#include "ne/file/stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Deeper documents are refused: code that walks or frees values recurses.
constexpr int kcJsonDepthMax = 512;

constexpr char s_szFloatChars[] = "-0123456789.eE+";
constexpr char s_szHexChars[] = "0123456789abcdefABCDEF";
constexpr int kcchUnicodeEscape = 4;

constexpr char16_t kwchHighSurrogateFirst = 0xD800;
constexpr char16_t kwchLowSurrogateFirst = 0xDC00;
constexpr char16_t kwchLowSurrogateLast = 0xDFFF;
constexpr char16_t kwchReplacement = 0xFFFD;

// Locale-independent classes: the document's meaning must not depend on the
// process's locale.
bool FIsSpace(int ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

bool FIsAlpha(int ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

bool FIsPrintable(int ch)
{
    return ch >= 0x20 && ch <= 0x7E;
}

// One of "-0123456789.eE+".
bool FIsNumberChar(int ch)
{
    return (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == 'e' || ch == 'E' || ch == '+';
}

bool FInSet(int ch, const char *pszSet)
{
    return ch != 0 && std::strchr(pszSet, ch) != nullptr;
}

bool FAllInSet(const char *psz, const char *pszSet)
{
    return std::strspn(psz, pszSet) == std::strlen(psz);
}

// A whole token of an optional minus and decimal digits that fits 64 bits.
bool FParseInt64(const char *psz, int64_t *pn)
{
    const bool fNegative = *psz == '-';
    const char *pch = psz + (fNegative ? 1 : 0);
    if (!*pch)
        return false;
    // Magnitudes up to 2^63 are gathered unsigned; 2^63 itself only negative.
    constexpr uint64_t kuMagnitudeMax = uint64_t(1) << 63;
    uint64_t u = 0;
    for (; *pch; ++pch) {
        if (*pch < '0' || *pch > '9')
            return false;
        const uint64_t uDigit = uint64_t(*pch - '0');
        if (u > (kuMagnitudeMax - uDigit) / 10)
            return false;
        u = u * 10 + uDigit;
    }
    if (!fNegative && u == kuMagnitudeMax)
        return false;
    *pn = fNegative ? int64_t(0 - u) : int64_t(u);
    return true;
}

struct SJsonPos
{
    int32_t line;
    int32_t column;

    bool operator==(const SJsonPos &) const = default;
};

// The state of one parse. It never recurses: open values wait on an explicit
// stack, innermost last. Runs on the calling thread and uses its scratch stack.
class CJsonReader
{
public:
    CJsonReader(CInStream *pstream, CJsonValue **ppjsonResult)
        : m_pstream(pstream), m_ppjsonResult(ppjsonResult), m_cbSize(pstream->Size())
    {
    }
    ~CJsonReader();
    CJsonReader(const CJsonReader &) = delete;
    CJsonReader &operator=(const CJsonReader &) = delete;

    void Run();

private:
    bool FFailed() const { return (*m_ppjsonResult)->m_jsonk == JSONK_Error; }
    CJsonValue *PjsonTop() const { return m_aryStack[m_aryStack.C() - 1]; }

    // The next character, 0 at the end of the input.
    int ChRead()
    {
        if (m_fEnd)
            return 0;
        if (m_pstream->Tell() >= m_cbSize) {
            m_fEnd = true;
            return 0;
        }
        const int ch = m_pstream->ReadU8();
        m_posPrev = {m_line, m_column};
        if (ch == 0) {
            m_fEnd = true;
            return 0;
        }
        if (ch == '\n') {
            ++m_line;
            m_column = 1;
            m_fMultiLine = true;
        } else {
            ++m_column;
        }
        return ch;
    }
    void Unread();
    // Appends the run of ordinary string characters waiting in the stream's
    // buffer without reading them one by one.
    void TakeStringRun(CScratchAry<char> *paryText);

    void Push(CJsonValue *pjson, SJsonPos posStart);
    void EndValue(jsonk jsonkEnd, const char *pszText, SJsonPos posEnd);
    void Expect(const char *pszSet, bool fComma);
    void ReadString(SJsonPos posStart);
    bool FReadUnicodeEscape(SJsonPos posEscape, char16_t *pwch);
    void ReadScalar();
    void ReportIncomplete();

    void FailAt(int ch, const char *pszMessage);
    void FailRange(SJsonPos posStart, SJsonPos posEnd, const char *pszText, const char *pszMessage);
    void SetResult(CJsonValue *pjson);
    void FormatPos(CStr *pstr, SJsonPos posStart, SJsonPos posEnd) const;

    // Pending member names by stack depth; each name lives in its node's value slot.
    CStr *PstrPendingName(int depth) const;
    void SetPendingName(int depth, CStr &&str);
    void DropPendingName(int depth);

    CInStream *m_pstream;
    CJsonValue **m_ppjsonResult;
    CAry<CJsonValue *> m_aryStack{MEMK_Json}; // each entry holds a reference
    CAry<SJsonPos> m_aryStart{MEMK_Json};
    int32_t m_line = 1;
    int32_t m_column = 1;
    SJsonPos m_posPrev = {1, 1};
    CHashMap m_mapKey;
    bool m_fEnd = false;
    bool m_fMultiLine = false;
    bool m_fRootDone = false;
    uint64_t m_cbSize;
};

CJsonReader::~CJsonReader()
{
    for (CJsonValue *&pjson : m_aryStack)
        ReleaseJsonValue(&pjson);
    for (int iBucket = 0; iBucket < m_mapKey.m_cBucket; ++iBucket) {
        for (CHashMap::SNode *pnode = m_mapKey.m_apBucket[iBucket]; pnode; pnode = pnode->pNext)
            std::launder(reinterpret_cast<CStr *>(&pnode->value))->~CStr();
    }
}

void CJsonReader::Unread()
{
    m_pstream->UngetByte();
    m_line = m_posPrev.line;
    m_column = m_posPrev.column;
}

CStr *CJsonReader::PstrPendingName(int depth) const
{
    uint64_t *pvalue = m_mapKey.PFind(uint32_t(depth), uint64_t(depth));
    return pvalue ? std::launder(reinterpret_cast<CStr *>(pvalue)) : nullptr;
}

void CJsonReader::SetPendingName(int depth, CStr &&str)
{
    if (CStr *pstr = PstrPendingName(depth)) {
        *pstr = std::move(str);
        return;
    }
    uint64_t *pvalue = m_mapKey.Insert(uint32_t(depth), uint64_t(depth), 0);
    new (pvalue) CStr(std::move(str));
}

void CJsonReader::DropPendingName(int depth)
{
    if (CStr *pstr = PstrPendingName(depth)) {
        pstr->~CStr();
        m_mapKey.FRemove(uint32_t(depth), uint64_t(depth));
    }
}

void CJsonReader::SetResult(CJsonValue *pjson)
{
    ReleaseJsonValue(m_ppjsonResult);
    *m_ppjsonResult = pjson;
}

void CJsonReader::FormatPos(CStr *pstr, SJsonPos posStart, SJsonPos posEnd) const
{
    const bool fRange = !(posStart == posEnd);
    if (!m_fMultiLine) {
        if (fRange)
            CStr::Format(pstr, "columns %d to %d", posStart.column, posEnd.column);
        else
            CStr::Format(pstr, "column %d", posStart.column);
    } else if (!fRange) {
        CStr::Format(pstr, "line %d, column %d", posStart.line, posStart.column);
    } else if (posStart.line == posEnd.line) {
        CStr::Format(pstr, "line %d, columns %d to %d", posStart.line, posStart.column, posEnd.column);
    } else {
        CStr::Format(pstr, "line %d, column %d to line %d, column %d", posStart.line, posStart.column,
                     posEnd.line, posEnd.column);
    }
}

void CJsonReader::FailAt(int ch, const char *pszMessage)
{
    CStr strPos;
    FormatPos(&strPos, m_posPrev, m_posPrev);
    char achChar[32];
    if (FIsPrintable(ch))
        std::snprintf(achChar, sizeof(achChar), "'%c'", ch);
    else
        std::snprintf(achChar, sizeof(achChar), "character %#02x", unsigned(ch));
    CStr strMessage;
    CStr::Format(&strMessage, "%s: %s - %s", strPos.Psz(), achChar, pszMessage);
    SetResult(CJsonValue::PNewStr(JSONK_Error, std::move(strMessage)));
}

void CJsonReader::FailRange(SJsonPos posStart, SJsonPos posEnd, const char *pszText, const char *pszMessage)
{
    CStr strPos;
    FormatPos(&strPos, posStart, posEnd);
    CStr strMessage;
    CStr::Format(&strMessage, "%s: \"%s\" - %s", strPos.Psz(), pszText, pszMessage);
    SetResult(CJsonValue::PNewStr(JSONK_Error, std::move(strMessage)));
}

void CJsonReader::Push(CJsonValue *pjson, SJsonPos posStart)
{
    m_aryStack.Append(pjson);
    m_aryStart.Append(posStart);
}

void CJsonReader::Expect(const char *pszSet, bool fComma)
{
    int ch;
    do {
        ch = ChRead();
    } while (FIsSpace(ch));
    // The end of the input is reported by the main loop as an incomplete value.
    if (ch == 0)
        return;
    if (fComma && ch == ',')
        return;
    if (FInSet(ch, pszSet)) {
        Unread();
        return;
    }
    CStr strMessage("expected ");
    for (const char *pch = pszSet; *pch; ++pch) {
        char achAlt[8];
        std::snprintf(achAlt, sizeof(achAlt), "%s'%c'", pch == pszSet ? "" : " or ", *pch);
        strMessage.AppendSz(achAlt);
    }
    if (fComma)
        strMessage.AppendSz(" or ','");
    FailAt(ch, strMessage.Psz());
}

void CJsonReader::EndValue(jsonk jsonkEnd, const char *pszText, SJsonPos posEnd)
{
    CJsonValue *pjson = m_aryStack[m_aryStack.C() - 1];
    const SJsonPos posStart = m_aryStart[m_aryStart.C() - 1];
    --m_aryStack.m_c;
    --m_aryStart.m_c;
    const int depth = m_aryStack.C(); // open values below this one

    if (pjson->m_jsonk != jsonkEnd) {
        CStr strText;
        CStr strMessage;
        CStr::Format(&strText, "end of %s", PszFromJsonKind(pjson->m_jsonk));
        CStr::Format(&strMessage, "expected end of %s", PszFromJsonKind(jsonkEnd));
        FailRange(posStart, posEnd, strText.Psz(), strMessage.Psz());
        ReleaseJsonValue(&pjson);
        return;
    }
    if (pjson->m_jsonk == JSONK_Object && PstrPendingName(depth + 1)) {
        FailRange(posStart, posEnd, pszText, "missing object value after key");
        ReleaseJsonValue(&pjson);
        return;
    }
    if (depth == 0) {
        SetResult(pjson);
        m_fRootDone = true;
        return;
    }

    CJsonValue *pjsonParent = PjsonTop();
    if (pjsonParent->m_jsonk == JSONK_Array) {
        pjsonParent->AppendElement(pjson);
        Expect("]", true);
    } else if (pjsonParent->m_jsonk == JSONK_Object) {
        if (CStr *pstrName = PstrPendingName(depth)) {
            pjsonParent->FAddMember(std::move(*pstrName), pjson);
            DropPendingName(depth);
            Expect("}", true);
        } else if (pjson->m_jsonk == JSONK_String) {
            // The key value is the reader's own: its text moves to the name.
            SetPendingName(depth, std::move(pjson->m_str));
            ReleaseJsonValue(&pjson);
            Expect(":", false);
        } else {
            FailRange(posStart, posEnd, pszText, "expected string");
            ReleaseJsonValue(&pjson);
        }
    } else {
        FailRange(posStart, posEnd, pszText, "not within an array or object");
        ReleaseJsonValue(&pjson);
    }
}

bool CJsonReader::FReadUnicodeEscape(SJsonPos posEscape, char16_t *pwch)
{
    char achHex[kcchUnicodeEscape + 1] = {};
    for (int ich = 0; ich < kcchUnicodeEscape; ++ich) {
        const int ch = ChRead();
        if (ch == 0) {
            CStr strText;
            CStr::Format(&strText, "\\u%s", achHex);
            FailRange(posEscape, m_posPrev, strText.Psz(), "less than 4 characters after \\u");
            return false;
        }
        if (!FInSet(ch, s_szHexChars)) {
            FailAt(ch, "expected hexadecimal character");
            return false;
        }
        achHex[ich] = char(ch);
    }
    unsigned int wch = 0;
    if (std::sscanf(achHex, "%4x", &wch) != 1) {
        FailRange(posEscape, m_posPrev, achHex, "could not scan");
        return false;
    }
    *pwch = char16_t(wch);
    return true;
}

// Appends UTF-16 units as UTF-8; an unpaired surrogate becomes U+FFFD so the
// text stays valid UTF-8.
void AppendUnits(CScratchAry<char> *pary, const char16_t *pwch, int cwch)
{
    char16_t wchReplacement = kwchReplacement;
    if (cwch == 1 && *pwch >= kwchHighSurrogateFirst && *pwch <= kwchLowSurrogateLast)
        pwch = &wchReplacement;
    char ach[8];
    const uint64_t cb = Utf8FromUtf16(uint64_t(cwch), pwch, sizeof(ach), ach);
    for (uint64_t ib = 0; ib < cb; ++ib)
        pary->Append(ach[ib]);
}

void CJsonReader::TakeStringRun(CScratchAry<char> *paryText)
{
    const uint64_t cbLeft = m_cbSize - m_pstream->Tell();
    const uint64_t cbAvail = m_pstream->m_cbAvail < cbLeft ? m_pstream->m_cbAvail : cbLeft;
    const uint8_t *pb = m_pstream->m_pbCur;
    uint64_t cb = 0;
    while (cb < cbAvail && pb[cb] != '"' && pb[cb] != '\\' && pb[cb] != '\n' && pb[cb] != 0)
        ++cb;
    if (cb == 0)
        return;
    if (cb > uint64_t(kcAryMax - 1 - paryText->C()))
        cb = uint64_t(kcAryMax - 1 - paryText->C());
    paryText->Reserve(paryText->C() + int(cb));
    if (paryText->m_cAlloc < paryText->C() + int(cb))
        return; // the scratch array cannot grow: take the characters one by one
    std::memcpy(paryText->m_pv + paryText->C(), pb, cb);
    paryText->m_c += int(cb);
    m_pstream->m_pbCur += cb;
    m_pstream->m_cbAvail -= cb;
    m_column += int32_t(cb);
    m_posPrev = {m_line, m_column - 1};
}

void CJsonReader::ReadString(SJsonPos posStart)
{
    CAllocStackFrame frame;
    CScratchAry<char> aryText(0, MEMK_Json);
    // A high surrogate waits for the escape of its low half.
    char16_t wchHigh = 0;
    bool fClosed = false;
    while (!FFailed()) {
        if (!wchHigh)
            TakeStringRun(&aryText);
        int ch = ChRead();
        if (ch == 0)
            break;
        if (ch == '"') {
            fClosed = true;
            break;
        }
        if (ch != '\\') {
            if (wchHigh) {
                AppendUnits(&aryText, &wchHigh, 1);
                wchHigh = 0;
            }
            aryText.Append(char(ch));
            continue;
        }
        const SJsonPos posEscape = m_posPrev;
        ch = ChRead();
        if (ch == 0)
            break;
        char16_t wch = 0;
        switch (ch) {
        case '"':
        case '/':
        case '\\':
            wch = char16_t(ch);
            break;
        case 'b':
            wch = '\b';
            break;
        case 'f':
            wch = '\f';
            break;
        case 'n':
            wch = '\n';
            break;
        case 'r':
            wch = '\r';
            break;
        case 't':
            wch = '\t';
            break;
        case 'u':
            if (!FReadUnicodeEscape(posEscape, &wch))
                continue;
            break;
        default:
            FailAt(ch, "unexpected escape character");
            continue;
        }
        if (wchHigh && wch >= kwchLowSurrogateFirst && wch <= kwchLowSurrogateLast) {
            const char16_t awchPair[2] = {wchHigh, wch};
            AppendUnits(&aryText, awchPair, 2);
            wchHigh = 0;
            continue;
        }
        if (wchHigh) {
            AppendUnits(&aryText, &wchHigh, 1);
            wchHigh = 0;
        }
        if (wch >= kwchHighSurrogateFirst && wch < kwchLowSurrogateFirst)
            wchHigh = wch;
        else
            AppendUnits(&aryText, &wch, 1);
    }
    if (wchHigh)
        AppendUnits(&aryText, &wchHigh, 1);
    aryText.Append('\0');
    const char *pszText = aryText.m_pv ? aryText.m_pv : "";

    if (!FFailed()) {
        if (!fClosed) {
            FailRange(posStart, m_posPrev, pszText, "incomplete string");
        } else {
            Push(CJsonValue::PNewStr(JSONK_String, CStr(pszText)), posStart);
            EndValue(JSONK_String, pszText, m_posPrev);
        }
    }
}

void CJsonReader::ReadScalar()
{
    CAllocStackFrame frame;
    CScratchAry<char> aryToken(0, MEMK_Json);
    const SJsonPos posStart = {m_line, m_column};
    SJsonPos posLast = posStart;
    for (;;) {
        const int ch = ChRead();
        if (ch == 0)
            break;
        // A colon ends the token too, so a number used as a member name is
        // reported as the missing string it is.
        if (FIsSpace(ch) || ch == ',' || ch == ']' || ch == '}' || ch == ':') {
            Unread();
            break;
        }
        if (!FIsAlpha(ch) && !FIsNumberChar(ch)) {
            FailAt(ch, "unexpected scalar character");
            return;
        }
        aryToken.Append(char(ch));
        posLast = m_posPrev;
    }
    aryToken.Append('\0');
    const char *pszToken = aryToken.m_pv ? aryToken.m_pv : "";

    CJsonValue *pjson = nullptr;
    if (std::strcmp(pszToken, "null") == 0) {
        pjson = new CJsonValue(JSONK_Null);
    } else if (std::strcmp(pszToken, "false") == 0 || std::strcmp(pszToken, "true") == 0) {
        pjson = CJsonValue::PNewBool(pszToken[0] == 't');
    } else {
        int64_t n = 0;
        if (FParseInt64(pszToken, &n))
            pjson = CJsonValue::PNewInt(n);
    }
    // Numbers that are not 64-bit integers, those too large included, are
    // read in double precision; the whole token must be the number.
    if (!pjson && pszToken[0] && FAllInSet(pszToken, s_szFloatChars)) {
        char *pchEnd = nullptr;
        const double g = std::strtod(pszToken, &pchEnd);
        if (*pchEnd == 0 && pchEnd != pszToken)
            pjson = CJsonValue::PNewFloat(g);
    }

    if (pjson) {
        const jsonk jsonkScalar = pjson->m_jsonk;
        Push(pjson, posStart);
        EndValue(jsonkScalar, pszToken, posLast);
    } else {
        FailRange(posStart, posLast, pszToken, "unexpected scalar");
    }
}

void CJsonReader::ReportIncomplete()
{
    const CJsonValue *pjson = PjsonTop();
    const SJsonPos posStart = m_aryStart[m_aryStart.C() - 1];
    if (pjson->m_jsonk == JSONK_Array)
        FailRange(posStart, m_posPrev, "[...", "incomplete array");
    else if (pjson->m_jsonk == JSONK_Object)
        FailRange(posStart, m_posPrev, "{...", "incomplete object");
    else
        FailRange(posStart, m_posPrev, PszFromJsonKind(pjson->m_jsonk), "incomplete");
}

void CJsonReader::Run()
{
    while (!m_fEnd && !FFailed()) {
        const int ch = ChRead();
        if (ch == 0)
            break;
        if (FIsSpace(ch))
            continue;
        if (m_fRootDone) {
            FailAt(ch, "non-whitespace character after end of initial value");
            break;
        }
        switch (ch) {
        case '"':
            ReadString(m_posPrev);
            break;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
        case 'f':
        case 'n':
        case 't':
            Unread();
            ReadScalar();
            break;
        case ':':
            if (m_aryStack.FEmpty() || PjsonTop()->m_jsonk != JSONK_Object)
                FailAt(ch, "colon found outside an object");
            break;
        case '[':
        case '{':
            if (m_aryStack.C() >= kcJsonDepthMax) {
                FailAt(ch, "nested too deeply");
                break;
            }
            Push(new CJsonValue(ch == '[' ? JSONK_Array : JSONK_Object), m_posPrev);
            if (ch == '{')
                Expect("\"}", false);
            break;
        case ']':
            if (m_aryStack.FEmpty())
                FailAt(ch, "unexpected character");
            else
                EndValue(JSONK_Array, "[...]", m_posPrev);
            break;
        case '}':
            if (m_aryStack.FEmpty())
                FailAt(ch, "unexpected character");
            else
                EndValue(JSONK_Object, "{...}", m_posPrev);
            break;
        default:
            FailAt(ch, "unexpected character");
            break;
        }
    }
    if (!FFailed() && !m_aryStack.FEmpty())
        ReportIncomplete();
}

} // namespace

void CJsonValue::Parse(CJsonValue **ppjsonResult, CInStream *pstream)
{
    ReleaseJsonValue(ppjsonResult);
    *ppjsonResult = &s_jsonEmpty;
    // One frame for the whole parse keeps the thread's scratch stack alive
    // between the frames of single tokens.
    CAllocStackFrame frame;
    {
        CJsonReader reader(pstream, ppjsonResult);
        reader.Run();
    }
}

void CJsonValue::ParseText(uint64_t cb, const char *pch, CJsonValue **ppjsonResult)
{
    CMemInStream stream(kgrfStreamDefault);
    stream.SetBlock(pch ? cb : 0, pch, false, 0);
    Parse(ppjsonResult, &stream);
}
