#include "ne/core/heap.h"
#include "ne/file/vmregionheap.h"

#include <gtest/gtest.h>
#include <set>

namespace {

constexpr uint64_t kcbRange = 1 << 20;

// A heap over one 1 MiB range of the default heap, checked after every test.
class VmRegionHeap : public ::testing::Test
{
protected:
    VmRegionHeap()
    {
        m_pvRange = PvAllocAligned(kcbRange, 65536);
        m_heap.AddRange(m_pvRange, kcbRange);
        m_address = reinterpret_cast<uint64_t>(m_pvRange);
    }
    ~VmRegionHeap() override
    {
        EXPECT_TRUE(m_heap.FValid());
        m_heap.Destroy();
        MemFree(m_pvRange);
    }

    uint64_t Offset(const void *pv) const { return reinterpret_cast<uint64_t>(pv) - m_address; }
    uint64_t CbFreeList() const
    {
        uint64_t cb = 0;
        for (const SVmListBlock *pblock = m_heap.m_listFree.pHead; pblock; pblock = pblock->pNextList)
            cb += pblock->cb;
        return cb;
    }
    int CFreeBlock() const
    {
        int c = 0;
        for (const SVmListBlock *pblock = m_heap.m_listFree.pHead; pblock; pblock = pblock->pNextList)
            ++c;
        return c;
    }

    void *m_pvRange;
    uint64_t m_address;
    CVmRegionHeap m_heap;
};

TEST_F(VmRegionHeap, RequestsPickTheirSizeClassOrTheLargePath)
{
    struct SCase
    {
        uint64_t cb;
        uint64_t cbAlign;
        int iClass; // -1: the large path
    };
    const SCase acase[] = {
        {1, 1, 0}, {16, 16, 0}, {17, 16, 1}, {100, 8, 3}, {1024, 16, 6}, {1025, 16, -1}, {64, 128, -1},
    };
    for (const SCase &c : acase) {
        CVmRegionHeap heap;
        heap.AddRange(m_pvRange, kcbRange);
        void *pv = heap.Alloc(c.cb, c.cbAlign, MEMK_Unknown);
        ASSERT_NE(pv, nullptr) << c.cb;
        EXPECT_EQ(reinterpret_cast<uint64_t>(pv) % std::max<uint64_t>(c.cbAlign, 16), 0u) << c.cb;
        for (int iClass = 0; iClass < CVmRegionHeap::s_cClass; ++iClass)
            EXPECT_EQ(heap.m_alistClass[iClass].pHead != nullptr, iClass == c.iClass)
                << c.cb << " " << iClass;
        heap.Free(pv);
        EXPECT_TRUE(heap.FValid());
    }
}

TEST_F(VmRegionHeap, SlotsComeInOrderAndAPageEmptiedBesideAnotherIsReleased)
{
    std::vector<void *> apv;
    for (int i = 0; i < 257; ++i)
        apv.push_back(m_heap.Alloc(16, 16, MEMK_Unknown));
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(Offset(apv[i]), Offset(apv[0]) + 16u * i);
    // The 257th slot opened a second page; the full first page left the class list.
    EXPECT_EQ(m_heap.m_alistClass[0].pHead, m_heap.m_alistClass[0].pTail);
    EXPECT_EQ(CbFreeList(), kcbRange - 2 * 4096);

    // Freeing the first page's slots puts it back on the list; once empty beside the
    // second page, its 4096 bytes go back.
    for (int i = 0; i < 256; ++i)
        m_heap.Free(apv[i]);
    EXPECT_EQ(CbFreeList(), kcbRange - 4096);
    // The only page of a class is kept even when empty.
    m_heap.Free(apv[256]);
    EXPECT_EQ(CbFreeList(), kcbRange - 4096);
    EXPECT_NE(m_heap.m_alistClass[0].pHead, nullptr);
}

TEST_F(VmRegionHeap, BadFreesAreIgnored)
{
    char *pb = static_cast<char *>(m_heap.Alloc(32, 16, MEMK_Unknown));
    void *pvLarge = m_heap.Alloc(4000, 16, MEMK_Unknown);
    const uint64_t cbFree = CbFreeList();
    m_heap.Free(pb + 8);                                                          // not a slot start
    m_heap.Free(reinterpret_cast<void *>(m_heap.m_listFree.pHead->address + 64)); // inside a free block
    m_heap.Free(reinterpret_cast<void *>(&pb));                                   // not the heap's
    m_heap.Free(nullptr);
    EXPECT_EQ(CbFreeList(), cbFree);
    m_heap.Free(pb);
    m_heap.Free(pvLarge);
    EXPECT_GT(CbFreeList(), cbFree);
}

TEST_F(VmRegionHeap, AllocationLeavingUnder128BytesTakesTheWholeBlock)
{
    void *pvA = m_heap.Alloc(kcbRange - 127, 16, MEMK_Unknown);
    ASSERT_NE(pvA, nullptr);
    EXPECT_EQ(m_heap.m_listFree.pHead, nullptr);
    EXPECT_EQ(m_heap.Alloc(16, 16, MEMK_Unknown), nullptr); // nothing left, not even for a page
    m_heap.Free(pvA);
    EXPECT_EQ(CbFreeList(), kcbRange);
    void *pvB = m_heap.Alloc(kcbRange - 128, 16, MEMK_Unknown);
    ASSERT_NE(pvB, nullptr);
    EXPECT_EQ(CbFreeList(), 128u);
    m_heap.Free(pvB);
}

TEST_F(VmRegionHeap, NeighboursMergeInAnyFreeingOrder)
{
    const int aaiOrder[][3] = {{0, 2, 1}, {1, 0, 2}, {2, 1, 0}, {0, 1, 2}};
    for (const auto &aiOrder : aaiOrder) {
        void *apv[4];
        for (void *&pv : apv)
            pv = m_heap.Alloc(8192, 16, MEMK_Unknown);
        for (int i : aiOrder)
            m_heap.Free(apv[i]);
        EXPECT_EQ(CFreeBlock(), 2); // the three merged, and the rest of the range
        m_heap.Free(apv[3]);
        EXPECT_EQ(CFreeBlock(), 1);
        EXPECT_EQ(CbFreeList(), kcbRange);
        EXPECT_TRUE(m_heap.FValid());
    }
}

TEST_F(VmRegionHeap, LargeAlignmentSplitsThePaddingOff)
{
    void *pvSmall = m_heap.Alloc(2000, 16, MEMK_Unknown);
    void *pvAligned = m_heap.Alloc(4096, 65536, MEMK_Unknown);
    ASSERT_NE(pvAligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uint64_t>(pvAligned) % 65536, 0u);
    // The padding became a free block of its own, first in the free list.
    EXPECT_EQ(CFreeBlock(), 2);
    m_heap.Free(pvAligned);
    m_heap.Free(pvSmall);
    EXPECT_EQ(CFreeBlock(), 1);
}

TEST_F(VmRegionHeap, ManyBlocksKeepTheTreeBalancedAndFindable)
{
    std::vector<void *> apv;
    for (int i = 0; i < 200; ++i)
        apv.push_back(m_heap.Alloc(1100 + (i % 7) * 16, 16, MEMK_Unknown));
    for (void *pv : apv)
        ASSERT_NE(pv, nullptr);
    EXPECT_TRUE(m_heap.FValid());
    for (size_t i = 0; i < apv.size(); i += 3)
        m_heap.Free(apv[i]);
    EXPECT_TRUE(m_heap.FValid());
    for (size_t i = 0; i < apv.size(); ++i) {
        if (i % 3)
            m_heap.Free(apv[i]);
    }
    EXPECT_EQ(CFreeBlock(), 1);
    EXPECT_EQ(CbFreeList(), kcbRange);
}

TEST_F(VmRegionHeap, DeferredFreesWaitForTheEndOfTheNextFrame)
{
    m_heap.MarkFrame(); // start-up
    void *pv = m_heap.Alloc(4000, 16, MEMK_Unknown);
    const uint64_t cbFree = CbFreeList();
    m_heap.FreeDeferred(pv); // during frame N
    m_heap.MarkFrame();      // end of frame N
    m_heap.ReleaseOldestFrame();
    EXPECT_EQ(CbFreeList(), cbFree);
    m_heap.MarkFrame(); // end of frame N + 1
    m_heap.ReleaseOldestFrame();
    EXPECT_EQ(CbFreeList(), kcbRange);
}

TEST_F(VmRegionHeap, DeferredQueueReusesItsPointerBlocks)
{
    m_heap.MarkFrame();
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 1500; ++i)
            m_heap.FreeDeferred(m_heap.Alloc(16, 16, MEMK_Unknown));
        m_heap.MarkFrame();
        m_heap.ReleaseOldestFrame();
    }
    m_heap.MarkFrame();
    m_heap.ReleaseOldestFrame();
    EXPECT_EQ(m_heap.m_cDeferred, m_heap.m_iDeferredFirst);
    EXPECT_LT(m_heap.m_iDeferredFirst, CVmRegionHeap::s_cDeferredPerBlock);
    EXPECT_LE(m_heap.m_aryppvDeferred.C(), 1);
}

} // namespace
