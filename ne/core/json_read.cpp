#include "ne/core/json.h"
#include "ne/core/stream.h"
#include "ne/core/utf.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

namespace {

// Deeper documents are refused: code that walks or frees values recurses.
constexpr int kcJsonDepthMax = 512;

constexpr char s_szFloatChars[] = "-0123456789.eE+";
constexpr int kcchUnicodeEscape = 4;

constexpr char16_t kwchHighSurrogateFirst = 0xD800;
constexpr char16_t kwchLowSurrogateFirst = 0xDC00;
constexpr char16_t kwchLowSurrogateLast = 0xDFFF;
constexpr char16_t kwchReplacement = 0xFFFD;

// Character classes, locale-independent: the document's meaning must not
// depend on the process's locale.
constexpr uint8_t kfchSpace = 0x1;      // ' ' and '\t' to '\r'
constexpr uint8_t kfchScalar = 0x2;     // letters and "-0123456789.eE+"
constexpr uint8_t kfchStringStop = 0x4; // '"', '\\', '\n' and 0 end a run of plain string bytes
constexpr uint8_t kfchFloat = 0x8;      // "-0123456789.eE+"
constexpr uint8_t kfchHex = 0x10;       // "0123456789abcdefABCDEF"

constexpr std::array<uint8_t, 256> s_mpchgrf = [] {
    std::array<uint8_t, 256> mpchgrf{};
    for (int ch = '\t'; ch <= '\r'; ++ch)
        mpchgrf[ch] |= kfchSpace;
    mpchgrf[' '] |= kfchSpace;
    for (int ch = 'a'; ch <= 'z'; ++ch)
        mpchgrf[ch] |= kfchScalar;
    for (int ch = 'A'; ch <= 'Z'; ++ch)
        mpchgrf[ch] |= kfchScalar;
    for (const char *pch = s_szFloatChars; *pch; ++pch)
        mpchgrf[uint8_t(*pch)] |= kfchScalar | kfchFloat;
    for (const char *pch = "0123456789abcdefABCDEF"; *pch; ++pch)
        mpchgrf[uint8_t(*pch)] |= kfchHex;
    for (int ch : {int('"'), int('\\'), int('\n'), 0})
        mpchgrf[ch] |= kfchStringStop;
    return mpchgrf;
}();

bool FHasClass(int ch, uint8_t grf)
{
    return (s_mpchgrf[uint8_t(ch)] & grf) != 0;
}

bool FIsPrintable(int ch)
{
    return ch >= 0x20 && ch <= 0x7E;
}

// A whole token of an optional minus and decimal digits that fits 64 bits.
bool FParseInt64(const char *pch, int cch, int64_t *pn)
{
    const char *pchEnd = pch + cch;
    const bool fNegative = pch < pchEnd && *pch == '-';
    if (fNegative)
        ++pch;
    if (pch == pchEnd)
        return false;
    // Magnitudes up to 2^63 are gathered unsigned; 2^63 itself only negative.
    constexpr uint64_t kuMagnitudeMax = uint64_t(1) << 63;
    uint64_t u = 0;
    for (; pch < pchEnd; ++pch) {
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

// A whole token of "-0123456789.eE+" that reads as a double; values beyond
// the range of doubles read as infinity or a denormal or zero.
bool FParseDouble(const char *psz, int cch, double *pg)
{
    if (cch == 0)
        return false;
    for (int ich = 0; ich < cch; ++ich) {
        if (!FHasClass(psz[ich], kfchFloat))
            return false;
    }
    const std::from_chars_result res = std::from_chars(psz, psz + cch, *pg);
    if (res.ec == std::errc() && res.ptr == psz + cch)
        return true;
    if (res.ec != std::errc::result_out_of_range)
        return false;
    // Rare: the C library gives the infinity or tiny value the token stands for.
    char *pchEnd = nullptr;
    *pg = std::strtod(psz, &pchEnd);
    return pchEnd == psz + cch;
}

struct SJsonPos
{
    int32_t line;
    int32_t column;

    bool operator==(const SJsonPos &) const = default;
};

// Where an open array or object began and where its members start.
struct SJsonOpen
{
    SJsonPos posStart;
    int32_t iMemberFirst; // into m_aryMember
};

// A member of an open object: its name (a CStr held in raw storage so the
// array may move it bit-wise) and its value, null while the name waits for it.
struct SJsonMember
{
    alignas(CStr) unsigned char abName[sizeof(CStr)];
    CJsonValue *pjson;

    CStr *PstrName() { return std::launder(reinterpret_cast<CStr *>(abName)); }
};

// The state of one parse. It never recurses: open values wait on an explicit
// stack, innermost last. Objects gather their members until they close, then
// build their map in one go. Runs on the calling thread.
//
// The reader walks the stream's current buffer through its own window
// (m_pbCur, m_pbLim), limited to the document's size, and hands the position
// back to the stream before every refill and when it is done.
class CJsonReader
{
public:
    CJsonReader(CInStream *pstream, CJsonValue **ppjsonResult)
        : m_pstream(pstream), m_ppjsonResult(ppjsonResult), m_cbSize(pstream->Size())
    {
        LoadWindow();
    }
    ~CJsonReader();
    CJsonReader(const CJsonReader &) = delete;
    CJsonReader &operator=(const CJsonReader &) = delete;

    void Run();

private:
    CJsonValue *PjsonTop() const { return m_aryStack[m_aryStack.C() - 1]; }

    // The next character, 0 at the end of the input.
    int ChRead()
    {
        if (m_pbCur == m_pbLim)
            return ChReadNextBuffer();
        return ChCount(*m_pbCur++);
    }
    // Moves the position past ch, just read.
    int ChCount(int ch)
    {
        m_posPrev = {m_line, m_column};
        if (ch == 0) {
            m_fEnd = true;
            m_pbLim = m_pbCur; // nothing more is read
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
    // cb bytes of the window, none a newline, taken at once.
    void Skip(uint64_t cb)
    {
        m_pbCur += cb;
        m_column += int32_t(cb);
        m_posPrev = {m_line, m_column - 1};
    }
    int ChReadNextBuffer();
    void SyncStream();
    void LoadWindow();
    void Unread()
    {
        --m_pbCur;
        m_line = m_posPrev.line;
        m_column = m_posPrev.column;
    }

    void AppendText(const void *pv, uint64_t cb);
    const char *PszText();
    void AppendUnits(const char16_t *pwch, int cwch);
    // The end of the run of plain string bytes at the window's start.
    const uint8_t *PbStringRunEnd() const;
    // Appends that run.
    void TakeStringRun();

    void Push(CJsonValue *pjson, SJsonPos posStart);
    bool FNamePending() const;
    void EndContainer(jsonk jsonkEnd, const char *pszText, SJsonPos posEnd);
    void EndString(const char *pch, int cch, SJsonPos posStart, SJsonPos posEnd);
    void EndValue(CJsonValue *pjson, SJsonPos posStart, const char *pchText, int cchText, SJsonPos posEnd);
    void Expect(const char *pszSet, bool fComma);
    void ReadString(SJsonPos posStart);
    bool FReadUnicodeEscape(SJsonPos posEscape, char16_t *pwch);
    void ReadScalar();
    void ReportIncomplete();

    void FailAt(int ch, const char *pszMessage);
    void FailRange(SJsonPos posStart, SJsonPos posEnd, const char *pchText, int cchText,
                   const char *pszMessage);
    void SetResult(CJsonValue *pjson);
    void FormatPos(CStr *pstr, SJsonPos posStart, SJsonPos posEnd) const;

    CInStream *m_pstream;
    CJsonValue **m_ppjsonResult;
    CAry<CJsonValue *> m_aryStack{MEMK_Json}; // each entry holds a reference
    CAry<SJsonOpen> m_aryStart{MEMK_Json};    // one per stack entry
    CAry<SJsonMember> m_aryMember{MEMK_Json}; // members of the open objects, innermost last
    CAry<char> m_aryText{MEMK_Json};          // the token or string being read
    int32_t m_line = 1;
    int32_t m_column = 1;
    SJsonPos m_posPrev = {1, 1};
    const uint8_t *m_pbCur = nullptr; // next byte of the window
    const uint8_t *m_pbLim = nullptr; // end of the window
    bool m_fEnd = false;
    bool m_fFailed = false; // the result is an Error
    bool m_fMultiLine = false;
    bool m_fRootDone = false;
    uint64_t m_cbSize;
};

CJsonReader::~CJsonReader()
{
    SyncStream();
    for (CJsonValue *&pjson : m_aryStack)
        ReleaseJsonValue(&pjson);
    for (SJsonMember &member : m_aryMember) {
        member.PstrName()->~CStr();
        ReleaseJsonValue(&member.pjson);
    }
}

// The stream's cursor moves to the window's; an unread byte may put it one
// before the window's base, which is still inside the stream's buffer.
void CJsonReader::SyncStream()
{
    const ptrdiff_t cbTaken = m_pbCur - m_pstream->m_pbCur;
    m_pstream->m_pbCur = m_pbCur;
    m_pstream->m_cbAvail -= uint64_t(cbTaken);
}

void CJsonReader::LoadWindow()
{
    m_pbCur = m_pstream->m_pbCur;
    const uint64_t ibTell = m_pstream->Tell();
    const uint64_t cbLeft = ibTell < m_cbSize ? m_cbSize - ibTell : 0;
    m_pbLim = m_pbCur + (m_pstream->m_cbAvail < cbLeft ? m_pstream->m_cbAvail : cbLeft);
}

int CJsonReader::ChReadNextBuffer()
{
    if (m_fEnd)
        return 0;
    SyncStream();
    if (m_pstream->Tell() >= m_cbSize) {
        m_fEnd = true;
        return 0;
    }
    const int ch = m_pstream->ReadU8();
    LoadWindow();
    return ChCount(ch);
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
    m_fFailed = true;
}

// The text stops at its first character 0, if any.
void CJsonReader::FailRange(SJsonPos posStart, SJsonPos posEnd, const char *pchText, int cchText,
                            const char *pszMessage)
{
    CStr strPos;
    FormatPos(&strPos, posStart, posEnd);
    CStr strMessage;
    CStr::Format(&strMessage, "%s: \"%.*s\" - %s", strPos.Psz(), pchText ? cchText : 0,
                 pchText ? pchText : "", pszMessage);
    SetResult(CJsonValue::PNewStr(JSONK_Error, std::move(strMessage)));
    m_fFailed = true;
}

void CJsonReader::Push(CJsonValue *pjson, SJsonPos posStart)
{
    m_aryStack.Append(pjson);
    m_aryStart.Append({posStart, m_aryMember.C()});
}

// A name of the innermost open object waits for its value.
bool CJsonReader::FNamePending() const
{
    const int cMember = m_aryMember.C();
    return cMember > m_aryStart[m_aryStart.C() - 1].iMemberFirst && !m_aryMember[cMember - 1].pjson;
}

void CJsonReader::Expect(const char *pszSet, bool fComma)
{
    int ch;
    do {
        ch = ChRead();
    } while (FHasClass(ch, kfchSpace));
    // The end of the input is reported by the main loop as an incomplete value.
    if (ch == 0)
        return;
    if (fComma && ch == ',')
        return;
    for (const char *pch = pszSet; *pch; ++pch) {
        if (ch == *pch) {
            Unread();
            return;
        }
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

void CJsonReader::EndContainer(jsonk jsonkEnd, const char *pszText, SJsonPos posEnd)
{
    CJsonValue *pjson = PjsonTop();
    const SJsonOpen open = m_aryStart[m_aryStart.C() - 1];
    const int cchText = int(std::strlen(pszText));

    if (pjson->m_jsonk != jsonkEnd) {
        CStr strText;
        CStr strMessage;
        CStr::Format(&strText, "end of %s", PszFromJsonKind(pjson->m_jsonk));
        CStr::Format(&strMessage, "expected end of %s", PszFromJsonKind(jsonkEnd));
        FailRange(open.posStart, posEnd, strText.Psz(), strText.Cch(), strMessage.Psz());
        return;
    }
    if (pjson->m_jsonk == JSONK_Object) {
        if (FNamePending()) {
            FailRange(open.posStart, posEnd, pszText, cchText, "missing object value after key");
            return;
        }
        // Members go in in document order, so the first of a name wins.
        const int cMember = m_aryMember.C() - open.iMemberFirst;
        pjson->ReserveMembers(cMember);
        for (int iMember = open.iMemberFirst; iMember < m_aryMember.C(); ++iMember) {
            SJsonMember &member = m_aryMember[iMember];
            CStr *pstrName = member.PstrName();
            pjson->FAddMember(std::move(*pstrName), member.pjson);
            pstrName->~CStr();
        }
        m_aryMember.m_c = open.iMemberFirst;
    }
    --m_aryStack.m_c;
    --m_aryStart.m_c;
    EndValue(pjson, open.posStart, pszText, cchText, posEnd);
}

// A closed string: a member name when the innermost open value is an object
// waiting for one, else a value.
void CJsonReader::EndString(const char *pch, int cch, SJsonPos posStart, SJsonPos posEnd)
{
    if (!m_aryStack.FEmpty() && PjsonTop()->m_jsonk == JSONK_Object && !FNamePending()) {
        SJsonMember *pmember = m_aryMember.PAppend();
        new (pmember->abName) CStr(pch, uint64_t(cch));
        pmember->pjson = nullptr;
        Expect(":", false);
        return;
    }
    EndValue(CJsonValue::PNewStr(JSONK_String, CStr(pch, uint64_t(cch))), posStart, pch, cch, posEnd);
}

// A complete value, no longer on the stack, goes to its parent. Takes over
// the reference on pjson.
void CJsonReader::EndValue(CJsonValue *pjson, SJsonPos posStart, const char *pchText, int cchText,
                           SJsonPos posEnd)
{
    if (m_aryStack.FEmpty()) {
        SetResult(pjson);
        m_fRootDone = true;
        return;
    }

    CJsonValue *pjsonParent = PjsonTop();
    if (pjsonParent->m_jsonk == JSONK_Array) {
        pjsonParent->AppendElement(pjson);
        Expect("]", true);
    } else if (pjsonParent->m_jsonk == JSONK_Object) {
        if (FNamePending()) {
            m_aryMember[m_aryMember.C() - 1].pjson = pjson;
            Expect("}", true);
        } else {
            // Never a string: in a name's place EndString took it as the name.
            FailRange(posStart, posEnd, pchText, cchText, "expected string");
            ReleaseJsonValue(&pjson);
        }
    } else {
        FailRange(posStart, posEnd, pchText, cchText, "not within an array or object");
        ReleaseJsonValue(&pjson);
    }
}

bool CJsonReader::FReadUnicodeEscape(SJsonPos posEscape, char16_t *pwch)
{
    char achText[2 + kcchUnicodeEscape + 1] = {'\\', 'u'};
    unsigned int wch = 0;
    for (int ich = 0; ich < kcchUnicodeEscape; ++ich) {
        const int ch = ChRead();
        if (ch == 0) {
            FailRange(posEscape, m_posPrev, achText, 2 + ich, "less than 4 characters after \\u");
            return false;
        }
        if (!FHasClass(ch, kfchHex)) {
            FailAt(ch, "expected hexadecimal character");
            return false;
        }
        achText[2 + ich] = char(ch);
        const unsigned int nDigit = ch <= '9' ? unsigned(ch - '0') : unsigned((ch | 0x20) - 'a' + 10);
        wch = wch * 16 + nDigit;
    }
    *pwch = char16_t(wch);
    return true;
}

// Texts longer than the largest array less a terminator are cut.
void CJsonReader::AppendText(const void *pv, uint64_t cb)
{
    const uint64_t cbRoom = uint64_t(kcAryMax - 1 - m_aryText.C());
    m_aryText.AppendBytes(int(cb < cbRoom ? cb : cbRoom), pv);
}

// A terminator after the text, outside its count.
const char *CJsonReader::PszText()
{
    m_aryText.Reserve(m_aryText.C() + 1);
    m_aryText.m_pv[m_aryText.C()] = 0;
    return m_aryText.m_pv;
}

// Appends UTF-16 units as UTF-8; an unpaired surrogate becomes U+FFFD so the
// text stays valid UTF-8.
void CJsonReader::AppendUnits(const char16_t *pwch, int cwch)
{
    char16_t wchReplacement = kwchReplacement;
    if (cwch == 1 && *pwch >= kwchHighSurrogateFirst && *pwch <= kwchLowSurrogateLast)
        pwch = &wchReplacement;
    char ach[8];
    AppendText(ach, Utf8FromUtf16(uint64_t(cwch), pwch, sizeof(ach), ach));
}

const uint8_t *CJsonReader::PbStringRunEnd() const
{
    const uint8_t *pb = m_pbCur;
    while (pb < m_pbLim && !FHasClass(*pb, kfchStringStop))
        ++pb;
    return pb;
}

void CJsonReader::TakeStringRun()
{
    const uint8_t *pb = PbStringRunEnd();
    const uint64_t cb = uint64_t(pb - m_pbCur);
    if (cb == 0)
        return;
    AppendText(m_pbCur, cb);
    Skip(cb);
}

void CJsonReader::ReadString(SJsonPos posStart)
{
    // Most strings have no escape and end inside the window: their text is
    // taken where it lies.
    const uint8_t *pb = PbStringRunEnd();
    if (pb < m_pbLim && *pb == '"' && uint64_t(pb - m_pbCur) < uint64_t(kcAryMax)) {
        const char *pch = reinterpret_cast<const char *>(m_pbCur);
        const int cch = int(pb - m_pbCur);
        Skip(uint64_t(cch) + 1);
        EndString(pch, cch, posStart, m_posPrev);
        return;
    }

    m_aryText.m_c = 0;
    // A high surrogate waits for the escape of its low half.
    char16_t wchHigh = 0;
    bool fClosed = false;
    while (!m_fFailed) {
        if (!wchHigh)
            TakeStringRun();
        int ch = ChRead();
        if (ch == 0)
            break;
        if (ch == '"') {
            fClosed = true;
            break;
        }
        if (ch != '\\') {
            if (wchHigh) {
                AppendUnits(&wchHigh, 1);
                wchHigh = 0;
            }
            const char chText = char(ch);
            AppendText(&chText, 1);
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
            AppendUnits(awchPair, 2);
            wchHigh = 0;
            continue;
        }
        if (wchHigh) {
            AppendUnits(&wchHigh, 1);
            wchHigh = 0;
        }
        if (wch >= kwchHighSurrogateFirst && wch < kwchLowSurrogateFirst)
            wchHigh = wch;
        else
            AppendUnits(&wch, 1);
    }
    if (wchHigh)
        AppendUnits(&wchHigh, 1);
    if (m_fFailed)
        return;
    if (!fClosed)
        FailRange(posStart, m_posPrev, m_aryText.m_pv, m_aryText.C(), "incomplete string");
    else
        EndString(m_aryText.m_pv, m_aryText.C(), posStart, m_posPrev);
}

void CJsonReader::ReadScalar()
{
    m_aryText.m_c = 0;
    const SJsonPos posStart = {m_line, m_column};
    SJsonPos posLast = posStart;
    for (;;) {
        const uint8_t *pb = m_pbCur;
        while (pb < m_pbLim && FHasClass(*pb, kfchScalar))
            ++pb;
        if (pb != m_pbCur) {
            AppendText(m_pbCur, uint64_t(pb - m_pbCur));
            Skip(uint64_t(pb - m_pbCur));
            posLast = m_posPrev;
        }
        const int ch = ChRead();
        if (ch == 0)
            break;
        // A colon ends the token too, so a number used as a member name is
        // reported as the missing string it is.
        if (FHasClass(ch, kfchSpace) || ch == ',' || ch == ']' || ch == '}' || ch == ':') {
            Unread();
            break;
        }
        if (!FHasClass(ch, kfchScalar)) {
            FailAt(ch, "unexpected scalar character");
            return;
        }
        const char chToken = char(ch);
        AppendText(&chToken, 1);
        posLast = m_posPrev;
    }
    // Terminated for the C library's number reader.
    const char *pchToken = PszText();
    const int cchToken = m_aryText.C();

    CJsonValue *pjson = nullptr;
    int64_t n = 0;
    double g = 0;
    if (cchToken == 4 && std::memcmp(pchToken, "null", 4) == 0) {
        pjson = new CJsonValue(JSONK_Null);
    } else if (cchToken == 4 && std::memcmp(pchToken, "true", 4) == 0) {
        pjson = CJsonValue::PNewBool(true);
    } else if (cchToken == 5 && std::memcmp(pchToken, "false", 5) == 0) {
        pjson = CJsonValue::PNewBool(false);
    } else if (FParseInt64(pchToken, cchToken, &n)) {
        pjson = CJsonValue::PNewInt(n);
    } else if (FParseDouble(pchToken, cchToken, &g)) {
        // Numbers that are not 64-bit integers, those too large included,
        // are read in double precision.
        pjson = CJsonValue::PNewFloat(g);
    }

    if (pjson)
        EndValue(pjson, posStart, pchToken, cchToken, posLast);
    else
        FailRange(posStart, posLast, pchToken, cchToken, "unexpected scalar");
}

void CJsonReader::ReportIncomplete()
{
    const CJsonValue *pjson = PjsonTop();
    const SJsonPos posStart = m_aryStart[m_aryStart.C() - 1].posStart;
    if (pjson->m_jsonk == JSONK_Array) {
        FailRange(posStart, m_posPrev, "[...", 4, "incomplete array");
    } else if (pjson->m_jsonk == JSONK_Object) {
        FailRange(posStart, m_posPrev, "{...", 4, "incomplete object");
    } else {
        const char *pszKind = PszFromJsonKind(pjson->m_jsonk);
        FailRange(posStart, m_posPrev, pszKind, int(std::strlen(pszKind)), "incomplete");
    }
}

void CJsonReader::Run()
{
    while (!m_fEnd && !m_fFailed) {
        const int ch = ChRead();
        if (ch == 0)
            break;
        if (FHasClass(ch, kfchSpace))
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
                EndContainer(JSONK_Array, "[...]", m_posPrev);
            break;
        case '}':
            if (m_aryStack.FEmpty())
                FailAt(ch, "unexpected character");
            else
                EndContainer(JSONK_Object, "{...}", m_posPrev);
            break;
        default:
            FailAt(ch, "unexpected character");
            break;
        }
    }
    if (!m_fFailed && !m_aryStack.FEmpty())
        ReportIncomplete();
}

} // namespace

void CJsonValue::Parse(CJsonValue **ppjsonResult, CInStream *pstream)
{
    ReleaseJsonValue(ppjsonResult);
    *ppjsonResult = &s_jsonEmpty;
    CJsonReader reader(pstream, ppjsonResult);
    reader.Run();
}

void CJsonValue::ParseText(uint64_t cb, const char *pch, CJsonValue **ppjsonResult)
{
    CMemInStream stream(kgrfStreamDefault);
    stream.SetBlock(pch ? cb : 0, pch, false, 0);
    Parse(ppjsonResult, &stream);
}
