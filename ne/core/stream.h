#pragma once

#include "ne/core/ary.h"
#include "ne/core/memk.h"
#include "ne/core/str.h"

#include <cstdint>

class CStrAry;
struct SVec4;
struct SXform;

// Buffered byte streams of the engine's binary and text formats. A stream
// belongs to one thread at a time and takes no lock.

// Flag values shared by input and output streams.
constexpr uint32_t kfStreamBigEndian = 0x1;
constexpr uint32_t kfStreamLittleEndian = 0x2;
constexpr uint32_t kfStreamPacked = 0x10;
// What every input stream of the engine is created with.
constexpr uint32_t kgrfStreamDefault = kfStreamLittleEndian | kfStreamPacked;

// Input stream over buffers handed out one at a time by Refill. A short read
// sets the sticky error flag and delivers zero bytes for the missing ones.
class CInStream
{
public:
    explicit CInStream(uint32_t grf) { Init(grf); }
    CInStream(const CInStream &) = delete;
    CInStream &operator=(const CInStream &) = delete;
    virtual ~CInStream() = default;

    // The next buffer and its byte count; a count of 0 is the end of the data.
    virtual void Refill(uint64_t *pcb, const uint8_t **ppb) = 0;
    // Total size of the underlying data.
    virtual uint64_t Size() = 0;
    // Forgets the data.
    virtual void Close();
    // Moves to offset from the start (origin 0), the current offset (1) or the
    // end (2); streams that cannot seek ignore it.
    virtual void Seek(int64_t off, int32_t origin);
    // The position as the concrete stream knows it; 0 for streams that only
    // count consumed bytes (read those through Tell).
    virtual uint64_t Position();

    // Clears the state and normalises the byte-order flags (little-endian
    // unless only big-endian is asked for).
    void Init(uint32_t grf);

    // Bytes consumed since the data began.
    uint64_t Tell() const { return m_cbDelivered - m_cbAvail; }
    // Up to cb bytes across refills (pv null: skipped); the count obtained.
    // Leaves the error flag alone.
    uint64_t Read(uint64_t cb, void *pv);

    // The next byte; 0 and the error flag at the end of the data.
    uint8_t ReadU8()
    {
        if (m_cbAvail > 0) {
            --m_cbAvail;
            return *m_pbCur++;
        }
        return ReadU8Slow();
    }

    // Gives back the byte just read; only right after a byte of the current
    // buffer was consumed.
    void UngetByte()
    {
        --m_pbCur;
        ++m_cbAvail;
    }

    bool FError() const { return m_fError != 0; }

    // Switches the byte order of the multi-byte reads; any time between reads.
    void SetByteOrder(bool fBigEndian);
    // As Read; a short read sets the error flag and zero-fills the rest.
    void ReadBytes(uint64_t cb, void *pv);
    // Skips cb bytes; past the end sets the error flag.
    void Skip(uint64_t cb);
    // The next byte without consuming it; -1 at the end of the data.
    int32_t PeekByte();

    // The engine's binary encoding: multi-byte values in the stream's byte
    // order; a short read sets the error flag and the missing trailing bytes
    // read as zero.
    int8_t ReadI8() { return int8_t(ReadU8()); }
    bool FReadBool() { return ReadU8() != 0; }
    uint16_t ReadU16() { return uint16_t(ReadOrdered(2)); }
    uint32_t ReadU24() { return uint32_t(ReadOrdered(3)); }
    uint32_t ReadU32() { return uint32_t(ReadOrdered(4)); }
    int32_t ReadI32() { return int32_t(ReadU32()); }
    uint64_t ReadU64() { return ReadOrdered(8); }
    float ReadFloat();
    // Four bytes in stream position order, never swapped.
    void ReadColor(uint8_t ab[4]) { ReadBytes(4, ab); }
    // Sixteen raw bytes (identifiers and digests), never swapped.
    void Read16(uint8_t ab[16]) { ReadBytes(16, ab); }
    // A 32-bit length and that many bytes of text. A length beyond the bytes
    // left sets the error flag and gives only the bytes there are: a damaged
    // length never allocates more than the data holds.
    CStr ReadString();
    // Reads a section guard: true when it is tag XOR 0xbadbad13.
    bool FReadTag(uint32_t tag) { return ReadU32() == (tag ^ kguardStream); }
    // Three floats x, y, z.
    void ReadPoint(float afl[3]);
    // Three floats; w receives the z value.
    void ReadVector3(SVec4 *pvec);
    void ReadVector4(SVec4 *pvec);
    // Twelve floats, three per row: the axis rows get w = 0, the translation
    // row w = 1.
    void ReadMatrix34(SXform *pxf);
    // Empties the list, then reads a count, a packed and a raw size and the
    // packed text: zero-terminated strings, in stored order. Damaged sizes
    // set the error flag and leave the list empty.
    void ReadStringList(CStrAry *pary);

    static constexpr uint32_t kguardStream = 0xbadbad13;

    uint32_t m_grf = 0;               // kfStream* values
    int32_t m_mode = 0;               // open mode of the concrete stream
    uint8_t m_fError = 0;             // set by a short read, never cleared by a read
    uint8_t m_fSwap = 0;              // 1 when big-endian
    const uint8_t *m_pbCur = nullptr; // next unread byte of the current buffer
    uint64_t m_cbAvail = 0;           // bytes left in the current buffer
    uint64_t m_cbDelivered = 0;       // total handed out by every refill

private:
    uint8_t ReadU8Slow();
    // cb bytes (at most 8) decoded in the stream's byte order.
    uint64_t ReadOrdered(int cb);
};

// Decodes the packed text of a string list into at most cbRaw bytes; the
// count produced. Reads stay within both buffers whatever the data holds.
uint64_t LzssDecode(const uint8_t *pbPacked, uint64_t cbPacked, uint8_t *pbRaw, uint64_t cbRaw);

// The text after the last "/" or "\", or the whole text.
const char *PathFileName(const char *psz);
// The last "." of the text, or its terminating zero.
const char *PathExtension(const char *psz);

// Input stream over one memory block, handed to the base in a single refill so
// reads never copy the block.
class CMemInStream : public CInStream
{
public:
    explicit CMemInStream(uint32_t grf) : CInStream(grf) {}
    ~CMemInStream() override;

    // For a stream whose buffer is empty (new, or closed). With fOwns the
    // block is released with MemFree when the stream closes.
    void SetBlock(uint64_t cb, const void *pv, bool fOwns, int32_t mode);

    void Refill(uint64_t *pcb, const uint8_t **ppb) override;
    uint64_t Size() override { return m_cbRemaining + m_cbDelivered; }
    void Close() override;

    uint64_t m_cbRemaining = 0; // bytes of the block not yet handed to the base
    const uint8_t *m_pbBlock = nullptr;
    uint8_t m_fOwns = 0;
};

// Output stream over an append operation; concrete streams supply where the
// bytes go.
class COutStream
{
public:
    explicit COutStream(uint32_t grf);
    COutStream(const COutStream &) = delete;
    COutStream &operator=(const COutStream &) = delete;
    virtual ~COutStream() = default;

    // Bytes written so far.
    virtual int32_t Position() = 0;
    // Places cb bytes at an offset; streams that cannot ignore it.
    virtual void WriteAt(int32_t off, int32_t cb, const void *pv);
    // Discards everything written; flags stay, the byte counters clear.
    virtual void Reset();
    // Adds cb bytes at the end.
    virtual void Append(int32_t cb, const void *pv) = 0;

    // Nothing for cb < 1.
    void Write(int32_t cb, const void *pv)
    {
        if (cb >= 1)
            Append(cb, pv);
    }
    // The value's low byte.
    void WriteU8(uint32_t b)
    {
        uint8_t bOut = uint8_t(b);
        Write(1, &bOut);
    }
    // The writers of the values the input streams read, in the stream's byte
    // order.
    void WriteU16(uint32_t u) { WriteOrdered(u, 2); }
    void WriteU24(uint32_t u) { WriteOrdered(u, 3); }
    void WriteU32(uint32_t u) { WriteOrdered(u, 4); }
    void WriteU64(uint64_t u) { WriteOrdered(u, 8); }
    void WriteU64Alias(uint64_t u) { WriteU64(u); }
    void WriteFloat(float f);
    // The section guard that CInStream::FReadTag checks.
    void WriteTag(uint32_t tag) { WriteU32(tag ^ CInStream::kguardStream); }
    // The first four characters in text order, never swapped.
    void WriteFourCC(const char *psz) { Write(4, psz); }
    // The length before the terminator (0 for null) and the characters.
    void WriteString(const char *psz);
    // Packed: the low byte; otherwise four bytes.
    void WriteLength(int32_t c);
    // Packed: three floats; otherwise x, y, z and 1.0 (a point) or 0.0 (a
    // direction).
    void WritePoint(float x, float y, float z);
    void WriteDirection(float x, float y, float z);
    void WriteVector(const SVec4 &vec);
    void WriteVectorMarked(const SVec4 &vec) { WriteVector(vec); }
    // The axis rows as directions, then the translation as a point: packed,
    // the 48 bytes CInStream::ReadMatrix34 reads.
    void WriteMat44(const SXform &xf);

    uint32_t m_grf = 0;                // kfStream* values
    uint8_t m_fSwap = 0;               // 1 when big-endian
    memk m_memk = MEMK_Unknown;        // category appends are charged to; -1 charges none
    uint64_t m_acbMemk[MEMK_Max] = {}; // bytes appended per category since the last reset

private:
    void WriteOrdered(uint64_t u, int cb);
};

// The content of a paged stream: 64 KiB pages that never move, so byte i is
// byte (i & 0xFFFF) of page (i >> 16).
struct CPagedBuffer
{
    static constexpr int32_t kcbPage = 0x10000;

    // A page: its used count, then the data.
    struct SPage
    {
        int32_t cbUsed;
        uint8_t ab[kcbPage];
    };

    CPagedBuffer() = default;
    CPagedBuffer(const CPagedBuffer &) = delete;
    CPagedBuffer &operator=(const CPagedBuffer &) = delete;

    // min(cb, total - off) bytes from off on, across pages; 0 when there is
    // nothing there.
    int32_t CopyOut(void *pvDst, int32_t cb, int32_t off) const;

    int32_t m_cbTotal = 0;       // bytes written
    SPage *m_ppageCur = nullptr; // the page being filled
    CAry<SPage *> m_arypage{MEMK_FileIO};
};

// Unbounded in-memory output stream made of 64 KiB pages; appending is linear
// in the bytes written whatever the total.
class CPagedOutStream : public COutStream
{
public:
    CPagedOutStream(uint32_t grf, memk memkCharge);
    ~CPagedOutStream() override;

    int32_t Position() override { return m_buf.m_cbTotal; }
    // Overwrites in place; nothing when the range leaves the content.
    void WriteAt(int32_t off, int32_t cb, const void *pv) override;
    // Keeps the first page for reuse.
    void Reset() override;
    void Append(int32_t cb, const void *pv) override;

    CPagedBuffer m_buf;
};

// Output stream that appends to a caller's byte array; the array keeps what was written.
class CAryOutStream : public COutStream
{
public:
    explicit CAryOutStream(CAry<uint8_t> *paryb) : COutStream(kfStreamLittleEndian), m_paryb(paryb) {}

    int32_t Position() override { return m_paryb->C(); }
    void Append(int32_t cb, const void *pv) override { m_paryb->AppendBytes(cb, pv); }

    CAry<uint8_t> *m_paryb;
};

// Output stream into a caller's fixed block. A write that does not fit sets
// the overflow flag and writes nothing of itself; later writes that fit still
// go in, so the writer tests the flag once at the end.
class CMemOutStream : public COutStream
{
public:
    explicit CMemOutStream(uint32_t grf) : COutStream(grf) {}
    ~CMemOutStream() override { CMemOutStream::Reset(); }

    // Attaches a block (written 0, overflow clear); with fOwns the block is
    // freed with MemFree on reset.
    void SetBlock(int32_t cbCapacity, void *pv, bool fOwns);

    int32_t Position() override { return m_cbWritten; }
    // Copies to block + off and adds cb to the written count.
    void WriteAt(int32_t off, int32_t cb, const void *pv) override;
    void Reset() override;
    void Append(int32_t cb, const void *pv) override { WriteAt(m_cbWritten, cb, pv); }

    int32_t m_cbCapacity = 0;
    uint8_t *m_pbBlock = nullptr;
    int32_t m_cbWritten = 0;
    uint8_t m_fOwns = 0;     // the block is freed on reset
    uint8_t m_fOverflow = 0; // a write did not fit; stays set until reset
};
