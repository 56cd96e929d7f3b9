#include "ne/core/stream.h"

#include "ne/core/allocstack.h"
#include "ne/core/heap.h"
#include "ne/core/strary.h"
#include "ne/math/vec.h"
#include "ne/math/xform.h"

#include <cstring>
#include <new>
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

void CInStream::Seek(int64_t, int32_t) {}

uint64_t CInStream::Position()
{
    return 0;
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
    const uint64_t cch = ReadU32();
    if (cch == 0)
        return CStr();
    // Gathered piece by piece so a damaged length never allocates more than
    // the data holds.
    constexpr uint64_t kcchPiece = 0x10000;
    std::string text;
    while (text.size() < cch) {
        const uint64_t cchWant = cch - text.size() < kcchPiece ? cch - text.size() : kcchPiece;
        const size_t ichStart = text.size();
        text.resize(ichStart + size_t(cchWant));
        const uint64_t cchGot = Read(cchWant, text.data() + ichStart);
        if (cchGot < cchWant) {
            m_fError = 1;
            text.resize(ichStart + size_t(cchGot));
            break;
        }
    }
    return CStr(text.c_str(), text.size());
}

void CInStream::ReadPoint(float afl[3])
{
    for (int i = 0; i < 3; ++i)
        afl[i] = ReadFloat();
}

void CInStream::ReadVector3(SVec4 *pvec)
{
    pvec->x = ReadFloat();
    pvec->y = ReadFloat();
    pvec->z = ReadFloat();
    pvec->w = pvec->z;
}

void CInStream::ReadVector4(SVec4 *pvec)
{
    pvec->x = ReadFloat();
    pvec->y = ReadFloat();
    pvec->z = ReadFloat();
    pvec->w = ReadFloat();
}

void CInStream::ReadMatrix34(SXform *pxf)
{
    for (int iRow = 0; iRow < 4; ++iRow) {
        SVec4 &row = pxf->row[iRow];
        row.x = ReadFloat();
        row.y = ReadFloat();
        row.z = ReadFloat();
        row.w = iRow == 3 ? 1.0f : 0.0f;
    }
}

void CInStream::ReadStringList(CStrAry *pary)
{
    pary->Clear();
    const int32_t cstr = ReadI32();
    if (cstr == 0)
        return;
    const int32_t cbPacked = ReadI32();
    const int32_t cbRaw = ReadI32();
    // Each item of the packed text yields at most five bytes per packed byte,
    // so a raw size beyond that, like a packed size beyond the data, is
    // damage: nothing is allocated for it.
    constexpr uint64_t kcbRawPerPacked = 5;
    if (cstr < 0 || cbPacked < 0 || cbRaw < 0 || FError() ||
        uint64_t(cbRaw) > uint64_t(cbPacked) * kcbRawPerPacked) {
        m_fError = 1;
        return;
    }
    CAllocStackFrame frame;
    auto *pbRaw = static_cast<uint8_t *>(frame.PStack()->PvAllocRaw(uint64_t(cbRaw) + 1, 16));
    auto *pbPacked = static_cast<uint8_t *>(frame.PStack()->PvAllocRaw(uint64_t(cbPacked) + 1, 16));
    if (Read(uint64_t(cbPacked), pbPacked) < uint64_t(cbPacked)) {
        m_fError = 1;
        return;
    }
    const uint64_t cbOut = LzssDecode(pbPacked, uint64_t(cbPacked), pbRaw, uint64_t(cbRaw));
    // The count only reserves; every string takes at least its terminator.
    const uint64_t cstrMost = cbOut < uint64_t(cstr) ? cbOut : uint64_t(cstr);
    if (int(cstrMost) > pary->m_cAlloc)
        pary->SetCapacity(int(cstrMost));
    // A last string without its terminator still counts.
    uint64_t ibStart = 0;
    for (uint64_t ib = 0; ib <= cbOut; ++ib) {
        if (ib == cbOut ? ib > ibStart : pbRaw[ib] == 0) {
            pary->Append(CStr(reinterpret_cast<const char *>(pbRaw + ibStart), ib - ibStart));
            ibStart = ib + 1;
        }
    }
}

uint64_t LzssDecode(const uint8_t *pbPacked, uint64_t cbPacked, uint8_t *pbRaw, uint64_t cbRaw)
{
    constexpr uint32_t kcbRing = 8192;
    constexpr uint32_t kmaskRing = kcbRing - 1;
    constexpr int kcbitRingIndex = 13;
    constexpr uint32_t kcbMatchMin = 3;
    // Never-written ring bytes read as zero.
    uint8_t abRing[kcbRing] = {};
    uint32_t ibWrite = 0;
    uint64_t ibIn = 0;
    uint64_t cbOut = 0;
    while (cbOut < cbRaw && ibIn < cbPacked) {
        const uint8_t bFlags = pbPacked[ibIn++];
        for (int ibit = 0; ibit < 8 && cbOut < cbRaw; ++ibit) {
            if (bFlags & (1u << ibit)) {
                if (ibIn >= cbPacked)
                    return cbOut;
                const uint8_t b = pbPacked[ibIn++];
                pbRaw[cbOut++] = b;
                abRing[ibWrite] = b;
                ibWrite = (ibWrite + 1) & kmaskRing;
            } else {
                if (cbPacked - ibIn < 2)
                    return cbOut;
                const uint32_t d = uint32_t(pbPacked[ibIn]) | uint32_t(pbPacked[ibIn + 1]) << 8;
                ibIn += 2;
                uint32_t ibSrc = d & kmaskRing;
                for (uint32_t cb = (d >> kcbitRingIndex) + kcbMatchMin; cb > 0 && cbOut < cbRaw; --cb) {
                    const uint8_t b = abRing[ibSrc];
                    ibSrc = (ibSrc + 1) & kmaskRing;
                    pbRaw[cbOut++] = b;
                    abRing[ibWrite] = b;
                    ibWrite = (ibWrite + 1) & kmaskRing;
                }
            }
        }
    }
    return cbOut;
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

void COutStream::WriteAt(int32_t, int32_t, const void *) {}

void COutStream::Reset()
{
    std::memset(m_acbMemk, 0, sizeof(m_acbMemk));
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

namespace {

// Three floats, and unpacked the fourth lane as well (1 for a point, 0 for a
// direction).
void WriteXyz(COutStream *pstream, float x, float y, float z, float flW)
{
    pstream->WriteFloat(x);
    pstream->WriteFloat(y);
    pstream->WriteFloat(z);
    if (!(pstream->m_grf & kfStreamPacked))
        pstream->WriteFloat(flW);
}

} // namespace

void COutStream::WritePoint(float x, float y, float z)
{
    WriteXyz(this, x, y, z, 1.0f);
}

void COutStream::WriteDirection(float x, float y, float z)
{
    WriteXyz(this, x, y, z, 0.0f);
}

void COutStream::WriteVector(const SVec4 &vec)
{
    WriteFloat(vec.x);
    WriteFloat(vec.y);
    WriteFloat(vec.z);
    WriteFloat(vec.w);
}

void COutStream::WriteMat44(const SXform &xf)
{
    for (int iRow = 0; iRow < 3; ++iRow)
        WriteDirection(xf.row[iRow].x, xf.row[iRow].y, xf.row[iRow].z);
    WritePoint(xf.row[3].x, xf.row[3].y, xf.row[3].z);
}

// CPagedBuffer

int32_t CPagedBuffer::CopyOut(void *pvDst, int32_t cb, int32_t off) const
{
    if (off < 0 || cb <= 0 || off >= m_cbTotal)
        return 0;
    const int32_t cbCopy = cb < m_cbTotal - off ? cb : m_cbTotal - off;
    auto *pbDst = static_cast<uint8_t *>(pvDst);
    for (int32_t cbDone = 0; cbDone < cbCopy;) {
        const int32_t ib = off + cbDone;
        const int32_t ibInPage = ib & (kcbPage - 1);
        int32_t cbRun = kcbPage - ibInPage;
        if (cbRun > cbCopy - cbDone)
            cbRun = cbCopy - cbDone;
        std::memcpy(pbDst + cbDone, m_arypage[ib >> 16]->ab + ibInPage, size_t(cbRun));
        cbDone += cbRun;
    }
    return cbCopy;
}

// CPagedOutStream

namespace {

CPagedBuffer::SPage *PpageNew()
{
    auto *ppage = new CPagedBuffer::SPage;
    ppage->cbUsed = 0;
    return ppage;
}

} // namespace

CPagedOutStream::CPagedOutStream(uint32_t grf, memk memkCharge) : COutStream(grf)
{
    m_buf.m_ppageCur = PpageNew();
    m_buf.m_arypage.Append(m_buf.m_ppageCur);
    m_memk = memkCharge;
}

CPagedOutStream::~CPagedOutStream()
{
    CPagedOutStream::Reset();
    for (CPagedBuffer::SPage *ppage : m_buf.m_arypage)
        delete ppage;
    m_buf.m_arypage.Free();
}

void CPagedOutStream::Append(int32_t cb, const void *pv)
{
    if (cb <= 0)
        return;
    if (m_memk >= 0 && m_memk < MEMK_Max)
        m_acbMemk[m_memk] += uint64_t(cb);
    m_buf.m_cbTotal += cb;
    const auto *pb = static_cast<const uint8_t *>(pv);
    while (cb > 0) {
        CPagedBuffer::SPage *ppage = m_buf.m_ppageCur;
        if (!ppage || ppage->cbUsed == CPagedBuffer::kcbPage) {
            ppage = PpageNew();
            m_buf.m_arypage.Append(ppage);
            m_buf.m_ppageCur = ppage;
        }
        int32_t cbRun = CPagedBuffer::kcbPage - ppage->cbUsed;
        if (cbRun > cb)
            cbRun = cb;
        std::memcpy(ppage->ab + ppage->cbUsed, pb, size_t(cbRun));
        ppage->cbUsed += cbRun;
        pb += cbRun;
        cb -= cbRun;
    }
}

void CPagedOutStream::WriteAt(int32_t off, int32_t cb, const void *pv)
{
    if (off < 0 || cb <= 0 || int64_t(off) + cb > m_buf.m_cbTotal)
        return;
    const auto *pb = static_cast<const uint8_t *>(pv);
    for (int32_t cbDone = 0; cbDone < cb;) {
        const int32_t ib = off + cbDone;
        const int32_t ibInPage = ib & (CPagedBuffer::kcbPage - 1);
        int32_t cbRun = CPagedBuffer::kcbPage - ibInPage;
        if (cbRun > cb - cbDone)
            cbRun = cb - cbDone;
        std::memcpy(m_buf.m_arypage[ib >> 16]->ab + ibInPage, pb + cbDone, size_t(cbRun));
        cbDone += cbRun;
    }
}

void CPagedOutStream::Reset()
{
    for (int ipage = 1; ipage < m_buf.m_arypage.C(); ++ipage)
        delete m_buf.m_arypage[ipage];
    if (m_buf.m_arypage.C() > 1)
        m_buf.m_arypage.m_c = 1;
    m_buf.m_ppageCur = m_buf.m_arypage.FEmpty() ? nullptr : m_buf.m_arypage[0];
    if (m_buf.m_ppageCur)
        m_buf.m_ppageCur->cbUsed = 0;
    m_buf.m_cbTotal = 0;
    COutStream::Reset();
}

// CMemOutStream

void CMemOutStream::SetBlock(int32_t cbCapacity, void *pv, bool fOwns)
{
    m_cbCapacity = cbCapacity;
    m_pbBlock = static_cast<uint8_t *>(pv);
    m_cbWritten = 0;
    m_fOwns = fOwns ? 1 : 0;
    m_fOverflow = 0;
}

void CMemOutStream::WriteAt(int32_t off, int32_t cb, const void *pv)
{
    if (cb <= 0 || !m_pbBlock)
        return;
    if (off < 0 || int64_t(off) + cb > m_cbCapacity) {
        m_fOverflow = 1;
        return;
    }
    std::memcpy(m_pbBlock + off, pv, size_t(cb));
    m_cbWritten += cb;
}

void CMemOutStream::Reset()
{
    if (m_fOwns)
        MemFree(m_pbBlock);
    m_cbCapacity = 0;
    m_pbBlock = nullptr;
    m_cbWritten = 0;
    m_fOwns = 0;
    m_fOverflow = 0;
    COutStream::Reset();
}
