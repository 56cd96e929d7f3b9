#include "ne/gfx/gpublockstrategy.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using SNode = CGpuBlockStrategy::SNode;
constexpr uint64_t kcb32MiB = 32ull << 20;

struct GpuBlockStrategy : testing::Test
{
    ~GpuBlockStrategy() override { m_strategy.DestroyPool(m_ppool); }

    uint64_t Alloc(uint64_t cb, uint32_t cbAlign, SNode **ppnode = nullptr)
    {
        SNode *pnode = nullptr;
        const uint64_t ib = m_strategy.Allocate(m_ppool, cb, cbAlign, &pnode);
        if (ppnode)
            *ppnode = pnode;
        return ib;
    }
    // The nodes cover the pool exactly, in address order, and no two free ones touch.
    void ExpectCovered() const
    {
        uint64_t ib = 0;
        bool fFreeBefore = false;
        for (const SNode *pnode = m_ppool->pnodeFirst; pnode; pnode = pnode->pnodeNext) {
            EXPECT_EQ(pnode->ib, ib);
            EXPECT_FALSE(fFreeBefore && pnode->cRef == 0);
            fFreeBefore = pnode->cRef == 0;
            ib += pnode->cb;
        }
        EXPECT_EQ(ib, m_ppool->cbTotal);
        uint32_t cbLast = 0;
        for (const SNode *pnode = m_ppool->pnodeFreeHead; pnode; pnode = pnode->pnodeNextFree) {
            EXPECT_GE(pnode->cb, cbLast);
            cbLast = pnode->cb;
        }
    }

    CGpuBlockStrategy m_strategy;
    CGpuBlockStrategy::SPool *m_ppool = m_strategy.CreatePool(kcb32MiB, 4096);
};

TEST_F(GpuBlockStrategy, AllocationsRoundToTheAlignmentAndSplitTheRest)
{
    SNode *pnode = nullptr;
    EXPECT_EQ(Alloc(5000, 4096, &pnode), 0u);
    EXPECT_EQ(pnode->cb, 8192u);
    ASSERT_NE(pnode->pnodeNext, nullptr);
    EXPECT_EQ(pnode->pnodeNext->ib, 8192u);
    EXPECT_EQ(m_strategy.UsedBytes(m_ppool), 8192u);
    ExpectCovered();
}

TEST_F(GpuBlockStrategy, PaddingGoesToTheNodeBeforeAndComesBackOnFree)
{
    SNode *pnodeFirst = nullptr;
    ASSERT_EQ(Alloc(4096, 4096, &pnodeFirst), 0u);
    SNode *pnode = nullptr;
    EXPECT_EQ(Alloc(4096, 65536, &pnode), 65536u);
    EXPECT_EQ(pnodeFirst->cb, 65536u);
    EXPECT_EQ(pnodeFirst->cbPadding, 61440u);
    // The request is rounded to its alignment, and the padding counts as used.
    EXPECT_EQ(pnode->cb, 65536u);
    EXPECT_EQ(m_strategy.UsedBytes(m_ppool), 4096u + 61440u + 65536u);
    const std::vector<CGpuBlockStrategy::SAllocation> aalloc = m_strategy.ListAllocations(m_ppool);
    ASSERT_EQ(aalloc.size(), 2u);
    EXPECT_EQ(aalloc[0].word, uint64_t(4096) << 20 | 4096);
    EXPECT_EQ(aalloc[1].word, uint64_t(65536) << 20 | 65536);
    ExpectCovered();

    EXPECT_TRUE(m_strategy.Free(m_ppool, pnode));
    EXPECT_EQ(pnodeFirst->cb, 4096u);
    EXPECT_EQ(pnodeFirst->pnodeNext->ib, 4096u);
    EXPECT_EQ(m_strategy.UsedBytes(m_ppool), 4096u);
    ExpectCovered();
}

TEST_F(GpuBlockStrategy, FreedNeighboursMergeIntoOneNode)
{
    SNode *apnode[3] = {};
    for (SNode *&pnode : apnode)
        Alloc(4096, 4096, &pnode);
    EXPECT_TRUE(m_strategy.Free(m_ppool, apnode[1]));
    EXPECT_TRUE(m_strategy.Free(m_ppool, apnode[0]));
    const std::vector<CGpuBlockStrategy::SRange> arange = m_strategy.ListRanges(m_ppool);
    ASSERT_EQ(arange.size(), 3u);
    EXPECT_EQ(arange[0].ibBegin, 0u);
    EXPECT_EQ(arange[0].ibEnd, 8192u);
    EXPECT_EQ(arange[0].fAllocated, 0u);
    EXPECT_EQ(arange[1].fAllocated, 1u);
    ExpectCovered();
    EXPECT_TRUE(m_strategy.Free(m_ppool, apnode[2]));
    EXPECT_TRUE(m_strategy.IsEmpty(m_ppool));
    EXPECT_EQ(m_strategy.UsedBytes(m_ppool), 0u);
}

TEST_F(GpuBlockStrategy, ReferencesKeepAnAllocationAndAFullPoolFails)
{
    SNode *pnode = nullptr;
    Alloc(4096, 4096, &pnode);
    m_strategy.AddRef(m_ppool, pnode);
    EXPECT_FALSE(m_strategy.Free(m_ppool, pnode));
    EXPECT_EQ(m_strategy.RefCount(m_ppool, pnode), 1u);
    EXPECT_TRUE(m_strategy.Free(m_ppool, pnode));

    EXPECT_EQ(Alloc(kcb32MiB, 4096), 0u);
    EXPECT_EQ(Alloc(1, 4096), CGpuBlockStrategy::s_ibFail);
    EXPECT_TRUE(m_strategy.FitsInto(5000, 4096, 8192, 4096));
    EXPECT_FALSE(m_strategy.FitsInto(5000, 4096, 8193, 4096));
}

TEST_F(GpuBlockStrategy, ManyAllocationsTakeMoreNodeChunksAndBestFitReusesHoles)
{
    std::vector<SNode *> apnode;
    for (int i = 0; i < 2000; ++i) {
        SNode *pnode = nullptr;
        ASSERT_NE(Alloc(4096, 4096, &pnode), CGpuBlockStrategy::s_ibFail);
        apnode.push_back(pnode);
    }
    EXPECT_NE(m_ppool->pchunkMore, nullptr);
    // Holes of one and of three pages: a one-page request takes the smaller hole.
    m_strategy.Free(m_ppool, apnode[10]);
    for (int i = 20; i < 23; ++i)
        m_strategy.Free(m_ppool, apnode[size_t(i)]);
    EXPECT_EQ(Alloc(4096, 4096), 10u * 4096);
    EXPECT_EQ(Alloc(8192, 4096), 20u * 4096);
    ExpectCovered();
}

} // namespace
