#include "ne/core/bitset.h"
#include "ne/core/json.h"
#include "ne/core/stream.h"
#include "ne/core/utf.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kcchIndentMax = 100;
constexpr char s_szIndent[kcchIndentMax + 1] = "                                                  "
                                               "                                                  ";
static_assert(sizeof(s_szIndent) == kcchIndentMax + 1 && s_szIndent[kcchIndentMax - 1] == ' ');

// Room for any integer and most fixed-point numbers; longer ones are formatted
// into a string instead.
constexpr int kcchNumberBuf = 64;

// Largest doubles that truncate into an int64 without overflow.
constexpr double kgInt64Above = 9223372036854775808.0;

// Bytes of a UTF-8 sequence by its lead byte; 0 for a byte that cannot lead.
int CbUtf8Sequence(uint8_t b)
{
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF)
        return 3;
    if (b >= 0xF0 && b <= 0xF4)
        return 4;
    return 0;
}

// Collects output so runs of plain characters reach the stream in one write.
class CWriteBuf
{
public:
    explicit CWriteBuf(COutStream *pstream) : m_pstream(pstream) {}
    ~CWriteBuf() { Flush(); }

    void Add(char ch)
    {
        if (m_cch == kcchBuf)
            Flush();
        m_ach[m_cch++] = ch;
    }
    void AddUnitEscape(uint32_t wch)
    {
        char ach[8];
        std::snprintf(ach, sizeof(ach), "\\u%04x", unsigned(wch & 0xFFFF));
        for (int ich = 0; ich < 6; ++ich)
            Add(ach[ich]);
    }
    void Flush()
    {
        m_pstream->Write(m_cch, m_ach);
        m_cch = 0;
    }

private:
    static constexpr int kcchBuf = 256;
    COutStream *m_pstream;
    int m_cch = 0;
    char m_ach[kcchBuf];
};

// Writes one character that is not printable ASCII as \u escapes of its
// UTF-16 units; answers the bytes consumed. A byte that does not begin a valid
// sequence, or a code point the decoder rejects, becomes an escape of itself.
int CbWriteEscapedChar(CWriteBuf *pbuf, const uint8_t *pb, int cbLeft)
{
    int cbSeq = CbUtf8Sequence(pb[0]);
    bool fValid = cbSeq > 0 && cbSeq <= cbLeft;
    for (int ib = 1; fValid && ib < cbSeq; ++ib)
        fValid = (pb[ib] & 0xC0) == 0x80;
    if (fValid) {
        char achSeq[5] = {};
        std::memcpy(achSeq, pb, size_t(cbSeq));
        char16_t wch = 0;
        int cbDecoded = DecodeUtf8Char(achSeq, &wch);
        if (cbDecoded == cbSeq) {
            pbuf->AddUnitEscape(wch);
            return cbSeq;
        }
        // The decoder hands back characters above U+FFFF as their lead byte;
        // the converter gives their surrogate pair.
        char16_t awch[3];
        if (cbDecoded == 1 && cbSeq == 4 && Utf16FromUtf8(4, achSeq, 3, awch) == 2) {
            pbuf->AddUnitEscape(awch[0]);
            pbuf->AddUnitEscape(awch[1]);
            return cbSeq;
        }
    }
    pbuf->AddUnitEscape(pb[0]);
    return 1;
}

} // namespace

void CJsonWriter::WriteText(const char *psz)
{
    m_pstream->Write(int32_t(std::strlen(psz)), psz);
}

void CJsonWriter::WriteIndent()
{
    m_pstream->WriteU8('\n');
    int cch = m_depth < kcchIndentMax ? m_depth : kcchIndentMax;
    m_pstream->Write(cch, s_szIndent);
}

void CJsonWriter::WriteQuoted(int cb, const char *pch)
{
    CWriteBuf buf(m_pstream);
    buf.Add('"');
    const auto *pb = reinterpret_cast<const uint8_t *>(pch);
    for (int ib = 0; ib < cb;) {
        const uint8_t b = pb[ib];
        char chEscape = 0;
        switch (b) {
        case '\b':
            chEscape = 'b';
            break;
        case '\t':
            chEscape = 't';
            break;
        case '\n':
            chEscape = 'n';
            break;
        case '\f':
            chEscape = 'f';
            break;
        case '\r':
            chEscape = 'r';
            break;
        case '"':
        case '/':
        case '\\':
            chEscape = char(b);
            break;
        default:
            break;
        }
        if (chEscape) {
            buf.Add('\\');
            buf.Add(chEscape);
            ++ib;
        } else if (b >= 0x20 && b <= 0x7E) {
            buf.Add(char(b));
            ++ib;
        } else {
            ib += CbWriteEscapedChar(&buf, pb + ib, cb - ib);
        }
    }
    buf.Add('"');
}

void CJsonWriter::WriteString(int cb, const char *pch)
{
    WriteSeparator();
    WriteQuoted(cb, pch);
    SetPending();
}

void CJsonWriter::WriteKey(const char *pszName)
{
    WriteSeparator();
    WriteQuoted(pszName ? int(std::strlen(pszName)) : 0, pszName);
    m_pstream->WriteU8(':');
    if (m_grfFormat & kfJsonSpaceAfterColon)
        m_pstream->WriteU8(' ');
    m_fPending = 0;
}

void CJsonWriter::WriteSeparator()
{
    if (m_fPending) {
        m_pstream->WriteU8(',');
        if (m_grfFormat & kfJsonPretty)
            WriteIndent();
        else if (m_grfFormat & kfJsonSpaceAfterComma)
            m_pstream->WriteU8(' ');
    }
    m_fPending = 0;
}

void CJsonWriter::WriteNumber(double g, int nPrecision)
{
    // JSON has no spelling for infinities or NaN.
    if (!std::isfinite(g)) {
        WriteText("null");
        return;
    }
    char ach[kcchNumberBuf];
    int cch;
    if (nPrecision == 0) {
        double gTrunc = std::trunc(g);
        int64_t n =
            gTrunc >= kgInt64Above ? INT64_MAX : (gTrunc < -kgInt64Above ? INT64_MIN : int64_t(gTrunc));
        cch = std::snprintf(ach, sizeof(ach), "%" PRId64, n);
    } else if (nPrecision > 0) {
        cch = std::snprintf(ach, sizeof(ach), "%.*f", nPrecision, g);
    } else {
        cch = std::snprintf(ach, sizeof(ach), "%f", g);
    }
    if (cch >= 0 && cch < int(sizeof(ach))) {
        m_pstream->Write(cch, ach);
        return;
    }
    CStr str;
    if (nPrecision > 0)
        CStr::Format(&str, "%.*f", nPrecision, g);
    else
        CStr::Format(&str, "%f", g);
    WriteText(str.Psz());
}

void CJsonWriter::WriteKeyNull(const char *pszName)
{
    WriteKey(pszName);
    WriteText("null");
    SetPending();
}

void CJsonWriter::WriteKeyBool(const char *pszName, bool f)
{
    WriteKey(pszName);
    WriteText(f ? "true" : "false");
    SetPending();
}

void CJsonWriter::WriteKeyInt(const char *pszName, int32_t n)
{
    WriteKeyI64(pszName, n);
}

void CJsonWriter::WriteKeyUInt(const char *pszName, uint32_t n)
{
    WriteKeyU64(pszName, n);
}

void CJsonWriter::WriteKeyI64(const char *pszName, int64_t n)
{
    WriteKey(pszName);
    char ach[kcchNumberBuf];
    m_pstream->Write(std::snprintf(ach, sizeof(ach), "%" PRId64, n), ach);
    SetPending();
}

void CJsonWriter::WriteKeyU64(const char *pszName, uint64_t n)
{
    WriteKey(pszName);
    char ach[kcchNumberBuf];
    m_pstream->Write(std::snprintf(ach, sizeof(ach), "%" PRIu64, n), ach);
    SetPending();
}

void CJsonWriter::WriteKeyFloat(const char *pszName, double g, int nPrecision)
{
    WriteKey(pszName);
    WriteNumber(g, nPrecision);
    SetPending();
}

void CJsonWriter::WriteKeyString(const char *pszName, const char *psz)
{
    WriteKey(pszName);
    if (psz)
        WriteQuoted(int(std::strlen(psz)), psz);
    else
        WriteText("null");
    SetPending();
}

void CJsonWriter::WriteKeyCStr(const char *pszName, const CStr &str)
{
    WriteKeyString(pszName, str.Psz());
}

void CJsonWriter::WriteKeyBits(const char *pszName, const CBitSet &bits)
{
    WriteKey(pszName);
    CWriteBuf buf(m_pstream);
    buf.Add('"');
    for (int i = 0; i < bits.CBit(); ++i)
        buf.Add(bits.FIsSet(i) ? '1' : '0');
    buf.Add('"');
    buf.Flush();
    SetPending();
}

void CJsonWriter::WriteKeyRaw(const char *pszName, int cb, const char *pch)
{
    WriteKey(pszName);
    if (cb <= 0 || !pch)
        WriteText("null");
    else
        m_pstream->Write(cb, pch);
    SetPending();
}

void CJsonWriter::WriteSz(const char *psz)
{
    WriteSeparator();
    if (psz)
        WriteQuoted(int(std::strlen(psz)), psz);
    else
        WriteText("null");
    SetPending();
}

void CJsonWriter::WriteCStr(const CStr &str)
{
    WriteSz(str.Psz());
}

void CJsonWriter::WriteVecXyz(double x, double y, double z, int nPrecision)
{
    BeginContainer(kJsonContainerObject, nullptr);
    WriteKeyFloat("x", x, nPrecision);
    WriteKeyFloat("y", y, nPrecision);
    WriteKeyFloat("z", z, nPrecision);
    EndContainer(kJsonContainerObject);
}

void CJsonWriter::BeginContainer(int kind, const char *pszName)
{
    const bool fObject = kind == kJsonContainerObject;
    if (pszName && pszName[0])
        WriteKey(pszName);
    WriteSeparator();
    if (m_grfFormat & (fObject ? kfJsonNewlineBeforeObjectOpen : kfJsonNewlineBeforeArrayOpen))
        m_pstream->WriteU8('\n');
    m_pstream->WriteU8(fObject ? '{' : '[');
    ++m_depth;
    if (m_grfFormat & kfJsonPretty) {
        WriteIndent();
    } else {
        if (m_grfFormat & (fObject ? kfJsonSpaceAfterObjectOpen : kfJsonSpaceAfterArrayOpen))
            m_pstream->WriteU8(' ');
        if (m_grfFormat & (fObject ? kfJsonNewlineAfterObjectOpen : kfJsonNewlineAfterArrayOpen))
            m_pstream->WriteU8('\n');
    }
    m_fPending = 0;
}

void CJsonWriter::EndContainer(int kind)
{
    const bool fObject = kind == kJsonContainerObject;
    if (m_depth > 0)
        --m_depth;
    if (m_grfFormat & kfJsonPretty) {
        WriteIndent();
    } else {
        if (m_grfFormat & (fObject ? kfJsonSpaceBeforeObjectClose : kfJsonSpaceBeforeArrayClose))
            m_pstream->WriteU8(' ');
        if (m_grfFormat & (fObject ? kfJsonNewlineBeforeObjectClose : kfJsonNewlineBeforeArrayClose))
            m_pstream->WriteU8('\n');
    }
    m_pstream->WriteU8(fObject ? '}' : ']');
    if (m_grfFormat & (fObject ? kfJsonNewlineAfterObjectClose : kfJsonNewlineAfterArrayClose))
        m_pstream->WriteU8('\n');
    m_fPending = 1;
}

void CJsonWriter::WriteFormat(const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    CStr str;
    CStr::FormatV(&str, pszFormat, args);
    va_end(args);
    WriteText(str.Psz());
}
