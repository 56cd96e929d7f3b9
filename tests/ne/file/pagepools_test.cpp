#include "ne/file/pack.h"
#include "ne/file/packformat.h"
#include "ne/file/packset.h"
#include "ne/file/pagepools.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kcbMiB = 1024 * 1024;

TEST(PackPagePools, MinimumPagesCountEveryKindTimesItsMultiplier)
{
    int32_t acPage[kcPagePool];
    const int64_t cb = PackPoolBytes(acPage);
    EXPECT_EQ(acPage[0], 902);
    EXPECT_EQ(acPage[1], 3072); // kind 9 alone is 64 x 12 = 768 pages
    EXPECT_EQ(acPage[2], 307);
    EXPECT_EQ(acPage[3], 384);
    EXPECT_EQ(uint64_t(cb), (1804 + 48 + 614 + 6) * kcbMiB);
    EXPECT_EQ(PoolPairBytes(1, 128), 4 * kcbMiB);
    EXPECT_EQ(PPackKindPages(9)->cbPackMax, 270520u);
    EXPECT_EQ(PPackKindPages(3)->cbPackMax, 148938936u);
    EXPECT_EQ(PPackKindPages(13)->cbPackMax, 8429752u);
    EXPECT_EQ(PPackKindPages(36), nullptr);
}

TEST(PackPagePools, BudgetsSplitWhatTheMemoryLeaves)
{
    struct SCase
    {
        uint64_t cbAvailMiB;
        uint64_t acbBudgetMiB[kcPagePool];
    };
    const SCase acase[] = {
        {8192, {2440, 684, 2480, 46}},
        {16384, {4078, 2322, 7298, 144}},
        // Less memory than the fixed amounts leaves the minimums.
        {1024, {1804, 48, 614, 6}},
    };
    CPackPagePools pools;
    pools.InitBudget();
    for (const SCase &c : acase) {
        const SPageBudgetInputs inputs{c.cbAvailMiB * kcbMiB, 584 * kcbMiB, 548 * kcbMiB,
                                       88 * kcbMiB,           200 * kcbMiB, CbRenderReserve(1)};
        uint64_t acbBudget[kcPagePool];
        ComputePageBudgets(inputs, pools.m_acPageMin, acbBudget);
        for (int i = 0; i < kcPagePool; ++i)
            EXPECT_EQ(acbBudget[i], c.acbBudgetMiB[i] * kcbMiB) << c.cbAvailMiB << " pool " << i;
    }
    EXPECT_EQ(pools.m_acPackKindLimit[33], 59);
    EXPECT_EQ(pools.m_acPackKindLimit[9], 64);
    EXPECT_EQ(pools.m_acPackKindLimit[2], 0);
}

// Pools with a few pages each, over packs made for the test.
class PackPagePoolsSections : public ::testing::Test
{
protected:
    PackPagePoolsSections()
    {
        m_pools.InitBudget();
        m_pools.m_acbBudget[0] = 4 * kcbPageLarge;
        m_pools.m_acbBudget[1] = 100 * kcbPageSmall;
        m_pools.m_acbBudget[2] = 2 * kcbPageLarge;
        m_pools.m_acbBudget[3] = 64 * kcbPageSmall;
        m_pools.Init();
        m_ppack = new CPack(0x5151, 0); // a kind without pages of its own
        m_ppack->refcount = 1;
        m_ppackKind9 = new CPack(0x5152, 9);
        m_ppackKind9->refcount = 1;
    }
    ~PackPagePoolsSections() override
    {
        m_pools.Destroy();
        EXPECT_EQ(m_ppack->refcount, 1);
        delete m_ppack;
        delete m_ppackKind9;
    }

    CPackPagePools m_pools;
    CPack *m_ppack;
    CPack *m_ppackKind9;
};

TEST_F(PackPagePoolsSections, SectionsTakeWholePagesOfTheirPool)
{
    struct SCase
    {
        uint8_t kindSection;
        uint32_t cb;
        int iPool;
        int cPage;
    };
    const SCase acase[] = {
        {0, 1024 * 1024, 1, 64},
        {0, 1024 * 1024 + 1, 0, 1},
        {1, 100, 3, 1},
        {1, 3 * 1024 * 1024, 2, 2},
    };
    for (const SCase &c : acase) {
        SPackSection section{};
        section.kind = c.kindSection;
        section.cb = c.cb;
        const int cPageBefore = m_pools.m_alistFree[c.iPool].cPage;
        ASSERT_EQ(m_pools.AllocSection(m_ppack, &section, PackFrameNow()), 1) << c.cb;
        EXPECT_EQ(cPageBefore - m_pools.m_alistFree[c.iPool].cPage, c.cPage) << c.cb;
        EXPECT_EQ(section.cbAllocated, c.cb);
        ASSERT_NE(section.address, 0u);
        static_cast<uint8_t *>(reinterpret_cast<void *>(section.address))[c.cb - 1] = 1; // writable
        const CPackPagePools::SMapEntry *pentry = m_pools.PMapEntry(section.address);
        ASSERT_NE(pentry, nullptr);
        EXPECT_EQ(pentry->cPage, c.cPage);
        const uint64_t address = section.address;
        m_pools.ReleaseSection(m_ppack, &section);
        EXPECT_EQ(section.address, 0u);
        // Data sections wait for the next tick unless memory is released at once.
        EXPECT_EQ(m_pools.m_alistFree[c.iPool].cPage, cPageBefore - c.cPage);
        EXPECT_EQ(m_ppack->refcount, 2);
        m_pools.RunDeferredReleases();
        EXPECT_EQ(m_pools.m_alistFree[c.iPool].cPage, cPageBefore);
        EXPECT_EQ(m_pools.PMapEntry(address), nullptr);
    }
    // A kind with pools of its own uses them whatever the size.
    SPackSection section{};
    section.kind = 0;
    section.cb = 100;
    ASSERT_EQ(m_pools.AllocSection(m_ppackKind9, &section, PackFrameNow()), 1);
    EXPECT_EQ(m_pools.m_alistFree[1].cPage, 99);
    const int32_t scopeSaved = g_scopeBlockingLoad;
    g_scopeBlockingLoad = kscopeBlockingLoadStartup;
    m_pools.ReleaseSection(m_ppackKind9, &section);
    g_scopeBlockingLoad = scopeSaved;
    EXPECT_EQ(m_pools.m_alistFree[1].cPage, 100); // released at once inside a blocking load
}

TEST_F(PackPagePoolsSections, ShortPoolsRetryForFiveFramesThenFail)
{
    SPackSection section{};
    section.kind = 0;
    section.cb = 5 * kcbPageLarge;
    const uint32_t frame = PackFrameNow();
    EXPECT_EQ(m_pools.AllocSection(m_ppack, &section, frame), -1);
    EXPECT_EQ(m_pools.AllocSection(m_ppack, &section, frame - 4), -1);
    EXPECT_EQ(m_pools.AllocSection(m_ppack, &section, frame - 5), 0);
    EXPECT_EQ(m_pools.m_alistFree[0].cPage, 4); // nothing kept from a failed attempt
    section.kind = 5;
    EXPECT_EQ(m_pools.AllocSection(m_ppack, &section, frame), 0);
    EXPECT_EQ(section.address, 0u);
}

TEST_F(PackPagePoolsSections, LinkSectionsUseTheLinkHeapAndGoBackAtOnce)
{
    SPackSection section{};
    section.kind = 2;
    section.cb = 1000;
    ASSERT_EQ(m_pools.AllocSection(m_ppack, &section, PackFrameNow()), 1);
    EXPECT_EQ(m_pools.m_linkheap.CbFree(), 0xa00000u - 1008 - 32);
    m_pools.ReleaseSection(m_ppack, &section);
    EXPECT_EQ(m_pools.m_linkheap.CbFree(), 0xa00000u);
    EXPECT_EQ(m_ppack->refcount, 1);
}

TEST(PackLinkHeap, AdjacentBlocksMergeInEitherOrder)
{
    for (bool fFirstFirst : {true, false}) {
        CPackLinkHeap heap;
        heap.Reset(4096);
        void *pvA = heap.Alloc(100, 0);
        void *pvB = heap.Alloc(200, 0);
        ASSERT_NE(pvA, nullptr);
        ASSERT_NE(pvB, nullptr);
        // Allocations come from the block's end downwards.
        EXPECT_LT(pvB, pvA);
        EXPECT_EQ(reinterpret_cast<uint64_t>(pvA) % 16, 0u);
        heap.Free(fFirstFirst ? pvA : pvB);
        heap.Free(fFirstFirst ? pvB : pvA);
        EXPECT_EQ(heap.CFreeBlock(), 1);
        EXPECT_EQ(heap.CbFree(), 4096u);
    }
}

TEST(PackLinkHeap, RequestsLargerThanTheHeapUseTheDefaultHeap)
{
    CPackLinkHeap heap;
    heap.Reset(4096);
    void *pvFull = heap.Alloc(4096 - 32, 0);
    ASSERT_NE(pvFull, nullptr);
    EXPECT_EQ(heap.Alloc(16, 0), nullptr); // fits later: wait
    void *pvBig = heap.Alloc(4096, 0);     // never fits: outside the block
    ASSERT_NE(pvBig, nullptr);
    static_cast<uint8_t *>(pvBig)[4095] = 1;
    heap.Free(pvBig);
    heap.Free(pvFull);
    heap.Free(pvFull); // unknown now: ignored
    EXPECT_EQ(heap.CbFree(), 4096u);
}

} // namespace
