#include "ne/core/bitstream.h"
#include "ne/core/str.h"
#include "ne/math/quat.h"
#include "ne/math/scalar.h"
#include "ne/math/vec.h"

#include <bit>
#include <cmath>
#include <cstring>

CBitReader::CBitReader(const uint32_t *pw, int cWord) : m_cWord(cWord > 0 ? cWord : 0), m_pw(pw) {}

void CBitReader::MarkBad()
{
    m_fBad = true;
    m_acc = 0;
}

void CBitReader::Seek(uint32_t ibit)
{
    m_iWord = ibit / 32;
    m_cbitUsed = int32_t(ibit % 32);
    m_cbitTotal = int32_t(ibit);
    if (uint64_t(ibit) > uint64_t(m_cWord) * 32) {
        MarkBad();
        return;
    }
    if (m_cbitUsed == 0) {
        m_cbitUsed = 32;
        m_acc = 0;
        return;
    }
    m_acc = uint32_t(uint64_t(m_pw[ibit / 32]) << m_cbitUsed);
    m_iWord = ibit / 32 + 1;
}

void CBitReader::SetStart(int ibit)
{
    m_ibitStart = ibit;
    m_fRewound = false;
}

void CBitReader::ResetStart()
{
    m_ibitStart = -1;
    m_fRewound = false;
}

void CBitReader::Rewind()
{
    Seek(uint32_t(m_ibitStart));
    m_fRewound = true;
}

void CBitReader::AlignToWord()
{
    if (m_cbitUsed % 32)
        ReadBits(32 - m_cbitUsed);
}

uint32_t CBitReader::ReadBits(int n)
{
    if (n <= 0 || n > 32) {
        if (n != 0)
            MarkBad();
        return 0;
    }
    m_cbitTotal += n;
    if (m_fBad)
        return 0;
    m_cbitUsed += n;
    if (m_cbitUsed <= 32) {
        m_acc <<= n;
    } else {
        m_cbitUsed -= 32;
        if (m_iWord >= uint32_t(m_cWord)) {
            MarkBad(); // the bits lie past the end of the buffer
            return 0;
        }
        m_acc = (m_acc << n) | (uint64_t(m_pw[m_iWord]) << m_cbitUsed);
        ++m_iWord;
    }
    const uint32_t v = uint32_t(m_acc >> 32);
    m_acc &= 0xffffffffull;
    return v;
}

uint64_t CBitReader::ReadBits64(int n)
{
    if (n <= 32)
        return ReadBits(n);
    const uint64_t lo = ReadBits(32);
    return lo | (uint64_t(ReadBits(n - 32)) << 32);
}

void CBitReader::ReadWords(uint32_t *aw, int cw)
{
    for (int i = 0; i < cw; ++i)
        aw[i] = ReadBits(32);
}

float CBitReader::ReadFloat()
{
    return std::bit_cast<float>(ReadBits(32));
}

float CBitReader::ReadHalf()
{
    return FloatFromHalf(uint16_t(ReadBits(16)));
}

float CBitReader::ReadQuantizedFloat(const SQuantRange &range)
{
    return DequantizeFloat(ReadBits(range.m_cbit), range);
}

float CBitReader::ReadQuantizedFloatOpt(float xDefault, const SQuantRange &range)
{
    if (ReadBits(1))
        return xDefault;
    return ReadQuantizedFloat(range);
}

SVec4 CBitReader::ReadVec3Raw()
{
    const float x = ReadFloat();
    const float y = ReadFloat();
    const float z = ReadFloat();
    return {x, y, z, z};
}

SVec4 CBitReader::ReadVec4Raw()
{
    const float x = ReadFloat();
    const float y = ReadFloat();
    const float z = ReadFloat();
    const float w = ReadFloat();
    return {x, y, z, w};
}

SVec4 CBitReader::ReadQuantizedVec3(const SQuantRange *arange)
{
    if (!ReadBits(1))
        return ReadVec3Raw();
    const float x = ReadQuantizedFloat(arange[0]);
    const float y = ReadQuantizedFloat(arange[1]);
    const float z = ReadQuantizedFloat(arange[2]);
    return {x, y, z, z};
}

SVec4 CBitReader::ReadQuantizedDir(const SQuantRange &range)
{
    const float x = ReadQuantizedFloat(range);
    const float y = ReadQuantizedFloat(range);
    const bool fZPositive = ReadBits(1) != 0;
    float r = x * x + y * y;
    r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
    const float z = std::sqrt(1.0f - r);
    return Normalize({x, y, fZPositive ? z : -z, 0.0f});
}

SVec4 CBitReader::ReadScaledDir(const SQuantRange &range)
{
    const float len = ReadHalf();
    const SVec4 dir = ReadQuantizedDir(range);
    return {len * dir.x, len * dir.y, len * dir.z, 0.0f};
}

SVec4 CBitReader::ReadScaledDirOpt(const SVec4 &vDefault, const SQuantRange &range)
{
    if (ReadBits(1))
        return vDefault;
    return ReadScaledDir(range);
}

SQuat CBitReader::ReadQuat(const SQuantRange &format)
{
    const int cbit = format.m_cbit < kcbitQuatFieldMax ? format.m_cbit : kcbitQuatFieldMax;
    return UnpackQuatSmallest3(ReadBits64(3 * cbit + 2), cbit);
}

int CBitReader::ReadInSpan(int min, int64_t span)
{
    const uint32_t v = ReadBits(BitLen(span));
    if (int64_t(v) > (span > 0 ? span : 0)) {
        MarkBad();
        return min;
    }
    return int(int64_t(min) + v);
}

int CBitReader::ReadRangedInt(int min, int max)
{
    return ReadInSpan(min, int64_t(max) - min - 1);
}

int CBitReader::ReadRangedIntIncl(int min, int max)
{
    return ReadInSpan(min, int64_t(max) - min);
}

int CBitReader::ReadOffsetBits(int n, int base)
{
    return int(ReadBits(n) + uint32_t(base));
}

uint64_t CBitReader::ReadMaskedBits(uint64_t mask)
{
    const int cbit = std::popcount(mask);
    const uint64_t field = ReadBits64(cbit);
    uint64_t v = 0;
    int i = 0;
    for (uint64_t m = mask; m; m &= m - 1, ++i) {
        if ((field >> i) & 1)
            v |= m & -m;
    }
    return v;
}

uint64_t CBitReader::ReadIndexOf(int n, const uint64_t *table)
{
    if (n < 0)
        n = 0;
    const uint32_t i = ReadBits(BitLen(n));
    if (i < uint32_t(n))
        return table[i];
    if (i > uint32_t(n)) {
        MarkBad();
        return 0;
    }
    return ReadBits64(64);
}

void CBitReader::ReadBytes(int cb, void *pv)
{
    uint8_t *pb = static_cast<uint8_t *>(pv);
    for (int i = 0; i < cb; ++i)
        pb[i] = uint8_t(ReadBits(8));
}

void CBitReader::ReadBitArray(uint32_t *pw, int cbit)
{
    if (cbit <= 0)
        return;
    ReadWords(pw, cbit / 32);
    if (cbit % 32)
        pw[cbit / 32] = ReadBits(cbit % 32);
}

void CBitReader::ReadBoundedString(char *pchBuffer, int cbBuffer)
{
    if (cbBuffer < 1)
        return;
    const uint32_t cb = ReadBits(BitLen(cbBuffer));
    if (cb > uint32_t(cbBuffer - 1)) {
        MarkBad();
        pchBuffer[0] = 0;
        return;
    }
    // Word by word into the text, so the last partial word stays inside it.
    for (uint32_t ib = 0; ib < cb; ib += 4) {
        const uint32_t cbWord = cb - ib < 4 ? cb - ib : 4;
        const uint32_t w = ReadBits(int(8 * cbWord));
        for (uint32_t j = 0; j < cbWord; ++j)
            pchBuffer[ib + j] = char(uint8_t(w >> (8 * j)));
    }
    pchBuffer[cb] = 0;
}

CStr CBitReader::ReadCStr()
{
    char ach[256];
    const uint32_t cch = ReadBits(8);
    for (uint32_t i = 0; i < cch; ++i)
        ach[i] = char(ReadBits(7));
    ach[cch] = 0;
    return CStr(ach);
}

void CBitReader::ReadU128(uint32_t *aw)
{
    ReadWords(aw, 4);
}

void CBitReader::ReadU256(uint32_t *aw)
{
    ReadWords(aw, 8);
}
