#include "ne/core/str.h"

#include "ne/core/ary.h"
#include "ne/core/heap.h"
#include "ne/core/utf.h"

#include <atomic>
#include <cstddef>
#include <cstring>

using SStrLitChar = SStrLitT<char, 1>;
using SStrLitWide = SStrLitT<char16_t, 1>;
static_assert(offsetof(SStrLitChar, ach) == sizeof(SStrHdr));
static_assert(offsetof(SStrLitWide, ach) == sizeof(SStrHdr));

namespace {

constexpr uint64_t kcbBlockAlign = 16;
constexpr uint64_t kcbBlockMin = 8;

int32_t CRefLoad(const SStrHdr *phdr)
{
    return std::atomic_ref<int32_t>(const_cast<SStrHdr *>(phdr)->cRef).load(std::memory_order_relaxed);
}

void AddRef(SStrHdr *phdr)
{
    // Static blocks may sit in read-only memory: never write their count.
    if (CRefLoad(phdr) != 0)
        std::atomic_ref<int32_t>(phdr->cRef).fetch_add(1, std::memory_order_relaxed);
}

void Release(SStrHdr *phdr)
{
    if (CRefLoad(phdr) == 0)
        return;
    if (std::atomic_ref<int32_t>(phdr->cRef).fetch_sub(1, std::memory_order_acq_rel) == 1)
        MemFree(phdr);
}

} // namespace

SStrHdr *SSharedCountRef::Take(SStrHdr **pphdrSlot)
{
    SStrHdr *phdr = *pphdrSlot;
    *pphdrSlot = const_cast<SStrHdr *>(&g_strlitEmpty.hdr);
    int32_t cRefOne = 1;
    std::atomic_ref<int32_t>(phdr->cRef)
        .compare_exchange_strong(cRefOne, kcRefPending, std::memory_order_acq_rel);
    return phdr;
}

SStrHdr *SSharedCountRef::AddRef(SStrHdr *phdr)
{
    int32_t cRefPending = kcRefPending;
    if (!std::atomic_ref<int32_t>(phdr->cRef)
             .compare_exchange_strong(cRefPending, 1, std::memory_order_acq_rel))
        ::AddRef(phdr);
    return phdr;
}

void SSharedCountRef::Release(SStrHdr *phdr)
{
    ::Release(phdr);
}

namespace {

// A counted block with cbText zeroed bytes after the header (text and
// terminator); never below the minimum block size.
SStrHdr *PhdrAlloc(uint64_t cbText)
{
    uint64_t cb = sizeof(SStrHdr) + cbText;
    if (cb < kcbBlockMin)
        cb = kcbBlockMin;
    auto *phdr = static_cast<SStrHdr *>(PvAllocAligned(cb, kcbBlockAlign));
    if (!phdr)
        FatalOutOfMemory(cb, "string block");
    phdr->cRef = 1;
    std::memset(phdr + 1, 0, cb - sizeof(SStrHdr));
    return phdr;
}

char *PchText(SStrHdr *phdr)
{
    return reinterpret_cast<char *>(phdr + 1);
}

uint64_t CchBounded(const char *psz, uint64_t cchMax)
{
    uint64_t cch = 0;
    while (cch < cchMax && psz[cch])
        ++cch;
    return cch;
}

bool FHasUpperAscii(const char *psz)
{
    for (; *psz; ++psz) {
        if (*psz >= 'A' && *psz <= 'Z')
            return true;
    }
    return false;
}

} // namespace

template <typename TCh> CStrHandleT<TCh>::CStrHandleT(const CStrHandleT &h) : m_phdr(h.m_phdr)
{
    AddRef(m_phdr);
}

template <typename TCh> CStrHandleT<TCh>::CStrHandleT(CStrHandleT &&h) noexcept : m_phdr(h.m_phdr)
{
    h.m_phdr = PhdrEmpty();
}

template <typename TCh> CStrHandleT<TCh>::~CStrHandleT()
{
    Release(m_phdr);
}

template <typename TCh> CStrHandleT<TCh> &CStrHandleT<TCh>::operator=(const CStrHandleT &h)
{
    AddRef(h.m_phdr);
    SetBlock(h.m_phdr);
    return *this;
}

template <typename TCh> CStrHandleT<TCh> &CStrHandleT<TCh>::operator=(CStrHandleT &&h) noexcept
{
    if (this != &h) {
        SetBlock(h.m_phdr);
        h.m_phdr = PhdrEmpty();
    }
    return *this;
}

template <typename TCh> int32_t CStrHandleT<TCh>::CRef() const
{
    return CRefLoad(m_phdr);
}

template <typename TCh> void CStrHandleT<TCh>::SetBlock(SStrHdr *phdr)
{
    SStrHdr *phdrOld = m_phdr;
    m_phdr = phdr;
    Release(phdrOld);
}

template class CStrHandleT<char>;
template class CStrHandleT<char16_t>;

CStr::CStr(const char *psz, uint64_t cchMax)
{
    if (!psz || !psz[0] || cchMax == 0)
        return;
    const uint64_t cch = CchBounded(psz, cchMax);
    SStrHdr *phdr = PhdrAlloc(cch + 1);
    std::memcpy(PchText(phdr), psz, cch);
    m_phdr = phdr;
}

CStr CStr::CStrZeroed(uint64_t cch)
{
    CStr str;
    str.m_phdr = PhdrAlloc(cch + 1);
    return str;
}

CStr CStr::CStrLower(const char *psz)
{
    CStr str(psz);
    if (str.CRef() == 0)
        return str;
    for (char *pch = PchText(str.m_phdr); *pch; ++pch)
        *pch = ChLowerAscii(*pch);
    return str;
}

CStr CStr::CStrFromWide(const char16_t *pwch, uint64_t cwch)
{
    if (!pwch || !pwch[0] || cwch == 0)
        return CStr();
    const uint64_t cch = Utf8FromUtf16(cwch, pwch, 0, nullptr);
    if (cch == 0)
        return CStr();
    CStr str;
    str.m_phdr = PhdrAlloc(cch + 1);
    Utf8FromUtf16(cwch, pwch, cch + 1, PchText(str.m_phdr));
    return str;
}

void CStr::AssignSz(const char *psz)
{
    // The copy is made before the old block goes, so psz may point into it.
    CStr str(psz);
    *this = static_cast<CStr &&>(str);
}

char *CStr::PchMakeUnique()
{
    if (CRefLoad(m_phdr) != 1) {
        const uint64_t cch = static_cast<uint64_t>(Cch());
        SStrHdr *phdr = PhdrAlloc(cch + 1);
        std::memcpy(PchText(phdr), Psz(), cch);
        SetBlock(phdr);
    }
    return PchText(m_phdr);
}

void CStr::AppendSz(const char *psz)
{
    if (!psz || !psz[0])
        return;
    const uint64_t cchOld = static_cast<uint64_t>(Cch());
    const uint64_t cchAdd = std::strlen(psz);
    SStrHdr *phdr = PhdrAlloc(cchOld + cchAdd + 1);
    std::memcpy(PchText(phdr), Psz(), cchOld);
    std::memcpy(PchText(phdr) + cchOld, psz, cchAdd);
    SetBlock(phdr);
}

bool CStr::ReplaceRange(int ichStart, int ichEnd, const CStr &strRepl)
{
    const int cch = Cch();
    if (ichStart < 0 || ichEnd < ichStart || ichEnd > cch)
        return false;
    const int cchRepl = strRepl.Cch();
    if (cchRepl == 0 && ichStart == ichEnd)
        return false;
    const uint64_t cchNew = static_cast<uint64_t>(cch) + cchRepl - (ichEnd - ichStart);
    SStrHdr *phdr = PhdrAlloc(cchNew + 1);
    char *pch = PchText(phdr);
    std::memcpy(pch, Psz(), ichStart);
    std::memcpy(pch + ichStart, strRepl.Psz(), cchRepl);
    std::memcpy(pch + ichStart + cchRepl, Psz() + ichEnd, cch - ichEnd);
    SetBlock(phdr);
    return true;
}

void CStr::CStrSub(CStr *pstrOut, int ichBegin, int ichEnd) const
{
    const int cch = Cch();
    if (ichBegin < 0)
        ichBegin = 0;
    if (ichEnd > cch)
        ichEnd = cch;
    if (ichEnd <= ichBegin) {
        *pstrOut = CStr();
        return;
    }
    *pstrOut = CStr(Psz() + ichBegin, static_cast<uint64_t>(ichEnd - ichBegin));
}

void CStr::ToLower(CStr *pstrOut, const CStr &str)
{
    if (!FHasUpperAscii(str.Psz()))
        pstrOut->Assign(str);
    else
        *pstrOut = CStrLower(str.Psz());
}

int CStr::IndexOf(const char *pszPattern, int ichFrom) const
{
    if (ichFrom < 0 || ichFrom >= Cch())
        return -1;
    const char *pchHit = std::strstr(Psz() + ichFrom, pszPattern ? pszPattern : "");
    return pchHit ? static_cast<int>(pchHit - Psz()) : -1;
}

int CStr::Cch() const
{
    return static_cast<int>(std::strlen(Psz()));
}

CWStr::CWStr(const char *psz)
{
    if (!psz || !psz[0])
        return;
    const uint64_t cwch = Utf16FromUtf8(kcchUtfNulTerminated, psz, 0, nullptr);
    if (cwch == 0)
        return;
    // Room for the text and its terminator: at least the 2 * length + 6 bytes of a block.
    SStrHdr *phdr = PhdrAlloc(sizeof(char16_t) * (cwch + 1));
    Utf16FromUtf8(kcchUtfNulTerminated, psz, cwch + 1, reinterpret_cast<char16_t *>(phdr + 1));
    m_phdr = phdr;
}

int CWStr::Cwch() const
{
    int cwch = 0;
    while (Pwch()[cwch])
        ++cwch;
    return cwch;
}
