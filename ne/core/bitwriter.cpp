#include "ne/core/bitstream.h"
#include "ne/core/str.h"
#include "ne/math/quat.h"
#include "ne/math/scalar.h"
#include "ne/math/vec.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr float kflOptEpsilon = 0.001f; // "unchanged" band of optional floats
constexpr int kcchCStrMax = 255;        // longer strings are cut

uint32_t BitsOfFloat(float x)
{
    return std::bit_cast<uint32_t>(x);
}

uint16_t HalfOf(float x)
{
    uint16_t h;
    HalfFromFloat(h, x);
    return h;
}

float ClampUnit(float x)
{
    return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
}

bool FInRange(float x, const SQuantRange &range)
{
    return x >= range.m_min && x <= range.m_max; // false for NaN
}

// Length and direction of a scaled-direction field; a length within 1e-4 of
// zero gives the fallback direction.
void SplitScaledDir(const SVec4 &v, const SVec4 &dirFallback, float &len, SVec4 &dir)
{
    len = Length(v);
    if (std::fabs(len) <= g_flNearlyZero) {
        dir = dirFallback;
        return;
    }
    dir = {v.x / len, v.y / len, v.z / len, 0.0f};
}

} // namespace

CBitWriter::CBitWriter(uint32_t *pw, int cWordMax)
    : m_cWordMax(cWordMax > 0 ? uint32_t(cWordMax) : 0), m_pw(pw)
{
}

void CBitWriter::ReserveTail(int cbit)
{
    if (m_cWordMax > 0)
        --m_cWordMax;
    if (m_iWord > m_cWordMax)
        m_iWord = m_cWordMax;
    m_cbitReserve = cbit;
}

uint32_t CBitWriter::AlignToWord()
{
    const int cbitPad = (32 - (m_cbitTotal & 31)) & 31;
    WriteBits(0, cbitPad);
    return m_iWord;
}

void CBitWriter::PatchBits(uint32_t ibit, uint32_t v, int n)
{
    if (n <= 0 || n > 32 || m_cWordMax == 0 || uint64_t(ibit) + uint64_t(n) > uint64_t(uint32_t(m_cbitTotal)))
        return;
    m_pw[m_iWord] = uint32_t(m_acc >> 32);
    const uint32_t iw = ibit / 32 < m_cWordMax - 1 ? ibit / 32 : m_cWordMax - 1;
    const uint64_t ibitInPair = uint64_t(ibit) - uint64_t(iw) * 32;
    if (ibitInPair + uint64_t(n) <= 64) { // else the position lies in lost output
        uint64_t pair = (uint64_t(m_pw[iw]) << 32) | m_pw[iw + 1];
        const int shift = int(64 - ibitInPair - uint64_t(n));
        const uint64_t mask = ((n == 32 ? 0xffffffffull : (1ull << n) - 1)) << shift;
        pair = (pair & ~mask) | ((uint64_t(v) << shift) & mask);
        m_pw[iw] = uint32_t(pair >> 32);
        m_pw[iw + 1] = uint32_t(pair);
    }
    m_acc = uint64_t(m_pw[m_iWord]) << 32;
}

void CBitWriter::WriteBits(uint32_t v, int n)
{
    if (n <= 0)
        return;
    if (n > 32)
        n = 32;
    if (!m_prange)
        m_cbitReserve -= n;
    m_cbitPending += n;
    const uint64_t mask = n == 32 ? 0xffffffffull : (1ull << n) - 1;
    m_acc |= (uint64_t(v) & mask) << (64 - m_cbitPending);
    if (m_cbitPending >= 32) {
        m_pw[m_iWord] = uint32_t(m_acc >> 32);
        // At the capacity every further word lands in the spare word.
        m_iWord = m_iWord + 1 < m_cWordMax ? m_iWord + 1 : m_cWordMax;
        m_acc <<= 32;
        m_cbitPending -= 32;
    }
    m_cbitTotal += n;
}

void CBitWriter::WriteBits64(uint64_t v, int n)
{
    if (n <= 32) {
        WriteBits(uint32_t(v), n);
        return;
    }
    WriteBits(uint32_t(v), 32);
    WriteBits(uint32_t(v >> 32), n - 32);
}

void CBitWriter::WriteWords(const uint32_t *aw, int cw)
{
    for (int i = 0; i < cw; ++i)
        WriteBits(aw[i], 32);
}

void CBitWriter::WriteHalf(float x)
{
    WriteBits(HalfOf(x), 16);
}

void CBitWriter::WriteQuantizedFloat(float x, const SQuantRange &range)
{
    WriteBits(QuantizeFloat(x, range), range.m_cbit);
}

void CBitWriter::WriteQuantizedFloatOpt(float x, float xDefault, const SQuantRange &range)
{
    if (std::fabs(x - xDefault) < kflOptEpsilon) {
        WriteBits(1, 1);
        return;
    }
    WriteBits(0, 1);
    WriteQuantizedFloat(x, range);
}

void CBitWriter::WriteVec3Raw(const SVec4 &v)
{
    WriteBits(BitsOfFloat(v.x), 32);
    WriteBits(BitsOfFloat(v.y), 32);
    WriteBits(BitsOfFloat(v.z), 32);
}

void CBitWriter::WriteWords4(const SVec4 &v)
{
    WriteVec3Raw(v);
    WriteBits(BitsOfFloat(v.w), 32);
}

void CBitWriter::WriteQuantizedVec3(const SVec4 &pos, const SQuantRange *arange)
{
    if (!FInRange(pos.x, arange[0]) || !FInRange(pos.y, arange[1]) || !FInRange(pos.z, arange[2])) {
        WriteBits(0, 1);
        WriteVec3Raw(pos);
        return;
    }
    WriteBits(1, 1);
    WriteQuantizedFloat(pos.x, arange[0]);
    WriteQuantizedFloat(pos.y, arange[1]);
    WriteQuantizedFloat(pos.z, arange[2]);
}

void CBitWriter::WriteQuantizedDir(const SVec4 &dir, const SQuantRange &range)
{
    WriteQuantizedFloat(ClampUnit(dir.x), range);
    WriteQuantizedFloat(ClampUnit(dir.y), range);
    WriteBits(dir.z >= 0.0f ? 1 : 0, 1);
}

void CBitWriter::WriteScaledDir(const SVec4 &v, const SQuantRange &range)
{
    float len;
    SVec4 dir;
    SplitScaledDir(v, g_vecZero, len, dir);
    WriteHalf(len);
    WriteQuantizedDir(dir, range);
}

void CBitWriter::WriteScaledDirOpt(const SVec4 &v, const SVec4 &vDefault, const SQuantRange &range)
{
    float len, lenDefault;
    SVec4 dir, dirDefault;
    SplitScaledDir(v, g_vecXAxis, len, dir);
    SplitScaledDir(vDefault, g_vecXAxis, lenDefault, dirDefault);
    const bool fUnchanged =
        HalfOf(len) == HalfOf(lenDefault) &&
        QuantizeFloat(ClampUnit(dir.x), range) == QuantizeFloat(ClampUnit(dirDefault.x), range) &&
        QuantizeFloat(ClampUnit(dir.y), range) == QuantizeFloat(ClampUnit(dirDefault.y), range) &&
        (dir.z >= 0.0f) == (dirDefault.z >= 0.0f);
    if (fUnchanged) {
        WriteBits(1, 1);
        return;
    }
    WriteBits(0, 1);
    WriteHalf(len);
    WriteQuantizedDir(dir, range);
}

void CBitWriter::WriteQuat(const SQuat &q, const SQuantRange &format)
{
    const int cbit = format.m_cbit < kcbitQuatFieldMax ? format.m_cbit : kcbitQuatFieldMax;
    WriteBits64(PackQuatSmallest3(q, cbit), 3 * cbit + 2);
}

void CBitWriter::WriteRangedInt(int v, int min, int max)
{
    const int64_t c = int64_t(max) - min - 1;
    WriteBits(uint32_t(int64_t(v) - min), BitLen(c));
}

void CBitWriter::WriteRangedIntIncl(int v, int min, int max)
{
    const int64_t d = int64_t(max) - min;
    WriteBits(uint32_t(int64_t(v) - min), BitLen(d));
}

void CBitWriter::WriteOffsetBits(int v, int n, int base)
{
    WriteBits(uint32_t(v) - uint32_t(base), n);
}

void CBitWriter::WriteMaskedBits(uint64_t v, uint64_t mask)
{
    uint64_t field = 0;
    int i = 0;
    for (uint64_t m = mask; m; m &= m - 1, ++i)
        field |= uint64_t((v & (m & -m)) != 0) << i;
    WriteBits64(field, i);
}

void CBitWriter::WriteIndexOf(uint64_t v, int n, const uint64_t *table)
{
    if (n < 0)
        n = 0;
    const int cbit = BitLen(n);
    for (int i = 0; i < n; ++i) {
        if (table[i] == v) {
            WriteBits(uint32_t(i), cbit);
            return;
        }
    }
    WriteBits(uint32_t(n), cbit);
    WriteBits64(v, 64);
}

void CBitWriter::WriteBytes(int cb, const void *pv)
{
    const uint8_t *pb = static_cast<const uint8_t *>(pv);
    for (int i = 0; i < cb; ++i)
        WriteBits(pb[i], 8);
}

void CBitWriter::WriteBitArray(const uint32_t *pw, int cbit)
{
    if (cbit <= 0)
        return;
    WriteWords(pw, cbit / 32);
    if (cbit % 32)
        WriteBits(pw[cbit / 32], cbit % 32);
}

void CBitWriter::WriteBoundedString(const char *psz, int cbBuffer)
{
    if (cbBuffer < 1)
        return;
    const size_t cch = psz ? std::strlen(psz) : 0;
    const int cb = cch < size_t(cbBuffer - 1) ? int(cch) : cbBuffer - 1;
    WriteBits(uint32_t(cb), BitLen(cbBuffer));
    // Little-endian words built from the text itself: never reads past it.
    for (int ib = 0; ib < cb; ib += 4) {
        const int cbWord = cb - ib < 4 ? cb - ib : 4;
        uint32_t w = 0;
        for (int j = 0; j < cbWord; ++j)
            w |= uint32_t(uint8_t(psz[ib + j])) << (8 * j);
        WriteBits(w, 8 * cbWord);
    }
}

void CBitWriter::WriteCStr(const CStr &str)
{
    const int cch = str.Cch() < kcchCStrMax ? str.Cch() : kcchCStrMax;
    WriteBits(uint32_t(cch), 8);
    const char *pch = str.Psz();
    for (int i = 0; i < cch; ++i)
        WriteBits(uint8_t(pch[i]), 7);
}

void CBitWriter::WriteU128(const uint32_t *aw)
{
    WriteWords(aw, 4);
}

void CBitWriter::WriteU256(const uint32_t *aw)
{
    WriteWords(aw, 8);
}

void CBitWriterRange::Clear()
{
    m_ibitStart = 0;
    m_pwriter = nullptr;
}

void CBitWriterRange::Bind(CBitWriter &writer)
{
    m_ibitStart = uint32_t(writer.m_cbitTotal);
    m_pwriter = &writer;
    writer.m_prange = this;
}

void CBitWriterRange::Unbind()
{
    if (m_pwriter && m_pwriter->m_prange == this)
        m_pwriter->m_prange = nullptr;
}

int CBitWriterRange::BitsSince() const
{
    return m_pwriter ? m_pwriter->m_cbitTotal - int(m_ibitStart) : 0;
}

bool CBitWriterRange::FOverflowed() const
{
    if (!m_pwriter)
        return false;
    const uint32_t cbitUsed = uint32_t(m_pwriter->m_cbitReserve) + uint32_t(m_pwriter->m_cbitTotal);
    return cbitUsed > m_pwriter->m_cWordMax * 32u;
}

bool CBitWriterRange::FRollbackIfOverflowed()
{
    if (!FOverflowed())
        return false;
    CBitWriter &writer = *m_pwriter;
    // A start already past the capacity has lost its word to the spare.
    const uint32_t iw = m_ibitStart / 32 < writer.m_cWordMax ? m_ibitStart / 32 : writer.m_cWordMax;
    const int cbitKept = int(m_ibitStart % 32);
    writer.m_iWord = iw;
    writer.m_cbitTotal = int32_t(m_ibitStart);
    writer.m_cbitPending = cbitKept;
    writer.m_acc = cbitKept ? (uint64_t(writer.m_pw[iw]) << 32) & (~0ull << (64 - cbitKept)) : 0;
    return true;
}
