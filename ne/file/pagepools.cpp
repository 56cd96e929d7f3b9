#include "ne/file/pagepools.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/cine/polycutplayer.h"
#include "ne/core/heap.h"
#include "ne/core/slotheap.h"
#include "ne/file/pack.h"
#include "ne/file/packformat.h"
#include "ne/file/packpager.h"
#include "ne/file/packset.h"
#include "ne/file/vmregionheap.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sys/mman.h>

CPackPagePools g_packpagepools;

namespace {

constexpr uint64_t kcbMiB = 1024 * 1024;
constexpr uint64_t kcbLinkHeap = 0xa00000;
constexpr int kcPageSmallPerLarge = 128;
constexpr uint32_t kcbSectionSmallMax = 1024 * 1024; // sections up to this take 16 KiB pages
constexpr uint32_t kcFrameRetry = 5;
constexpr int kcReleaseInitial = 256;
constexpr int kkindPackPolycut = 13;
// The largest pack of a kind without a row: 8 MiB and the header and contents.
constexpr uint32_t kcbPackMaxDefault = 8429752;

constexpr uint8_t N = kiPagePoolNone;

#define ROW(a, ca, b, cb, mul, cbMax)                                                                        \
    {                                                                                                        \
        a, ca, b, cb, mul, cbMax                                                                             \
    }
constexpr SPackKindPages kakindpages[36] = {
    ROW(N, 0, N, 0, 1, 8429752),       ROW(N, 0, N, 0, 1, 8429752),     ROW(0, 5, 2, 13, 1, 37789880),
    ROW(0, 34, 2, 37, 1, 148938936),   ROW(N, 0, N, 0, 0, 8429752),     ROW(N, 0, N, 0, 1, 8429752),
    ROW(N, 0, N, 0, 1, 8429752),       ROW(0, 3, 2, 7, 1, 21012664),    ROW(0, 2, 2, 2, 0, 7381176),
    ROW(1, 12, 3, 2, 64, 270520),      ROW(0, 474, N, 0, 1, 993042616), ROW(0, 3, N, 0, 1, 5284024),
    ROW(0, 6, 2, 6, 1, 25206968),      ROW(N, 0, N, 0, 1, 8429752),     ROW(0, 3, 3, 4, 1, 5349560),
    ROW(0, 1, N, 0, 1, 1089720),       ROW(N, 0, N, 0, 1, 8429752),     ROW(N, 0, N, 0, 1, 8429752),
    ROW(0, 181, 2, 102, 1, 593535160), ROW(0, 1, 3, 8, 1, 1220792),     ROW(N, 0, N, 0, 1, 8429752),
    ROW(0, 37, N, 0, 1, 76587192),     ROW(N, 0, N, 0, 0, 8429752),     ROW(0, 1, 2, 2, 7, 6332600),
    ROW(0, 2, 2, 3, 11, 8429752),      ROW(1, 4, 2, 2, 21, 4300984),    ROW(0, 12, 2, 10, 1, 46178488),
    ROW(0, 7, 2, 6, 3, 25206968),      ROW(0, 2, 2, 2, 10, 6332600),    ROW(0, 2, 3, 16, 2, 4497592),
    ROW(N, 0, N, 0, 1, 8429752),       ROW(1, 4, 3, 4, 1, 172216),      ROW(0, 4, 2, 1, 5, 10526904),
    ROW(1, 47, 3, 4, 45, 876728),      ROW(0, 10, 2, 5, 0, 31498424),   ROW(0, 48, N, 0, 1, 100704440),
};
#undef ROW

// The pager's per-kind limits; the other kinds keep 0.
struct SKindLimit
{
    int8_t kind;
    int16_t cLimit;
};
constexpr SKindLimit kakindlimit[] = {
    {8, 7},  {23, 7}, {9, 64}, {10, 1},  {11, 1},  {15, 1}, {19, 1},  {26, 1}, {31, 1},  {34, 1},
    {35, 1}, {12, 2}, {29, 2}, {24, 11}, {25, 21}, {27, 3}, {28, 10}, {32, 5}, {33, 59},
};

uint64_t CbRoundUp(uint64_t cb, uint64_t cbMultiple)
{
    return (cb + cbMultiple - 1) / cbMultiple * cbMultiple;
}

// a - b, or 0 when b is larger.
uint64_t CbLess(uint64_t a, uint64_t b)
{
    return a > b ? a - b : 0;
}

} // namespace

const SPackKindPages *PPackKindPages(int kind)
{
    return kind >= 0 && kind < 36 ? &kakindpages[kind] : nullptr;
}

int64_t PackPoolBytes(int32_t acPage[kcPagePool])
{
    for (int i = 0; i < kcPagePool; ++i)
        acPage[i] = 0;
    for (const SPackKindPages &row : kakindpages) {
        acPage[row.iPoolFirst == N ? 1 : row.iPoolFirst] += row.cPageFirst * row.cPackMultiplier;
        acPage[row.iPoolSecond == N ? 3 : row.iPoolSecond] += row.cPageSecond * row.cPackMultiplier;
    }
    acPage[1] = int32_t(CbRoundUp(uint64_t(acPage[1]), kcPageSmallPerLarge));
    acPage[3] = int32_t(CbRoundUp(uint64_t(acPage[3]), kcPageSmallPerLarge));
    int64_t cb = 0;
    for (int i = 0; i < kcPagePool; ++i)
        cb += int64_t(acPage[i]) * int64_t(CbPageOfPool(i));
    return cb;
}

uint64_t PoolPairBytes(uint64_t cPage2M, uint64_t cPage16K)
{
    return (cPage2M * kcPageSmallPerLarge + cPage16K) * kcbPageSmall;
}

uint32_t MaxPackBytes(const CPack *ppack)
{
    const SPackKindPages *prow = ppack ? PPackKindPages(ppack->m_kind) : nullptr;
    return prow ? prow->cbPackMax : kcbPackMaxDefault;
}

uint64_t CbRenderReserve(int32_t levelQuality)
{
    switch (levelQuality) {
    case 0:
        return 560 * kcbMiB;
    case 2:
        return 2240 * kcbMiB;
    case 3:
        return 4480 * kcbMiB;
    default:
        return 1120 * kcbMiB;
    }
}

void ComputePageBudgets(const SPageBudgetInputs &inputs, const int32_t acPageMin[kcPagePool],
                        uint64_t acbBudget[kcPagePool])
{
    uint64_t acbMin[kcPagePool];
    for (int i = 0; i < kcPagePool; ++i)
        acbMin[i] = uint64_t(acPageMin[i]) * CbPageOfPool(i);
    // Fixed amounts larger than the memory leave the pools their minimums alone.
    uint64_t cbRest = CbLess(inputs.cbAvailPhys, 2 * kcbMiB);
    for (uint64_t cb : {inputs.cbHeap, inputs.cbMainRegion, inputs.cbSound, inputs.cbTexman,
                        inputs.cbRenderReserve, acbMin[2] + acbMin[3], acbMin[0] + acbMin[1]})
        cbRest = CbLess(cbRest, cb);
    const uint64_t cbA = CbRoundUp(uint64_t(std::ceil(double(cbRest) * 0.4)), kcbPageLarge);
    const uint64_t cbB = CbLess(cbRest, cbA) / kcbPageLarge * kcbPageLarge;
    const uint64_t cbSmallA = std::min(CbRoundUp(uint64_t(std::ceil(float(cbA) * 0.5f)), kcbPageLarge), cbA);
    const uint64_t cbSmallB = std::min(CbRoundUp(uint64_t(std::ceil(float(cbB) * 0.02f)), kcbPageLarge), cbB);
    acbBudget[0] = acbMin[0] + cbA - cbSmallA;
    acbBudget[1] = acbMin[1] + cbSmallA;
    acbBudget[2] = acbMin[2] + cbB - cbSmallB;
    acbBudget[3] = acbMin[3] + cbSmallB;
}

CPackPagePools::~CPackPagePools()
{
    Destroy();
}

void CPackPagePools::InitBudget()
{
    m_aryrelease.SetCapacity(kcReleaseInitial);
    PackPoolBytes(m_acPageMin);
    for (int16_t &cLimit : m_acPackKindLimit)
        cLimit = 0;
    for (const SKindLimit &limit : kakindlimit)
        m_acPackKindLimit[limit.kind] = limit.cLimit;
}

void CPackPagePools::Init()
{
    Destroy();
    for (int iPool = 0; iPool < kcPagePool; ++iPool) {
        const uint64_t cbPage = CbPageOfPool(iPool);
        const uint64_t cPage = m_acbBudget[iPool] / cbPage;
        SPageList &list = m_alistFree[iPool];
        for (uint64_t j = 0; j < cPage; ++j) {
            SPoolPage *ppage = static_cast<SPoolPage *>(g_packpager.m_slotheapPage.PvAlloc());
            if (!ppage) {
                qv::LogChannel("QvStorage", "Pack page pool %d: only %d of %llu pages\n", iPool, list.cPage,
                               static_cast<unsigned long long>(cPage));
                break;
            }
            *ppage = SPoolPage{(uint64_t(iPool + 1) << 40) + j * cbPage, nullptr, list.pTail};
            (list.pTail ? list.pTail->pNext : list.pHead) = ppage;
            list.pTail = ppage;
            ++list.cPage;
        }
        m_acPageBuilt[iPool] = list.cPage;
    }
    m_linkheap.Reset(kcbLinkHeap);
}

void CPackPagePools::Destroy()
{
    for (const SReleaseRecord &release : m_aryrelease) {
        Release(release);
        CBasic *pbasic = release.ppack;
        DropObjectRef(&pbasic);
    }
    m_aryrelease.Free();
    for (const SMapEntry &entry : m_arymapentry) {
        munmap(reinterpret_cast<void *>(entry.address), entry.cb);
        for (SPoolPage *ppage = entry.pHead; ppage;) {
            SPoolPage *ppageNext = ppage->pNext;
            g_packpager.m_slotheapPage.Free(ppage);
            ppage = ppageNext;
        }
    }
    m_arymapentry.Free();
    for (SPageList &list : m_alistFree) {
        for (SPoolPage *ppage = list.pHead; ppage;) {
            SPoolPage *ppageNext = ppage->pNext;
            g_packpager.m_slotheapPage.Free(ppage);
            ppage = ppageNext;
        }
        list = {};
    }
    m_linkheap.Destroy();
}

int CPackPagePools::AllocSection(CPack *ppack, SPackSection *psection, uint32_t frameFirst)
{
    const int kindPack = ppack ? ppack->m_kind : -1;
    const uint8_t kindSection = psection->kind;
    if (kindPack == kkindPackPolycut && kindSection <= 1)
        return g_polycutplayer.AllocPackSection(ppack, psection);
    if (kindSection == 2) {
        void *pv = m_linkheap.Alloc(psection->cb, reinterpret_cast<uint64_t>(ppack));
        if (!pv)
            return -1;
        psection->cbAllocated = psection->cb;
        psection->address = reinterpret_cast<uint64_t>(pv);
        return 1;
    }
    if (kindSection > 2)
        return 0;

    const uint64_t cb = SectionAllocSize(psection);
    if (cb > UINT32_MAX)
        return 0;
    const SPackKindPages *prow = PPackKindPages(kindPack);
    int iPool = prow ? (kindSection == 0 ? prow->iPoolFirst : prow->iPoolSecond) : N;
    if (iPool == N)
        iPool = (kindSection == 1 ? 2 : 0) + (cb <= kcbSectionSmallMax ? 1 : 0);
    const uint64_t cbPage = CbPageOfPool(iPool);
    const uint64_t cPage = cb ? (cb + cbPage - 1) / cbPage : 1;

    SPageList &list = m_alistFree[iPool];
    if (uint64_t(list.cPage) < cPage)
        return PackFrameNow() - frameFirst < kcFrameRetry ? -1 : 0;
    void *pv = mmap(nullptr, cPage * cbPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pv == MAP_FAILED) {
        qv::LogChannel("QvStorage", "Pack section memory of %llu bytes could not be mapped\n",
                       static_cast<unsigned long long>(cPage * cbPage));
        return 0;
    }
    SMapEntry entry{reinterpret_cast<uint64_t>(pv), cPage * cbPage, int32_t(cPage), uint8_t(iPool),
                    list.pHead};
    SPoolPage *ppageLast = list.pHead;
    for (uint64_t i = 1; i < cPage; ++i)
        ppageLast = ppageLast->pNext;
    list.pHead = ppageLast->pNext;
    (list.pHead ? list.pHead->pPrev : list.pTail) = nullptr;
    ppageLast->pNext = nullptr;
    list.cPage -= int32_t(cPage);
    MapSection(entry);
    psection->cbAllocated = uint32_t(cb);
    psection->address = entry.address;
    return 1;
}

void CPackPagePools::MapSection(const SMapEntry &entry)
{
    m_arymapentry.Append(entry);
}

const CPackPagePools::SMapEntry *CPackPagePools::PMapEntry(uint64_t address) const
{
    for (const SMapEntry &entry : m_arymapentry) {
        if (entry.address == address)
            return &entry;
    }
    return nullptr;
}

void CPackPagePools::PagesReturn(int iPool, SPoolPage *pHead)
{
    SPageList &list = m_alistFree[iPool];
    while (SPoolPage *ppage = pHead) {
        pHead = ppage->pNext;
        ppage->pNext = nullptr;
        ppage->pPrev = list.pTail;
        (list.pTail ? list.pTail->pNext : list.pHead) = ppage;
        list.pTail = ppage;
        ++list.cPage;
    }
}

void CPackPagePools::FreeSectionPages(const SReleaseRecord &release)
{
    for (int i = 0; i < m_arymapentry.C(); ++i) {
        const SMapEntry entry = m_arymapentry[i];
        if (entry.address != release.address)
            continue;
        munmap(reinterpret_cast<void *>(entry.address), entry.cb);
        PagesReturn(entry.iPool, entry.pHead);
        m_arymapentry.RemoveAt(i);
        return;
    }
    qv::LogChannel("QvStorage", "Pack section memory %llx has no pages to release\n",
                   static_cast<unsigned long long>(release.address));
}

void CPackPagePools::Release(const SReleaseRecord &release)
{
    const int kindPack = release.ppack ? release.ppack->m_kind : -1;
    if (kindPack == kkindPackPolycut && release.kindSection <= 1) {
        g_polycutplayer.ReleasePackSection(release.ppack, release.address);
        return;
    }
    switch (release.kindSection) {
    case 0:
    case 1:
        FreeSectionPages(release);
        break;
    case 2:
        m_linkheap.Free(reinterpret_cast<void *>(release.address));
        break;
    case 3:
        MemFree(reinterpret_cast<void *>(release.address));
        break;
    case 4:
        g_vmregionheapMain.Free(reinterpret_cast<void *>(release.address));
        break;
    default:
        break;
    }
}

void CPackPagePools::ReleaseSection(CPack *ppack, SPackSection *psection)
{
    SReleaseRecord release{nullptr, psection->kind, psection->address, 0};
    psection->address = 0;
    psection->cbAllocated = 0;
    if (!release.address)
        return;
    if (FImmediateRelease(&g_packset) || release.kindSection == 2 || release.kindSection == 3) {
        release.ppack = ppack;
        Release(release);
        return;
    }
    release.fDeferred = 1;
    CBasic *pbasic = nullptr;
    TakeObjectRef(&pbasic, ppack);
    release.ppack = ppack;
    m_aryrelease.Append(release);
}

void CPackPagePools::RunDeferredReleases()
{
    // A release may not add to the list, but take it first anyway.
    CAry<SReleaseRecord> aryrelease;
    aryrelease.Swap(m_aryrelease);
    for (const SReleaseRecord &release : aryrelease) {
        Release(release);
        CBasic *pbasic = release.ppack;
        DropObjectRef(&pbasic);
    }
}
