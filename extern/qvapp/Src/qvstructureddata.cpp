#include "extern/qvapp/Src/qvstructureddata.h"

#include <cstring>
#include <new>

namespace qv {
namespace {

uint8_t *PbAlignDown(uint8_t *pb, uintptr_t cbAlign)
{
    return reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(pb) & ~(cbAlign - 1));
}

} // namespace

bool StructuredDataCarrier::Create(uint32_t cbCapacity)
{
    const size_t cbBlock = size_t(cbCapacity) + kcbStackSlack;
    // Value-initialised, so every page is touched (committed) now rather than during a crash.
    m_pbBlock.reset(new (std::nothrow) uint8_t[cbBlock]());
    if (!m_pbBlock)
        return false;
    m_cbCapacity = cbCapacity;
    m_cbLength = 0;
    m_pbStackTop = PbAlignDown(m_pbBlock.get() + cbBlock, kcbAlign);
    m_pbDataStart = m_pbStackTop;
    return true;
}

void StructuredDataCarrier::Begin()
{
    m_lock.lock();
    m_cbLength = 0;
    if (m_pbBlock)
        m_pbDataStart = PbAlignDown(m_pbStackTop - m_cbCapacity, kcbAlign);
}

uint32_t StructuredDataCarrier::Write(const void *pv, uint32_t cb)
{
    if (!m_pbBlock)
        return 0;
    const uint32_t cbLeft = m_cbCapacity - m_cbLength;
    if (cb > cbLeft)
        cb = cbLeft;
    if (cb == 0)
        return 0;
    std::memcpy(m_pbDataStart + m_cbLength, pv, cb);
    m_cbLength += cb;
    return cb;
}

void StructuredDataCarrier::End()
{
    if (m_pbBlock) {
        // The records end up resting against the top, where a reader looks for them.
        uint8_t *pbStart = m_cbLength ? PbAlignDown(m_pbStackTop - m_cbLength, kcbAlign) : m_pbStackTop;
        std::memmove(pbStart, m_pbDataStart, m_cbLength);
        m_pbDataStart = pbStart;
    }
    m_lock.unlock();
}

void StructuredDataCarrier::Destroy()
{
    m_pbBlock.reset();
    m_cbCapacity = 0;
    m_cbLength = 0;
    m_pbStackTop = nullptr;
    m_pbDataStart = nullptr;
}

} // namespace qv

namespace zqe {
namespace {

constexpr uint8_t kbFixMap = 0x80;
constexpr uint8_t kbFixStr = 0xA0;
// The tags of the 1-, 2- and 4-byte forms.
constexpr uint8_t kabUIntTag[3] = {0xCC, 0xCD, 0xCE};
constexpr uint8_t kabStrTag[3] = {0xD9, 0xDA, 0xDB};
constexpr uint32_t kcchFixStrMax = 31;
constexpr uint32_t kuFixIntMax = 127;


} // namespace

StructuredData::StructuredWindowsData::StructuredWindowsData(qv::StructuredDataCarrier *pCarrier)
    : StructuredData(&m_writer), m_begun(pCarrier), m_writer(pCarrier)
{
    WriteHeader();
}

void StructuredData::WriteMapHeader(uint32_t cEntry)
{
    const uint8_t b = uint8_t(kbFixMap | cEntry);
    m_pWriter->Write(&b, 1);
}

void StructuredData::WriteSized(uint32_t n, uint32_t nInlineMax, uint8_t bInline, const uint8_t (&abTag)[3])
{
    uint8_t ab[5];
    uint32_t cb = 1;
    if (n <= nInlineMax) {
        ab[0] = uint8_t(bInline | n);
    } else {
        const int iTag = n <= 0xFF ? 0 : n <= 0xFFFF ? 1 : 2;
        const uint32_t cbValue = 1u << iTag;
        ab[0] = abTag[iTag];
        for (uint32_t ib = 0; ib < cbValue; ++ib)
            ab[1 + ib] = uint8_t(n >> (8 * (cbValue - 1 - ib))); // big-endian
        cb += cbValue;
    }
    m_pWriter->Write(ab, cb);
}

void StructuredData::WriteUInt(uint32_t u)
{
    WriteSized(u, kuFixIntMax, 0, kabUIntTag);
}

void StructuredData::WriteString(const char *psz)
{
    const uint32_t cch = psz ? uint32_t(std::strlen(psz)) : 0;
    WriteSized(cch, kcchFixStrMax, kbFixStr, kabStrTag);
    if (cch)
        m_pWriter->Write(psz, cch);
}

void StructuredData::EndRecord()
{
    if (m_fFlushEachRecord)
        m_pWriter->Flush();
}

void StructuredData::WriteHeader()
{
    WriteMapHeader(2);
    WriteUInt(kKeyKind);
    WriteUInt(kKindHeader);
    WriteUInt(kKeyTag);
    WriteString(kszTag);
    EndRecord();
}

void StructuredData::AddEntry(const char *pszKey, const char *pszValue)
{
    WriteMapHeader(3);
    WriteUInt(kKeyKind);
    WriteUInt(kKindEntry);
    WriteUInt(kKeyName);
    WriteString(pszKey);
    WriteUInt(kKeyValue);
    WriteString(pszValue);
    EndRecord();
}

void StructuredData::Finish()
{
    if (m_fEnded)
        return;
    m_fEnded = true;
    WriteMapHeader(1);
    WriteUInt(kKeyKind);
    WriteUInt(kKindEnd);
    EndRecord();
}

} // namespace zqe
