#include "ne/core/stream.h"

#include "ne/core/heap.h"

#include <cstring>
#include <string>

namespace {

// Options that only output streams read.
constexpr uint32_t kgrfStreamWriterOnly = 0x8 | 0x20 | 0x100;

// Exactly one byte order: little-endian wins, and is the default.
uint32_t GrfStreamNormalised(uint32_t grf)
{
    if (grf & kfStreamLittleEndian)
        grf &= ~kfStreamBigEndian;
    else if (!(grf & kfStreamBigEndian))
        grf |= kfStreamLittleEndian;
    return grf;
}

} // namespace

// CInStream

void CInStream::Init(uint32_t grf)
{
    m_mode = 0;
    m_fError = 0;
    m_pbCur = nullptr;
    m_cbAvail = 0;
    m_cbDelivered = 0;
    m_grf = GrfStreamNormalised(grf) & ~kgrfStreamWriterOnly;
    m_fSwap = uint8_t(m_grf & kfStreamBigEndian);
}

void CInStream::Close()
{
    m_pbCur = nullptr;
    m_cbAvail = 0;
}

uint64_t CInStream::Read(uint64_t cb, void *pv)
{
    auto *pbDst = static_cast<uint8_t *>(pv);
    uint64_t cbGot = 0;
    while (cbGot < cb) {
        if (m_cbAvail == 0) {
            uint64_t cbNew = 0;
            const uint8_t *pbNew = nullptr;
            Refill(&cbNew, &pbNew);
            m_cbDelivered += cbNew;
            if (cbNew == 0)
                break;
            m_pbCur = pbNew;
            m_cbAvail = cbNew;
        }
        uint64_t cbTake = cb - cbGot < m_cbAvail ? cb - cbGot : m_cbAvail;
        if (pbDst)
            std::memcpy(pbDst + cbGot, m_pbCur, cbTake);
        m_pbCur += cbTake;
        m_cbAvail -= cbTake;
        cbGot += cbTake;
    }
    return cbGot;
}

uint8_t CInStream::ReadU8Slow()
{
    uint8_t b = 0;
    if (Read(1, &b) != 1) {
        m_fError = 1;
        b = 0;
    }
    return b;
}

void CInStream::SetByteOrder(bool fBigEndian)
{
    m_grf = (m_grf & ~(kfStreamBigEndian | kfStreamLittleEndian)) |
            (fBigEndian ? kfStreamBigEndian : kfStreamLittleEndian);
    m_fSwap = fBigEndian ? 1 : 0;
}

void CInStream::ReadBytes(uint64_t cb, void *pv)
{
    const uint64_t cbGot = Read(cb, pv);
    if (cbGot < cb) {
        m_fError = 1;
        if (pv)
            std::memset(static_cast<uint8_t *>(pv) + cbGot, 0, cb - cbGot);
    }
}

void CInStream::Skip(uint64_t cb)
{
    if (cb <= m_cbAvail) {
        m_pbCur += cb;
        m_cbAvail -= cb;
    } else if (Read(cb, nullptr) < cb) {
        m_fError = 1;
    }
}

int32_t CInStream::PeekByte()
{
    if (m_cbAvail == 0) {
        uint64_t cbNew = 0;
        const uint8_t *pbNew = nullptr;
        Refill(&cbNew, &pbNew);
        m_cbDelivered += cbNew;
        if (cbNew == 0)
            return -1;
        m_pbCur = pbNew;
        m_cbAvail = cbNew;
    }
    return *m_pbCur;
}

uint64_t CInStream::ReadOrdered(int cb)
{
    uint8_t ab[8] = {};
    if (m_cbAvail >= uint64_t(cb)) {
        std::memcpy(ab, m_pbCur, size_t(cb));
        m_pbCur += cb;
        m_cbAvail -= uint64_t(cb);
    } else {
        ReadBytes(uint64_t(cb), ab);
    }
    uint64_t u = 0;
    for (int ib = 0; ib < cb; ++ib) {
        const uint64_t b = ab[m_fSwap ? ib : cb - 1 - ib];
        u = (u << 8) | b;
    }
    return u;
}

float CInStream::ReadFloat()
{
    const uint32_t u = ReadU32();
    float f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

CStr CInStream::ReadString()
{
    uint64_t cch = ReadU32();
    if (cch == 0)
        return CStr();
    const uint64_t cbLeft = Size() - Tell();
    if (cch > cbLeft) {
        m_fError = 1;
        cch = cbLeft;
    }
    std::string text(size_t(cch), '\0');
    ReadBytes(cch, text.data());
    return CStr(text.c_str(), cch);
}

const char *PathFileName(const char *psz)
{
    const char *pszName = psz;
    for (const char *pch = psz; *pch; ++pch) {
        if (*pch == '/' || *pch == '\\')
            pszName = pch + 1;
    }
    return pszName;
}

const char *PathExtension(const char *psz)
{
    const char *pchDot = nullptr;
    const char *pch = psz;
    for (; *pch; ++pch) {
        if (*pch == '.')
            pchDot = pch;
    }
    return pchDot ? pchDot : pch;
}

// CMemInStream

CMemInStream::~CMemInStream()
{
    if (m_fOwns)
        MemFree(const_cast<uint8_t *>(m_pbBlock));
}

void CMemInStream::SetBlock(uint64_t cb, const void *pv, bool fOwns, int32_t mode)
{
    m_cbRemaining = cb;
    m_pbBlock = static_cast<const uint8_t *>(pv);
    m_fOwns = fOwns ? 1 : 0;
    m_mode = mode;
    m_cbDelivered = 0;
}

void CMemInStream::Refill(uint64_t *pcb, const uint8_t **ppb)
{
    *pcb = m_cbRemaining;
    *ppb = m_pbBlock;
    m_cbRemaining = 0;
}

void CMemInStream::Close()
{
    if (m_fOwns)
        MemFree(const_cast<uint8_t *>(m_pbBlock));
    m_cbRemaining = 0;
    m_pbBlock = nullptr;
    m_fOwns = 0;
    m_pbCur = nullptr;
    m_cbAvail = 0;
}

// COutStream

COutStream::COutStream(uint32_t grf)
    : m_grf(GrfStreamNormalised(grf)), m_fSwap(uint8_t(m_grf & kfStreamBigEndian))
{
}

void COutStream::WriteOrdered(uint64_t u, int cb)
{
    uint8_t ab[8];
    for (int ib = 0; ib < cb; ++ib, u >>= 8)
        ab[m_fSwap ? cb - 1 - ib : ib] = uint8_t(u);
    Write(cb, ab);
}

void COutStream::WriteFloat(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    WriteU32(u);
}

void COutStream::WriteString(const char *psz)
{
    const size_t cch = psz ? std::strlen(psz) : 0;
    WriteU32(uint32_t(cch));
    Write(int32_t(cch), psz);
}

void COutStream::WriteLength(int32_t c)
{
    if (m_grf & kfStreamPacked)
        WriteU8(uint32_t(c));
    else
        WriteU32(uint32_t(c));
}
