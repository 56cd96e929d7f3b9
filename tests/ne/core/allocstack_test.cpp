#include "ne/core/allocstack.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr uint64_t s_cbMiB = 1024 * 1024;

// Each case runs on a thread of its own, so it starts without a scratch stack.
void OnFreshThread(const std::function<void()> &fn)
{
    std::thread thread(fn);
    thread.join();
}

uint64_t CbBlock(const SAllocBlock &block)
{
    return uint64_t(block.pbEnd - block.pbBase);
}

} // namespace

TEST(AllocLinear, StartsEmptyWithItsDefaults)
{
    CAllocLinear alloc;
    EXPECT_EQ(alloc.m_memk, MEMK_Alloc);
    EXPECT_EQ(alloc.m_cbBlock, 0x4000u);
    EXPECT_EQ(alloc.m_aryBlock.C(), 0);
    EXPECT_EQ(alloc.m_aryBlock.m_memk, MEMK_Alloc);
    EXPECT_EQ(alloc.m_iBlockCur, 0);

    CAllocStack stack;
    EXPECT_EQ(stack.m_memk, MEMK_CAllocStack);
    EXPECT_EQ(stack.m_cbBlock, 0x8000u);
    EXPECT_EQ(stack.m_cRef, 0);
    EXPECT_EQ(stack.PMarkTop(), nullptr);
}

TEST(AllocLinear, OversizedRequestGetsABlockOfExactlyItsSize)
{
    CAllocLinear alloc;
    void *pvBig = alloc.PvAllocRaw(0x10000, 256);
    ASSERT_EQ(alloc.m_aryBlock.C(), 1);
    EXPECT_EQ(pvBig, alloc.m_aryBlock[0].pbBase);
    EXPECT_EQ(CbBlock(alloc.m_aryBlock[0]), 0x10000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pvBig) % 256, 0u);

    void *pvSmall = alloc.PvAllocRaw(16, 16);
    ASSERT_EQ(alloc.m_aryBlock.C(), 2);
    EXPECT_EQ(pvSmall, alloc.m_aryBlock[1].pbBase);
    EXPECT_EQ(CbBlock(alloc.m_aryBlock[1]), 0x4000u);
    EXPECT_EQ(alloc.m_iBlockCur, 1);
}

TEST(AllocLinear, BumpsAlignedWithinABlock)
{
    CAllocLinear alloc;
    uint8_t *pb1 = static_cast<uint8_t *>(alloc.PvAllocRaw(3, 1));
    uint8_t *pb2 = static_cast<uint8_t *>(alloc.PvAllocRaw(8, 64));
    uint8_t *pb3 = static_cast<uint8_t *>(alloc.PvAllocRaw(1, 1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pb2) % 64, 0u);
    EXPECT_GE(pb2, pb1 + 3);
    EXPECT_LT(pb2, pb1 + 3 + 64);
    EXPECT_EQ(pb3, pb2 + 8);
    EXPECT_EQ(alloc.m_aryBlock.C(), 1);
}

TEST(AllocLinear, RewindAllKeepsTheBlocksAndReusesThemInOrder)
{
    CAllocLinear alloc;
    alloc.PvAllocRaw(0x3000, 16);
    alloc.PvAllocRaw(0x3000, 16); // does not fit: opens block 1
    ASSERT_EQ(alloc.m_aryBlock.C(), 2);

    alloc.RewindAll();
    EXPECT_EQ(alloc.m_iBlockCur, 0);
    EXPECT_EQ(alloc.PvAllocRaw(0x3000, 16), alloc.m_aryBlock[0].pbBase);
    EXPECT_EQ(alloc.PvAllocRaw(0x3000, 16), alloc.m_aryBlock[1].pbBase);
    EXPECT_EQ(alloc.m_aryBlock.C(), 2);
}

TEST(AllocLinear, FreeBlocksEmptiesAndTheNextAllocationStartsAfresh)
{
    CAllocLinear alloc;
    alloc.PvAllocRaw(0x3000, 16);
    alloc.PvAllocRaw(0x3000, 16);
    alloc.FreeBlocks();
    EXPECT_EQ(alloc.m_aryBlock.C(), 0);
    EXPECT_EQ(alloc.m_iBlockCur, 0);
    void *pv = alloc.PvAllocRaw(32, 16);
    ASSERT_EQ(alloc.m_aryBlock.C(), 1);
    EXPECT_EQ(pv, alloc.m_aryBlock[0].pbBase);
}

TEST(AllocLinear, SwapExchangesBlocksButNotBlockSizes)
{
    CAllocLinear allocA;
    CAllocLinear allocB;
    allocB.m_memk = MEMK_Network;
    allocB.m_cbBlock = 0x8000;
    void *pvA = allocA.PvAllocRaw(64, 16);
    allocA.PvAllocRaw(0x4000, 16);
    ASSERT_EQ(allocA.m_iBlockCur, 1);

    allocA.Swap(&allocB);
    EXPECT_EQ(allocA.m_memk, MEMK_Network);
    EXPECT_EQ(allocA.m_aryBlock.C(), 0);
    EXPECT_EQ(allocA.m_iBlockCur, 0);
    EXPECT_EQ(allocA.m_cbBlock, 0x4000u);
    EXPECT_EQ(allocB.m_memk, MEMK_Alloc);
    EXPECT_EQ(allocB.m_aryBlock.C(), 2);
    EXPECT_EQ(allocB.m_iBlockCur, 1);
    EXPECT_EQ(allocB.m_cbBlock, 0x8000u);
    EXPECT_EQ(allocB.m_aryBlock[0].pbBase, pvA);
}

TEST(AllocLinear, IndividualFreesAndReallocationsDoNothing)
{
    CAllocLinear alloc;
    SAllocDesc desc = {100, 16};
    void *pv = alloc.PvAllocDesc(&desc);
    ASSERT_NE(pv, nullptr);
    alloc.Free(pv);
    SAllocDesc descBig = {200, 16};
    EXPECT_EQ(alloc.PvRealloc(&descBig, pv), nullptr);
    // The freed block was not handed out again.
    EXPECT_NE(alloc.PvAllocDesc(&desc), pv);
}

TEST(AllocStack, PopReclaimsWhatTheFrameAllocated)
{
    OnFreshThread([] {
        CAllocStack *pstack = PAllocStack();
        ASSERT_NE(pstack, nullptr);
        AllocStackRetain(0);
        pstack->PushMark();
        void *pv1 = PvAllocFrom(100, pstack);
        pstack->PopMark();
        pstack->PushMark();
        void *pv2 = PvAllocFrom(100, pstack);
        pstack->PopMark();
        EXPECT_EQ(pv1, pv2);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pv1) % 16, 0u);
        AllocStackRelease();
    });
}

TEST(AllocStack, FrameObjectClosesOnEveryPathOut)
{
    OnFreshThread([] {
        AllocStackRetain(0);
        // Allocates in a frame of its own and leaves early or late.
        auto pvScratch = [](bool fEarly) -> void * {
            CAllocStackFrame frame;
            void *pv = PvAllocFrom(100, frame.PStack());
            if (fEarly)
                return pv;
            EXPECT_EQ(frame.PStack()->CMark(), 1);
            return pv;
        };
        void *pvEarly = pvScratch(true);
        EXPECT_EQ(PAllocStack()->CMark(), 0);
        EXPECT_EQ(pvScratch(false), pvEarly);
        EXPECT_EQ(PAllocStack()->CMark(), 0);
        AllocStackRelease();
    });
}

TEST(AllocStack, NestedFramesRestoreTheirOwnMarks)
{
    OnFreshThread([] {
        CAllocStack *pstack = PAllocStack();
        pstack->PushMark();
        EXPECT_EQ(pstack->CMark(), 1);
        uint8_t *pbOuter = static_cast<uint8_t *>(PvAllocFrom(64, pstack));
        std::memset(pbOuter, 0x11, 64);

        SAllocMark *pmarkInner = pstack->PushMark();
        EXPECT_EQ(pstack->PMarkTop(), pmarkInner);
        EXPECT_EQ(pstack->CMark(), 2);
        EXPECT_EQ(pstack->m_cRef, 2);
        uint8_t *pbInner = static_cast<uint8_t *>(PvAllocFrom(64, pstack));
        std::memset(pbInner, 0x22, 64);
        PvAllocFrom(0x10000, pstack); // spills into a block of its own
        EXPECT_EQ(pstack->m_aryBlock.C(), 2);
        pstack->PopMark();

        EXPECT_EQ(pstack->CMark(), 1);
        EXPECT_EQ(pstack->m_aryBlock.C(), 1);
        EXPECT_EQ(pstack->m_iBlockCur, 0);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(pbOuter[i], 0x11) << i;
        EXPECT_EQ(PvAllocFrom(64, pstack), pbInner);
        EXPECT_EQ(PAllocStack(), pstack);
        pstack->PopMark();
    });
}

TEST(AllocStack, OutermostPopWithoutRetainDestroysTheStack)
{
    OnFreshThread([] {
        CAllocStack *pstack = PAllocStack();
        pstack->PushMark();
        PvAllocFrom(100, pstack);
        ASSERT_EQ(pstack->m_aryBlock.C(), 1);
        pstack->PopMark(); // destroys the stack

        CAllocStack *pstackNew = PAllocStack();
        ASSERT_NE(pstackNew, nullptr);
        EXPECT_EQ(pstackNew->m_aryBlock.C(), 0);
        EXPECT_EQ(pstackNew->m_cRef, 0);
        EXPECT_EQ(pstackNew->PMarkTop(), nullptr);

        // With a retain the stack and its block outlive the frame.
        AllocStackRetain(0);
        pstackNew->PushMark();
        PvAllocFrom(100, pstackNew);
        pstackNew->PopMark();
        EXPECT_EQ(PAllocStack(), pstackNew);
        EXPECT_EQ(pstackNew->m_aryBlock.C(), 1);
        EXPECT_EQ(pstackNew->m_cRef, 1);
        AllocStackRelease();
    });
}

TEST(AllocStack, RetainReservedKeepsOneEmptyFirstBlock)
{
    OnFreshThread([] {
        AllocStackRetainReserved(0x300000, 0x8000);
        CAllocStack *pstack = PAllocStack();
        ASSERT_EQ(pstack->m_aryBlock.C(), 1);
        const SAllocBlock block = pstack->m_aryBlock[0];
        EXPECT_EQ(CbBlock(block), 3 * s_cbMiB);
        EXPECT_EQ(block.pbCur, block.pbBase);
        EXPECT_EQ(pstack->CMark(), 0);
        EXPECT_EQ(pstack->m_cRef, 1);
        EXPECT_EQ(pstack->m_cbBlock, 0x8000u);

        pstack->PushMark();
        PvAllocFrom(4 * s_cbMiB, pstack);
        ASSERT_EQ(pstack->m_aryBlock.C(), 2);
        EXPECT_EQ(CbBlock(pstack->m_aryBlock[1]), 4 * s_cbMiB);
        pstack->PopMark();
        EXPECT_EQ(pstack->m_aryBlock.C(), 1);
        EXPECT_EQ(pstack->m_aryBlock[0].pbBase, block.pbBase);
        EXPECT_EQ(pstack->m_aryBlock[0].pbCur, block.pbBase);
        AllocStackRelease();
    });
}

TEST(AllocStack, RetainSetsTheBlockSizeAndDefaultsNonPositiveSizes)
{
    OnFreshThread([] {
        for (int cb : {0x2000, 0, -5}) {
            AllocStackRetain(cb);
            EXPECT_EQ(PAllocStack()->m_cbBlock, cb > 0 ? uint64_t(cb) : 0x8000u);
            AllocStackRelease();
        }
        // Release with nothing retained does nothing.
        AllocStackRelease();
    });
}

TEST(AllocStack, EachThreadHasItsOwnStack)
{
    CAllocStack *apstack[2] = {nullptr, nullptr};
    void *apv[2] = {nullptr, nullptr};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&, i] {
            AllocStackRetain(0);
            apstack[i] = PAllocStack();
            apstack[i]->PushMark();
            apv[i] = PvAllocFrom(64, apstack[i]);
            std::memset(apv[i], i, 64);
            apstack[i]->PopMark();
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_NE(apstack[0], apstack[1]);
    EXPECT_NE(apv[0], apv[1]);
    // The stacks were retained and never released: free them here.
    for (CAllocStack *pstack : apstack)
        delete pstack;
}

TEST(AllocStack, UnbalancedPopDoesNothing)
{
    OnFreshThread([] {
        AllocStackRetain(0);
        CAllocStack *pstack = PAllocStack();
        pstack->PopMark();
        EXPECT_EQ(pstack->m_cRef, 1);
        EXPECT_EQ(PAllocStack(), pstack);
        AllocStackRelease();
    });
}

// A stack embedded in an owner is not the thread's: its last pop keeps it alive.
TEST(AllocStack, EmbeddedStackSurvivesItsLastPop)
{
    CAllocStack stack;
    stack.PushMark();
    void *pv = PvAllocFrom(100, &stack);
    stack.PopMark();
    EXPECT_EQ(stack.m_cRef, 0);
    EXPECT_EQ(stack.m_aryBlock.C(), 1);
    stack.PushMark();
    EXPECT_EQ(PvAllocFrom(100, &stack), pv);
    stack.PopMark();
}
