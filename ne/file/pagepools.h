#pragma once

#include "ne/core/ary.h"
#include "ne/file/packlinkheap.h"

#include <cstdint>

class CPack;
struct SPackSection;

// The page classes (pools): 0 pool A with 2 MiB pages, 1 pool A with 16 KiB pages, 2 pool
// B with 2 MiB pages, 3 pool B with 16 KiB pages.
constexpr int kcPagePool = 4;
constexpr uint8_t kiPagePoolNone = 255;
constexpr uint64_t kcbPageLarge = 0x200000;
constexpr uint64_t kcbPageSmall = 0x4000;

inline uint64_t CbPageOfPool(int iPool)
{
    return (iPool & 1) ? kcbPageSmall : kcbPageLarge;
}

// A pack kind's share of the pools: the page class and count of its first (section kind
// 0) and second (section kind 1) pool, how many packs of the kind the minimum counts, and
// the largest pack of the kind for read-time estimates.
struct SPackKindPages
{
    uint8_t iPoolFirst; // kiPagePoolNone: sections pick a pool by size
    uint16_t cPageFirst;
    uint8_t iPoolSecond;
    uint16_t cPageSecond;
    uint8_t cPackMultiplier;
    uint32_t cbPackMax;
};

// The row of a pack kind; null outside 0..35.
const SPackKindPages *PPackKindPages(int kind);
// The minimum page counts per pool over every kind, pools 1 and 3 rounded up to whole
// 2 MiB; returns their bytes.
int64_t PackPoolBytes(int32_t acPage[kcPagePool]);
// (count2M x 128 + count16K) x 16 KiB.
uint64_t PoolPairBytes(uint64_t cPage2M, uint64_t cPage16K);
// The largest pack of the pack's kind, in bytes.
uint32_t MaxPackBytes(const CPack *ppack);

// The page budgets in bytes per pool: what the available memory leaves after the fixed
// amounts, the render reserve and the pools' minimums, split 40/60 between pools A and
// B; the amounts never go below the minimums.
struct SPageBudgetInputs
{
    uint64_t cbAvailPhys;
    uint64_t cbHeap;
    uint64_t cbMainRegion;
    uint64_t cbSound;
    uint64_t cbTexman;
    uint64_t cbRenderReserve;
};
void ComputePageBudgets(const SPageBudgetInputs &inputs, const int32_t acPageMin[kcPagePool],
                        uint64_t acbBudget[kcPagePool]);
// The render front end's reserve for its quality level.
uint64_t CbRenderReserve(int32_t levelQuality);

// One free page of a pool: a budget token whose address says which page it is.
struct SPoolPage
{
    uint64_t address;
    SPoolPage *pNext;
    SPoolPage *pPrev;
};

// The pack page pools: per pool a list of free page tokens built from the page budgets,
// the pages each loaded section holds, deferred section releases and the link-chunk
// heap. Section memory itself is mapped per section. One global; main thread.
class CPackPagePools
{
public:
    struct SPageList
    {
        SPoolPage *pHead;
        SPoolPage *pTail;
        int32_t cPage; // pages in the list
    };

    // The pages a section holds, keyed by its memory's address.
    struct SMapEntry
    {
        uint64_t address;
        uint64_t cb; // the mapped bytes
        int32_t cPage;
        uint8_t iPool;
        SPoolPage *pHead; // the section's page tokens, chained by pNext
    };

    // A section's memory on its way back.
    struct SReleaseRecord
    {
        CPack *ppack; // counted while the record waits
        uint8_t kindSection;
        uint64_t address;
        uint8_t fDeferred;
    };

    CPackPagePools() = default;
    ~CPackPagePools();
    CPackPagePools(const CPackPagePools &) = delete;
    CPackPagePools &operator=(const CPackPagePools &) = delete;

    // Start-up phase 0, before the main heap's reservation: the minimum page counts and
    // the per-kind pack limits.
    void InitBudget();
    // From the pack set's start-up: one free page token per budgeted page, and the 10 MiB
    // link-chunk heap.
    void Init();
    // Every token and mapping back; the lists, map and heap emptied.
    void Destroy();

    // Memory for one section of a pack of kind kindPack: 1 assigned (the record gets
    // the allocation size and address), -1 not enough pages yet (try again on a later
    // frame), 0 failure. frameFirst is the frame of the first attempt.
    int AllocSection(CPack *ppack, SPackSection *psection, uint32_t frameFirst);
    // Takes the section's memory into a release record and clears its address and size;
    // released at once when immediate release is on or for section kinds 2 and 3, else at
    // the next RunDeferredReleases.
    void ReleaseSection(CPack *ppack, SPackSection *psection);
    void RunDeferredReleases();
    // Unmaps a data section's memory and returns its page tokens to their pool's tail.
    void FreeSectionPages(const SReleaseRecord &release);
    void MapSection(const SMapEntry &entry);
    const SMapEntry *PMapEntry(uint64_t address) const;

    int32_t m_acPageMin[kcPagePool] = {};
    int16_t m_acPackKindLimit[36] = {}; // read by the pager
    uint64_t m_acbBudget[kcPagePool] = {};
    int32_t m_acPageBuilt[kcPagePool] = {};
    SPageList m_alistFree[kcPagePool] = {};
    CAry<SMapEntry> m_arymapentry; // the loaded sections' pages
    CAry<SReleaseRecord> m_aryrelease;
    CPackLinkHeap m_linkheap;

private:
    void Release(const SReleaseRecord &release);
    void PagesReturn(int iPool, SPoolPage *pHead);
};

extern CPackPagePools g_packpagepools;

// The frame number the pools measure retries against (advanced by the pack set's tick).
uint32_t PackFrameNow();
void AdvancePackFrame();
