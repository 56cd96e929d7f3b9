#pragma once

#include <cstdint>

// Bit streams of the wire protocol and the saves: buffers of 32-bit words
// filled from the most significant bit down. Nothing in a stream describes
// its own layout, so writer and reader must make the same calls with the
// same arguments. A writer or reader belongs to the thread that uses it.

struct SVec4;
struct SQuat;
class CStr;
class CHandleList;
class CBitWriterRange;

// Quantisation range of a bit-stream field; kept in constant tables.
struct SQuantRange
{
    float m_min;
    float m_max;
    uint8_t m_cbit; // bits of the quantised value, 1 to 32
};

// The format of every quaternion field.
inline constexpr SQuantRange g_quantRotation = {-1.0f, 1.0f, 9};

// Bits needed for a positive integer c: floor(log2 c) + 1; 0 for c <= 0.
int BitLen(int64_t c);
// t = (x - min) / (max - min) clamped to [0, 1] (NaN as 0), times 2^b - 1,
// truncated toward zero.
uint32_t QuantizeFloat(float x, const SQuantRange &range);
float DequantizeFloat(uint32_t v, const SQuantRange &range);
// Rotation fields wider than this would not fit the 64-bit packing.
inline constexpr int kcbitQuatFieldMax = 20;

// Smallest-three rotation packing of 3n + 2 bits, n = cbit (clamped to
// kcbitQuatFieldMax).
uint64_t PackQuatSmallest3(const SQuat &q, int cbit);
SQuat UnpackQuatSmallest3(uint64_t v, int cbit);

class CBitWriter
{
public:
    static constexpr int32_t s_cbitNoReserve = 2147483647;

    // pw holds cWordMax + 1 words: the last one is the spare word that
    // output beyond the capacity lands in, so it never leaves the buffer.
    CBitWriter(uint32_t *pw, int cWordMax);
    virtual ~CBitWriter() = default;
    CBitWriter(const CBitWriter &) = delete;
    CBitWriter &operator=(const CBitWriter &) = delete;

    // Gives up the last word as a second spare and keeps cbit bits free at
    // the end for what follows the last unit (ranges report overflow).
    void ReserveTail(int cbit);
    // Zero bits up to the next word boundary; the stream's length in words.
    uint32_t AlignToWord();
    // Overwrites n <= 32 bits already written at bit position ibit (a length
    // field written earlier as zeros). Positions not yet written are ignored.
    void PatchBits(uint32_t ibit, uint32_t v, int n);

    // The low n bits of v, n <= 32.
    void WriteBits(uint32_t v, int n);
    // n <= 32: one field; else the low 32 bits, then the n - 32 high bits.
    void WriteBits64(uint64_t v, int n);
    void WriteHalf(float x);
    void WriteQuantizedFloat(float x, const SQuantRange &range);
    // One bit, 1 when |x - xDefault| < 0.001; else 0 and the quantised x.
    void WriteQuantizedFloatOpt(float x, float xDefault, const SQuantRange &range);
    void WriteVec3Raw(const SVec4 &v);
    void WriteWords4(const SVec4 &v);
    // Flag 1 and three quantised coordinates when the point lies in the box
    // (NaN lies outside); else flag 0 and three raw floats.
    void WriteQuantizedVec3(const SVec4 &pos, const SQuantRange *arange /* [3] */);
    // x and y clamped to [-1, 1] and quantised, then the sign bit of z.
    void WriteQuantizedDir(const SVec4 &dir, const SQuantRange &range);
    // Length as a 16-bit float, then the unit direction.
    void WriteScaledDir(const SVec4 &v, const SQuantRange &range);
    // One bit, 1 when v encodes to the same bits as vDefault; else 0 and v.
    void WriteScaledDirOpt(const SVec4 &v, const SVec4 &vDefault, const SQuantRange &range);
    void WriteQuat(const SQuat &q, const SQuantRange &format);
    // v in [min, max): v - min in BitLen(max - min - 1) bits; nothing when
    // the range holds one value.
    void WriteRangedInt(int v, int min, int max);
    // v in [min, max]: v - min in BitLen(max - min) bits.
    void WriteRangedIntIncl(int v, int min, int max);
    void WriteOffsetBits(int v, int n, int base);
    // One bit of v per set bit of the mask, from the lowest set bit up.
    void WriteMaskedBits(uint64_t v, uint64_t mask);
    // The index of v among the n table entries in BitLen(n) bits; a value
    // not in the table writes n, then v as 32 low and 32 high bits.
    void WriteIndexOf(uint64_t v, int n, const uint64_t *table);
    void WriteBytes(int cb, const void *pv);
    void WriteBytes34(const void *pv) { WriteBytes(34, pv); }
    void WriteBytes42(const void *pv) { WriteBytes(42, pv); }
    // Each whole word as 32 bits, then the low cbit mod 32 bits of the next.
    void WriteBitArray(const uint32_t *pw, int cbit);
    // Length min(cbBuffer - 1, strlen) in BitLen(cbBuffer) bits, then the
    // bytes as a bit array (four at a time as little-endian words).
    void WriteBoundedString(const char *psz, int cbBuffer);
    // Length (at most 255) in 8 bits, then 7 bits per character.
    void WriteCStr(const CStr &str);
    // Words least significant first.
    void WriteU128(const uint32_t *aw /* [4] */);
    void WriteU256(const uint32_t *aw /* [8] */);
    // The handle list's count and ids; defined with the list.
    void WriteHandleList(const CHandleList &list);

    uint64_t m_acc = 0;        // pending bits, left-aligned (oldest at bit 63)
    int32_t m_cbitPending = 0; // 0 to 31 between calls
    int32_t m_cbitTotal = 0;   // bits written so far
    uint32_t m_iWord = 0;      // next word to store, at most m_cWordMax
    uint32_t m_cWordMax = 0;   // capacity in words
    uint32_t *m_pw = nullptr;  // m_cWordMax + 1 words
    CBitWriterRange *m_prange = nullptr;
    int32_t m_cbitReserve = s_cbitNoReserve; // bits kept free at the end

private:
    void WriteWords(const uint32_t *aw, int cw);
};

static_assert(sizeof(CBitWriter) == 56); // virtual table, then the fields in order

// Marks the start of one unit of output (one message of a packet) so that a
// unit that does not fit can be taken back whole. Owned by the caller.
class CBitWriterRange
{
public:
    void Clear();
    void Bind(CBitWriter &writer);
    void Unbind();
    int BitsSince() const;
    // The output no longer leaves the writer's reserve free. A writer whose
    // reserve was never set reports every range as overflowed.
    bool FOverflowed() const;
    // When overflowed, moves the writer back to the bind and returns true.
    bool FRollbackIfOverflowed();

    uint32_t m_ibitStart = 0;
    CBitWriter *m_pwriter = nullptr;
};

// Reads what a CBitWriter wrote. Bytes from outside are not trusted: a read
// past the end, a ranged integer or table index beyond its range, or a
// string longer than its buffer marks the stream bad. From then on every
// read returns zero bits (defaults for ranged values); the position still
// advances so callers can compare it with what they expected.
class CBitReader
{
public:
    CBitReader(const uint32_t *pw, int cWord);

    bool FBad() const { return m_fBad; }

    void Seek(uint32_t ibit);
    void SetStart(int ibit);
    void ResetStart();
    // Seeks to the remembered start.
    void Rewind();
    bool FAtStart() const { return m_cbitTotal == m_ibitStart; }
    void AlignToWord();

    uint32_t ReadBits(int n);
    uint64_t ReadBits64(int n);
    uint8_t ReadU8() { return uint8_t(ReadBits(8)); }
    float ReadFloat();
    float ReadHalf();
    float ReadQuantizedFloat(const SQuantRange &range);
    float ReadQuantizedFloatOpt(float xDefault, const SQuantRange &range);
    // w = z.
    SVec4 ReadVec3Raw();
    SVec4 ReadVec4Raw();
    // w = z.
    SVec4 ReadQuantizedVec3(const SQuantRange *arange /* [3] */);
    SVec4 ReadQuantizedDir(const SQuantRange &range);
    SVec4 ReadScaledDir(const SQuantRange &range);
    SVec4 ReadScaledDirOpt(const SVec4 &vDefault, const SQuantRange &range);
    SQuat ReadQuat(const SQuantRange &format);
    // min when the field lies beyond the range.
    int ReadRangedInt(int min, int max);
    int ReadRangedIntIncl(int min, int max);
    int ReadOffsetBits(int n, int base);
    uint64_t ReadMaskedBits(uint64_t mask);
    // 0 for an index beyond n.
    uint64_t ReadIndexOf(int n, const uint64_t *table);
    void ReadBytes(int cb, void *pv);
    void ReadBytes34(void *pv) { ReadBytes(34, pv); }
    void ReadBytes42(void *pv) { ReadBytes(42, pv); }
    void ReadBitArray(uint32_t *pw, int cbit);
    // Always terminates the text; a length that does not fit gives "".
    void ReadBoundedString(char *pchBuffer, int cbBuffer);
    CStr ReadCStr();
    void ReadU128(uint32_t *aw /* [4] */);
    void ReadU256(uint32_t *aw /* [8] */);

    uint64_t m_acc = 0;       // unread bits of the word, next at bit 31
    int32_t m_cbitUsed = 32;  // bits of the word consumed; 32: load first
    int32_t m_cbitTotal = 0;  // the reader's position
    int32_t m_ibitStart = -1; // remembered start, -1 when none
    uint32_t m_iWord = 0;     // next word to load
    int32_t m_cWord = 0;      // words in the buffer
    const uint32_t *m_pw = nullptr;
    bool m_fRewound = false;
    bool m_fBad = false; // sticky: set by the first read that did not fit

    // Ends the reading: a reader that finds the content unacceptable stops the packet here.
    void MarkBad();

private:
    // min + a field of BitLen(span) bits that must not pass span.
    int ReadInSpan(int min, int64_t span);
    void ReadWords(uint32_t *aw, int cw);
};

static_assert(sizeof(CBitReader) == 48);
