#include "ne/file/packheader.h"

#include "ne/core/heap.h"
#include "ne/core/slotheap.h"
#include "ne/file/slotheaps.h"

#include <cstddef>

CPackTocCache g_packtoccache;

namespace {

constexpr uint32_t kcBucket = 3079;
constexpr int kibHeaderResetMark = 14;
constexpr uint8_t kbHeaderResetMark = 0xff;
constexpr int16_t kkindNone = -1;
constexpr int16_t kkindPackImposter = 5;
constexpr int16_t kkindPackPolycut = 13;
constexpr uint64_t kcbTocBlockAlign = 16;
constexpr uint32_t kcbTocBlockExtra = 111;
constexpr uint32_t kcbSection = 40;
constexpr uint32_t kcbFixup = 12;
constexpr uint32_t kcbGroup = 12;

struct SBucket
{
    CPackHeader *pHead;
    CPackHeader *pTail;
};

// The header cache. Main thread.
struct SHeaderCache
{
    SBucket abucket[kcBucket];
    CPackHeader *pIdleHead; // newest idle record
    CPackHeader *pIdleTail;
};

SHeaderCache s_cache;

// In the file, a section's first fix-up index is an int32 followed by reserved bytes.
int32_t IFixupFirst(const SPackSection &section)
{
    return int32_t(uint32_t(uint64_t(section.fixups)));
}

uint32_t HashKey(uint64_t key)
{
    return uint32_t(key ^ (key >> 32));
}

void ClearHeaderBytes(CPackHeader *pheader)
{
    std::memset(pheader->ab, 0, sizeof(pheader->ab));
    std::memcpy(pheader->ab + 6, &kkindNone, sizeof(kkindNone));
    pheader->ab[kibHeaderResetMark] = kbHeaderResetMark;
}

void IdlePrepend(CPackHeader *pheader)
{
    pheader->pPrevIdle = nullptr;
    pheader->pNextIdle = s_cache.pIdleHead;
    (s_cache.pIdleHead ? s_cache.pIdleHead->pPrevIdle : s_cache.pIdleTail) = pheader;
    s_cache.pIdleHead = pheader;
}

bool FIdleListed(const CPackHeader *pheader)
{
    return pheader->pPrevIdle || s_cache.pIdleHead == pheader;
}

void IdleRemove(CPackHeader *pheader)
{
    if (!FIdleListed(pheader))
        return;
    (pheader->pPrevIdle ? pheader->pPrevIdle->pNextIdle : s_cache.pIdleHead) = pheader->pNextIdle;
    (pheader->pNextIdle ? pheader->pNextIdle->pPrevIdle : s_cache.pIdleTail) = pheader->pPrevIdle;
    pheader->pNextIdle = pheader->pPrevIdle = nullptr;
}

// Frees the record: its TOC block, its list places and its slot.
void HeaderFree(CPackHeader *pheader)
{
    if (pheader->ptoc)
        g_packtoccache.Free(pheader->ptoc);
    IdleRemove(pheader);
    SBucket &bucket = s_cache.abucket[pheader->hash % kcBucket];
    (pheader->pPrevBucket ? pheader->pPrevBucket->pNextBucket : bucket.pHead) = pheader->pNextBucket;
    (pheader->pNextBucket ? pheader->pNextBucket->pPrevBucket : bucket.pTail) = pheader->pPrevBucket;
    pheader->cRef = 0;
    g_slotheapPackHeader.Free(pheader);
}

} // namespace

CPackHeader *PPackHeaderFind(uint64_t key)
{
    const uint32_t hash = HashKey(key);
    for (CPackHeader *pheader = s_cache.abucket[hash % kcBucket].pHead; pheader;
         pheader = pheader->pNextBucket) {
        if (pheader->key == key)
            return pheader;
    }
    return nullptr;
}

CPackHeader *PPackHeaderFindOrCreate(uint64_t key)
{
    if (CPackHeader *pheader = PPackHeaderFind(key))
        return pheader;
    if (g_slotheapPackHeader.m_cSlotUsed >= g_slotheapPackHeader.m_cSlot && s_cache.pIdleTail)
        HeaderFree(s_cache.pIdleTail);
    CPackHeader *pheader = static_cast<CPackHeader *>(g_slotheapPackHeader.PvAlloc());
    if (!pheader)
        return nullptr;
    ClearHeaderBytes(pheader);
    pheader->pNextBucket = pheader->pPrevBucket = pheader->pNextIdle = pheader->pPrevIdle = nullptr;
    pheader->ptoc = nullptr;
    pheader->key = key;
    pheader->hash = HashKey(key);
    pheader->state = CPackHeader::kNew;
    pheader->cRef = 1;
    SBucket &bucket = s_cache.abucket[pheader->hash % kcBucket];
    pheader->pPrevBucket = bucket.pTail;
    (bucket.pTail ? bucket.pTail->pNextBucket : bucket.pHead) = pheader;
    bucket.pTail = pheader;
    IdlePrepend(pheader);
    return pheader;
}

void PackHeaderCacheClear()
{
    while (s_cache.pIdleHead)
        HeaderFree(s_cache.pIdleHead);
    for (SBucket &bucket : s_cache.abucket) {
        while (bucket.pHead)
            HeaderFree(bucket.pHead);
    }
}

void CPackHeader::AddRef()
{
    if (cRef == 1) {
        IdleRemove(this);
        if (ptoc)
            g_packtoccache.IdleRemove(ptoc);
    }
    ++cRef;
}

void CPackHeader::Release()
{
    if (cRef == 2) {
        const int16_t kind = Kind();
        if (state != kFailed && kind != kkindPackImposter && kind != kkindPackPolycut) {
            --cRef;
            IdlePrepend(this);
            if (ptoc)
                g_packtoccache.IdleAppend(ptoc);
            return;
        }
        HeaderFree(this);
        return;
    }
    if (cRef == 1) {
        HeaderFree(this);
        return;
    }
    if (cRef > 0)
        --cRef;
}

void CPackHeader::Reset()
{
    if (state == kFailed)
        return;
    state = kFailed;
    if (ptoc)
        g_packtoccache.Free(ptoc);
    ClearHeaderBytes(this);
    if (cRef == 1)
        HeaderFree(this);
}

SPackTocBlock *CPackTocCache::PBlockFor(CPackHeader *pheader)
{
    if (pheader->ptoc)
        return pheader->ptoc;
    const uint64_t cbBlock = (uint64_t(pheader->TocSize()) + kcbTocBlockExtra) & ~uint64_t(15);
    if (cbBlock < offsetof(SPackTocBlock, abToc) + pheader->TocSize() || cbBlock > INT32_MAX)
        return nullptr;
    while (m_cbInUse + cbBlock > uint64_t(s_cbLimit) && m_pblockIdleHead)
        Free(m_pblockIdleHead);
    SPackTocBlock *pblock = static_cast<SPackTocBlock *>(PvAllocAligned(cbBlock, kcbTocBlockAlign));
    if (!pblock)
        return nullptr;
    m_cbInUse += int32_t(cbBlock);
    pblock->state = SPackTocBlock::kEmpty;
    pblock->cb = int32_t(cbBlock);
    pblock->pheader = pheader;
    pblock->pNextIdle = pblock->pPrevIdle = nullptr;
    pblock->cbToc = pheader->TocSize();
    pheader->ptoc = pblock;
    return pblock;
}

void CPackTocCache::IdleAppend(SPackTocBlock *pblock)
{
    pblock->pNextIdle = nullptr;
    pblock->pPrevIdle = m_pblockIdleTail;
    (m_pblockIdleTail ? m_pblockIdleTail->pNextIdle : m_pblockIdleHead) = pblock;
    m_pblockIdleTail = pblock;
}

void CPackTocCache::IdleRemove(SPackTocBlock *pblock)
{
    if (!pblock->pPrevIdle && m_pblockIdleHead != pblock)
        return;
    (pblock->pPrevIdle ? pblock->pPrevIdle->pNextIdle : m_pblockIdleHead) = pblock->pNextIdle;
    (pblock->pNextIdle ? pblock->pNextIdle->pPrevIdle : m_pblockIdleTail) = pblock->pPrevIdle;
    pblock->pNextIdle = pblock->pPrevIdle = nullptr;
}

void CPackTocCache::Free(SPackTocBlock *pblock)
{
    IdleRemove(pblock);
    if (pblock->pheader && pblock->pheader->ptoc == pblock)
        pblock->pheader->ptoc = nullptr;
    m_cbInUse -= pblock->cb;
    MemFree(pblock);
}

bool CPackToc::FixPointers(SPackTocBlock *pblock)
{
    uint8_t *pbToc = pblock->PbToc();
    const uint64_t cbToc = pblock->cbToc;
    if (cbToc < kcbPackTocFixed)
        return false;
    int32_t csection, cfixup, cgroup;
    std::memcpy(&csection, pbToc + 8, 4);
    std::memcpy(&cfixup, pbToc + 24, 4);
    std::memcpy(&cgroup, pbToc + 40, 4);
    if (csection < 0 || cfixup < 0 || cgroup < 0 ||
        kcbPackTocFixed + uint64_t(csection) * kcbSection + uint64_t(cfixup) * kcbFixup +
                uint64_t(cgroup) * kcbGroup >
            cbToc)
        return false;
    uint8_t *pbSections = pbToc + kcbPackTocFixed;
    uint8_t *pbFixups = pbSections + uint64_t(csection) * kcbSection;
    uint8_t *pbGroups = pbFixups + uint64_t(cfixup) * kcbFixup;
    SPackSection *asection = reinterpret_cast<SPackSection *>(pbSections);
    uint64_t offsetEnd = 0;
    for (int32_t i = 0; i < csection; ++i) {
        const SPackSection &section = asection[i];
        const int32_t ifixup = IFixupFirst(section);
        if (ifixup < 0 || section.cFixup < 0 ||
            uint64_t(ifixup) + uint64_t(section.cFixup) > uint64_t(cfixup))
            return false;
        if (section.offset < offsetEnd)
            return false;
        offsetEnd = uint64_t(section.offset) + section.cb;
    }
    const uint64_t apv[3] = {reinterpret_cast<uint64_t>(pbSections), reinterpret_cast<uint64_t>(pbFixups),
                             cgroup ? reinterpret_cast<uint64_t>(pbGroups) : 0};
    std::memcpy(pbToc + 0, &apv[0], 8);
    std::memcpy(pbToc + 16, &apv[1], 8);
    std::memcpy(pbToc + 32, &apv[2], 8);
    for (int32_t i = 0; i < csection; ++i) {
        SPackSection &section = asection[i];
        section.fixups =
            int64_t(reinterpret_cast<uint64_t>(pbFixups + uint64_t(IFixupFirst(section)) * kcbFixup));
        section.cbAllocated = 0;
        section.address = 0;
    }
    return true;
}

SPackTocView PackTocView(SPackTocBlock *pblock)
{
    uint8_t *pbToc = pblock->PbToc();
    SPackTocView view;
    uint64_t address;
    std::memcpy(&address, pbToc + 0, 8);
    view.asection = reinterpret_cast<SPackSection *>(address);
    std::memcpy(&view.csection, pbToc + 8, 4);
    std::memcpy(&address, pbToc + 16, 8);
    view.afixup = reinterpret_cast<SPackFixup *>(address);
    std::memcpy(&view.cfixup, pbToc + 24, 4);
    std::memcpy(&address, pbToc + 32, 8);
    view.pbGroups = reinterpret_cast<uint8_t *>(address);
    std::memcpy(&view.cgroup, pbToc + 40, 4);
    return view;
}

void *PackOffsetToAddress(SPackSection *asection, int32_t csection, int64_t offset, int32_t *pisectionCursor)
{
    auto fHolds = [&](int32_t i) {
        return offset >= int64_t(asection[i].offset) && offset < int64_t(asection[i].offset) + asection[i].cb;
    };
    int32_t isection = -1;
    if (pisectionCursor && *pisectionCursor >= 0 && *pisectionCursor < csection && fHolds(*pisectionCursor)) {
        isection = *pisectionCursor;
    } else {
        int32_t lo = 0, hi = csection - 1;
        while (lo <= hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (offset < int64_t(asection[mid].offset))
                hi = mid - 1;
            else if (!fHolds(mid))
                lo = mid + 1;
            else {
                isection = mid;
                break;
            }
        }
    }
    if (isection < 0 || !asection[isection].address)
        return nullptr;
    if (pisectionCursor)
        *pisectionCursor = isection;
    return reinterpret_cast<void *>(asection[isection].address +
                                    uint64_t(offset - asection[isection].offset));
}
