#include "ne/aicombat/slotheaps.h"
#include "ne/converse/slotheaps.h"
#include "ne/coop/slotheaps.h"
#include "ne/core/memk.h"
#include "ne/core/slotheap.h"
#include "ne/file/famgr.h"
#include "ne/file/packpager.h"
#include "ne/file/slotheaps.h"
#include "ne/online/slotheaps.h"
#include "ne/scene/slotheaps.h"
#include "ne/script/slotheaps.h"
#include "ne/sound/slotheaps.h"
#include "ne/ui/slotheaps.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

// Taken by an ordinary initialiser of this file, before main and before any test has touched
// the heaps: whatever order the linker gave the source files, the heaps must be built by then.
struct SHeapSnapshot
{
    SHeapSnapshot()
        : cSlotSound(g_slotheapSound.m_cSlot), cSlotSpliceEnv(g_slotheapSpliceEnv.m_cSlot),
          cBlockMsg(g_slotheapMsg.m_aryBlock.C()), cBlockClassCtx(g_slotheapClassCtx.m_aryBlock.C()),
          fFreeMsg(g_slotheapMsg.m_pvFree != nullptr)
    {
    }

    int cSlotSound;
    int cSlotSpliceEnv;
    int cBlockMsg;
    int cBlockClassCtx;
    bool fFreeMsg;
};

const SHeapSnapshot s_snapshot;

} // namespace

TEST(StaticHeaps, BuiltBeforeOrdinaryInitialisersWithTheirInitialBlocks)
{
    EXPECT_EQ(s_snapshot.cSlotSound, 256);
    EXPECT_EQ(s_snapshot.cSlotSpliceEnv, 8192);
}

TEST(StaticHeaps, ZeroInitialHeapsOwnNoBlockBeforeMain)
{
    EXPECT_EQ(s_snapshot.cBlockMsg, 0);
    EXPECT_EQ(s_snapshot.cBlockClassCtx, 0);
    EXPECT_FALSE(s_snapshot.fFreeMsg);
}

TEST(StaticHeaps, CarryTheirNamesCategoriesAndSizing)
{
    const struct
    {
        const CSlotHeap *pheap;
        const char *pszName;
        memk memkHeap;
        uint64_t cbStride;
        int cSlotInitial;
        int cSlotGrow;
        int cBlockMax; // as stored: the stated count plus one with an initial block
        int iFirst;
    } kaCase[] = {
        // A null name reports as the category.
        {&g_slotheapSpliceEnv, "CSpliceEnv", MEMK_CSpliceEnv, 152, 8192, 1024, CSlotHeap::s_cBlockUnbounded,
         1},
        {&g_slotheapCountedVector, "CountedVector", MEMK_CountedVector, 32, 30, 8,
         CSlotHeap::s_cBlockUnbounded, 0},
        // 516 aligned to 4 is raised to 8: stride 520; 1000 aligned to 1 stays 1000.
        {&g_slotheapMsg, "g_slotheapMsg", MEMK_Network, 520, 0, 16, CSlotHeap::s_cBlockUnbounded, 0},
        {&g_slotheapLipsyncChunk, "Lipsync::SChunk", MEMK_Sound, 1000, 64, 0, 1, 0},
        {&g_slotheapCombatWave, "CCombatWave", MEMK_SlotHeap, 1952, 64, 64, CSlotHeap::s_cBlockUnbounded, 0},
        {&g_slotheapPackHeader, "CPackHeader", MEMK_PackHeader, 248, 1536, 64, 1, 0},
        {&g_slotheapLeaderboardScore, "CLeaderboardScore", MEMK_Leaderboard, 120, 2048, 256, 3, 0},
        {&g_slotheapSubline, "CSubtitleMgr::m_slotheapSubline", MEMK_SlotHeap, 144, 12, 0, 1, 0},
        {&g_famgr.m_shbOps, "CFaMgr::m_shbOps", MEMK_Fa, 448, 256, 64, CSlotHeap::s_cBlockUnbounded, 0},
        {&g_slotheapFaFileInArchive, "CFaFileInArchive", MEMK_Fa, 64, 1024, 128, CSlotHeap::s_cBlockUnbounded,
         0},
        {&g_packpager.m_slotheapPage, "CPackPager::m_slotheapPage", MEMK_PackPager, 24, 2560, 128,
         CSlotHeap::s_cBlockUnbounded, 0},
        // Two distinct heaps under one name.
        {&g_slotheapBoundingBoxTreeNode, "CBoundingBoxTree::SNode", MEMK_Phys, 400, 32, 64,
         CSlotHeap::s_cBlockUnbounded, 0},
        {&g_slotheapCombatSoundTreeNode, "CBoundingBoxTree::SNode", MEMK_Phys, 400, 32, 64,
         CSlotHeap::s_cBlockUnbounded, 0},
    };
    for (const auto &c : kaCase) {
        const CSlotHeap &heap = *c.pheap;
        SCOPED_TRACE(c.pszName);
        EXPECT_STREQ(heap.m_pszName, c.pszName);
        EXPECT_EQ(heap.m_aryBlock.m_memk, c.memkHeap);
        EXPECT_EQ(heap.m_cbStride, c.cbStride);
        EXPECT_EQ(heap.m_cSlotInitial, c.cSlotInitial);
        EXPECT_EQ(heap.m_cSlotGrow, c.cSlotGrow);
        EXPECT_EQ(heap.m_cBlockMax, c.cBlockMax);
        EXPECT_EQ(heap.m_iFirst, c.iFirst);
        EXPECT_EQ(heap.m_fDestroyed, 0);
    }
    EXPECT_NE(&g_slotheapBoundingBoxTreeNode, &g_slotheapCombatSoundTreeNode);
}

TEST(StaticHeaps, CombatWaveSlotFallsBackToTheOlderRecordWhenTheSizeIsZero)
{
    EXPECT_EQ(CbCombatWaveSlot(0), 1744);
    EXPECT_EQ(CbCombatWaveSlot(1952), 1952);
    EXPECT_EQ(g_cbCombatWave, 1952);
}

TEST(StaticHeaps, ZeroInitialHeapAddsOneGrowBlockOnFirstAllocation)
{
    void *pv = g_slotheapSnapsent.PvAlloc();
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(g_slotheapSnapsent.m_aryBlock.C(), 1);
    EXPECT_EQ(g_slotheapSnapsent.m_cSlot, 64);
    g_slotheapSnapsent.Free(pv);
}

TEST(StaticHeaps, FixedHeapOf32HandsOutExactly32UntilOneIsFreed)
{
    CSlotHeap &heap = g_slotheapWqwebRequest;
    std::vector<void *> apv;
    for (int i = 0; i < 32; ++i) {
        void *pv = heap.PvAlloc();
        ASSERT_NE(pv, nullptr) << i;
        apv.push_back(pv);
    }
    EXPECT_EQ(heap.PvAlloc(), nullptr);
    EXPECT_EQ(heap.m_aryBlock.C(), 1); // nothing was added

    heap.Free(apv.back());
    apv.back() = heap.PvAlloc();
    EXPECT_NE(apv.back(), nullptr);
    EXPECT_EQ(heap.PvAlloc(), nullptr);

    for (void *pv : apv)
        heap.Free(pv);
    EXPECT_EQ(heap.m_cSlotUsed, 0);
}

TEST(StaticHeaps, IndexBaseOneMakesZeroMeanNoSlot)
{
    CSlotHeap &heap = g_slotheapSpliceEnv;
    void *pv = heap.PvAlloc();
    ASSERT_NE(pv, nullptr);
    // The first allocation is the lowest slot of the initial block.
    EXPECT_EQ(pv, heap.m_aryBlock[0]);
    EXPECT_EQ(heap.IndexFromSlot(pv), 1);
    EXPECT_EQ(heap.PSlotFromIndex(1), pv);
    EXPECT_EQ(heap.PSlotFromIndex(0), nullptr);
    EXPECT_EQ(heap.IndexFromSlot(nullptr), 0);
    heap.Free(pv);

    // A base 0 heap numbers from 0 and gives -1 for null.
    EXPECT_EQ(g_slotheapSound.IndexFromSlot(g_slotheapSound.m_aryBlock[0]), 0);
    EXPECT_EQ(g_slotheapSound.IndexFromSlot(nullptr), -1);
}

namespace {

struct SHeapRow
{
    const char *pszName;
    memk memkHeap;
    int cbSlot;
    uint64_t cbAlign;
    int cSlotInitial;
    int cSlotGrow;
    int cBlockStated;
};

constexpr SHeapRow kaheaprow[] = {
#include "tests/ne/boot/staticheaprows.inc"
};

bool FHeapMatches(const CSlotHeap &heap, const SHeapRow &row)
{
    const uint64_t cbAlign = std::max<uint64_t>(row.cbAlign, 8);
    const uint64_t cbStride = (uint64_t(row.cbSlot) + cbAlign - 1) / cbAlign * cbAlign;
    const int cBlockMax = row.cBlockStated == CSlotHeap::s_cBlockUnbounded
                              ? row.cBlockStated
                              : row.cBlockStated + (row.cSlotInitial ? 1 : 0);
    return heap.m_aryBlock.m_memk == row.memkHeap && heap.m_cbStride == cbStride &&
           heap.m_cSlotInitial == row.cSlotInitial && heap.m_cSlotGrow == row.cSlotGrow &&
           heap.m_cBlockMax == cBlockMax && heap.m_fDestroyed == 0;
}

} // namespace

TEST(StaticHeaps, EveryHeapIsFoundByItsNameWithItsSizing)
{
    static_assert(std::size(kaheaprow) == 142);
    // Heaps that share a name (the two bounding-box trees, the two script heaps that report as
    // their category) are matched each to a heap of its own.
    std::vector<const CSlotHeap *> apheapUsed;
    for (const SHeapRow &row : kaheaprow) {
        SCOPED_TRACE(row.pszName);
        const CSlotHeap *pheapFound = nullptr;
        for (int nth = 0; const CSlotHeap *pheap = CSlotHeap::PFind(row.pszName, nth); ++nth) {
            if (FHeapMatches(*pheap, row) &&
                std::find(apheapUsed.begin(), apheapUsed.end(), pheap) == apheapUsed.end()) {
                pheapFound = pheap;
                break;
            }
        }
        ASSERT_NE(pheapFound, nullptr);
        apheapUsed.push_back(pheapFound);
    }
}

TEST(StaticHeaps, TheRegistryForgetsAHeapWhenItGoes)
{
    constexpr const char *kszName = "StaticHeaps.RegistryProbe";
    EXPECT_EQ(CSlotHeap::PFind(kszName), nullptr);
    {
        CSlotHeap heapA(MEMK_SlotHeap, 1, 1, CSlotHeap::s_cBlockUnbounded, kszName, 0, 8, 8);
        CSlotHeap heapB(MEMK_SlotHeap, 0, 1, CSlotHeap::s_cBlockUnbounded, kszName, 0, 8, 8);
        EXPECT_EQ(CSlotHeap::PFind(kszName, 0), &heapA);
        EXPECT_EQ(CSlotHeap::PFind(kszName, 1), &heapB);
        EXPECT_EQ(CSlotHeap::CNamed(kszName), 2);
    }
    EXPECT_EQ(CSlotHeap::CNamed(kszName), 0);
    // The heaps that used to be built on first use are there before it.
    EXPECT_NE(CSlotHeap::PFind("CPtrSet::SPage"), nullptr);
    EXPECT_NE(CSlotHeap::PFind("SBoundingVolumeTree::SNode"), nullptr);
}
