#include "ne/core/hashname.h"
#include "ne/render/commandcontext.h"
#include "ne/render/constblock.h"
#include "ne/render/constblocklayout.h"
#include "ne/render/gpujob.h"
#include "ne/render/renderframe.h"
#include "ne/render/vecconstbuf.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

TEST(ConstBlock, SizesRoundUpTo256)
{
    const uint32_t acase[][2] = {{1, 256}, {256, 256}, {257, 512}, {0, 0}, {kcbConstBlockMax, kcbConstBlockMax},
                                 {kcbConstBlockMax + 1, 0}};
    ResetUploadRing();
    for (const auto &c : acase) {
        EXPECT_EQ(CbConstBlockRounded(c[0]), c[1]) << c[0];
        if (c[1] == 0 || c[1] > 65536)
            continue;
        SConstBlock block;
        CCommandContext ctx;
        AllocConstantBlock(&block, &ctx, c[0]);
        ASSERT_NE(block.m_pv, nullptr);
        EXPECT_EQ(block.m_range.CountOrSize(), c[1]);
        EXPECT_EQ(block.m_range.Address(), uint64_t(uintptr_t(block.m_pv)));
        EXPECT_EQ(block.m_range.m_idBuffer, -1);
    }
    ResetUploadRing();
}

// Persistent blocks start zeroed on a 256-byte boundary, whatever their size; freeing clears the
// block and leaves the shared empty block alone.
TEST(ConstBlock, PersistentBlocksAreAlignedZeroedAndFreedOnce)
{
    for (uint32_t cb : {1u, 256u, 300u, 4096u}) {
        SConstBlock block;
        AllocConstantBlockPersistent(&block, cb);
        ASSERT_NE(block.m_pv, nullptr) << cb;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.m_pv) % kcbConstBlockAlign, 0u) << cb;
        EXPECT_EQ(block.m_range.Address(), 0u);
        const uint32_t cbRounded = CbConstBlockRounded(cb);
        EXPECT_EQ(block.m_range.CountOrSize(), cbRounded);
        const auto *pb = static_cast<const uint8_t *>(block.m_pv);
        for (uint32_t i = 0; i < cbRounded; ++i)
            ASSERT_EQ(pb[i], 0) << cb << " " << i;
        FreeOwnedArray(&block);
        EXPECT_EQ(block.m_pv, nullptr);
        EXPECT_EQ(block.m_range.CountOrSize(), 0u);
    }
    SConstBlock blockEmpty = EmptyConstantBlock();
    FreeOwnedArray(&blockEmpty);
    EXPECT_EQ(blockEmpty.m_pv, nullptr);
    ASSERT_NE(EmptyConstantBlock().m_pv, nullptr);
    EXPECT_EQ(static_cast<const uint8_t *>(EmptyConstantBlock().m_pv)[255], 0);
    EXPECT_EQ(EmptyConstantBlock().m_range.CountOrSize(), kcbConstBlockAlign);
}

TEST(ConstBlock, PersistentBlockIsUploadedIntoFreshFrameMemory)
{
    ResetUploadRing();
    SConstBlock block;
    AllocConstantBlockPersistent(&block, 20);
    ASSERT_NE(block.m_pv, nullptr);
    EXPECT_EQ(block.m_range.Address(), 0u);
    EXPECT_EQ(block.m_range.CountOrSize(), 256u);
    std::memset(block.m_pv, 0x5a, 256);
    CCommandContext ctx;
    UploadConstantBlock(&block, &ctx);
    const uint64_t addr1 = block.m_range.Address();
    ASSERT_NE(addr1, 0u);
    EXPECT_NE(addr1, uint64_t(uintptr_t(block.m_pv)));
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void *>(uintptr_t(addr1)), block.m_pv, 256), 0);
    UploadConstantBlockCompute(&block, &ctx);
    EXPECT_NE(block.m_range.Address(), addr1);
    FreeOwnedArray(&block);
    EXPECT_EQ(block.m_pv, nullptr);
    ResetUploadRing();
}

TEST(ConstBlock, BindingSkipsAnUnchangedRangeAndIgnoresTheStage)
{
    ResetUploadRing();
    SConstBlock a, b;
    CCommandContext ctx;
    AllocConstantBlock(&a, &ctx, 64);
    AllocConstantBlockCompute(&b, &ctx, 64);
    BindConstantBlock(&a, 1, 13, &ctx);
    BindConstantBlock(&a, 2, 13, &ctx); // the same range at the same slot
    BindConstantBlock(&b, 2, 13, &ctx);
    BindConstantBlockCompute(&a, 0, &ctx);
    ASSERT_EQ(ctx.m_acmd.size(), 3u);
    EXPECT_EQ(ctx.m_acmd[0].kind, GPUCMDK_SetConstantBuffer);
    EXPECT_EQ(ctx.m_acmd[0].au[0], 13u);
    EXPECT_EQ(ctx.m_acmd[0].au[1], a.m_range.Key64());
    EXPECT_EQ(ctx.m_acmd[0].au[2], 256u);
    EXPECT_EQ(ctx.m_acmd[1].au[1], b.m_range.Key64());
    EXPECT_EQ(ctx.m_acmd[2].au[0], 0u);
    ResetUploadRing();
}

TEST(ConstStaging, OnlyChangedWordsAreStoredAndMarkTheBlockDirty)
{
    SConstStaging staging;
    const float afl[5] = {1.0f, 2.0f, 0.0f, 4.0f, 5.0f};
    SetConstantFloats(&staging, 10, afl, 5);
    EXPECT_EQ(staging.m_fDirty, 1);
    staging.m_fDirty = 0;
    SetConstantFloats(&staging, 10, afl, 5);
    EXPECT_EQ(staging.m_fDirty, 0);

    // -0 against +0 and a NaN on either side are no change.
    const float aflSame[3] = {1.0f, 2.0f, -0.0f};
    SetConstantFloats(&staging, 10, aflSame, 3);
    const float flNan = std::numeric_limits<float>::quiet_NaN();
    SetConstantFloats(&staging, 11, &flNan, 1);
    EXPECT_EQ(staging.m_fDirty, 0);
    EXPECT_EQ(staging.m_aw[12], 0u); // still +0

    // One of five changes: only that word is stored.
    const float aflOne[5] = {1.0f, 2.0f, 0.0f, 7.0f, 5.0f};
    uint32_t awBefore[SConstStaging::s_cWord];
    std::memcpy(awBefore, staging.m_aw, sizeof(awBefore));
    SetConstantFloats(&staging, 10, aflOne, 5);
    EXPECT_EQ(staging.m_fDirty, 1);
    for (uint32_t i = 0; i < SConstStaging::s_cWord; ++i) {
        if (i != 13) {
            EXPECT_EQ(staging.m_aw[i], awBefore[i]) << i;
        }
    }
    float fl13;
    std::memcpy(&fl13, &staging.m_aw[13], 4);
    EXPECT_EQ(fl13, 7.0f);

    staging.m_fDirty = 0;
    const int32_t an[2] = {int32_t(staging.m_aw[10]), -1};
    SetConstantInts(&staging, 10, an, 2);
    EXPECT_EQ(staging.m_fDirty, 1);
    EXPECT_EQ(staging.m_aw[11], 0xffffffffu);
    // Writes past the last word are dropped.
    SetConstantInts(&staging, 255, an, 2);
    EXPECT_EQ(staging.m_aw[255], uint32_t(an[0]));
}

TEST(ConstBlockLayout, RegistersUnderItsIdAndLooksUpFeatureBits)
{
    const SConstVar avar[] = {
        {uint64_t(HashName("g_vSun")), 0x4, 0, 1, 4},
        {uint64_t(HashName("g_mView")), 0x1, 16, 4, 4},
        {uint64_t(HashName("g_vSun")), 0x8, 80, 1, 4},
    };
    {
        CConstBlockLayout layout(29, avar, 3);
        EXPECT_EQ(PConstBlockLayout(29), &layout);
        EXPECT_EQ(layout.LookupBits(HashName("g_vSun")), 0x4u);
        EXPECT_EQ(layout.LookupBits(HashName("g_mView")), 0x1u);
        EXPECT_EQ(layout.LookupBits(HashName("g_vMissing")), 0u);

        // A later layout of the same id takes the entry; the first one's leaving keeps it.
        auto *playout2 = new CConstBlockLayout(29);
        layout.Unregister();
        EXPECT_EQ(PConstBlockLayout(29), playout2);
        delete playout2;
        EXPECT_EQ(PConstBlockLayout(29), nullptr);
    }
    EXPECT_EQ(PConstBlockLayout(29), nullptr);
    EXPECT_EQ(PConstBlockLayout(CConstBlockLayout::s_cId), nullptr);
}

TEST(VecConstBuf, FiveVectorsFinaliseIntoTwoPaddedGroups)
{
    CVecConstBuf buf;
    const SVec4 arow[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    buf.PushMatrix(arow);
    buf.PushVec({17, 18, 19, 20});
    buf.Finalize();
    EXPECT_EQ(buf.m_cGroup, 2);
    EXPECT_EQ(buf.m_cVec, 5);
    EXPECT_EQ(buf.m_fFinalized, 1);
    const SVec4 &x0 = buf.m_agroup[0];
    EXPECT_EQ(x0.x, 1.0f);
    EXPECT_EQ(x0.w, 13.0f);
    EXPECT_EQ(buf.m_agroup[3].y, 8.0f); // w lanes of group 0
    // Group 1: lane 0 the fifth vector, lanes 1-3 the padding plane.
    for (int c = 0; c < 4; ++c) {
        const SVec4 &comp = buf.m_agroup[4 + c];
        const float afl[4] = {comp.x, comp.y, comp.z, comp.w};
        EXPECT_EQ(afl[0], 17.0f + float(c));
        for (int lane = 1; lane < 4; ++lane)
            EXPECT_EQ(afl[lane], c == 3 ? -1000000.0f : 0.0f);
    }
    // Past 32 vectors nothing is written.
    for (int i = 0; i < 40; ++i)
        buf.PushVec({1, 1, 1, 1});
    EXPECT_EQ(buf.m_cVec, CVecConstBuf::s_cVecMax);
    buf.Reset();
    EXPECT_EQ(buf.m_cGroup, 0);
    EXPECT_EQ(buf.m_agroup[0].x, 0.0f);
}

// Frame start turns the upload ring over: however many frames run, each gets its blocks, and a
// frame's blocks stay intact through the next frame (the GPU may still read them).
TEST(ConstBlock, FrameStartTurnsTheUploadRingOver)
{
    CCommandContext ctx;
    SConstBlock blockLast;
    for (int frame = 0; frame < 2000; ++frame) {
        g_renderframe.Begin(0);
        EXPECT_EQ(CbUploadRingUsed(), 0u) << frame;
        if (frame > 0) {
            EXPECT_EQ(static_cast<const uint8_t *>(blockLast.m_pv)[255], uint8_t(frame - 1)) << frame;
        }
        SConstBlock block;
        for (int i = 0; i < 16; ++i) {
            AllocConstantBlock(&block, &ctx, 16384);
            ASSERT_NE(block.m_pv, nullptr) << frame << " " << i;
            std::memset(block.m_pv, frame & 0xff, 16384);
            if (i == 0)
                blockLast = block;
        }
    }
    ResetUploadRing();
}

// Refused requests leave the cursor where it was: a full half never wraps back into handed-out
// memory, however often it is asked.
TEST(ConstBlock, AFullUploadRingRefusesWithoutWrapping)
{
    ResetUploadRing();
    uint32_t ib = 0;
    ASSERT_NE(PvAllocUploadRing(1u << 19, &ib), nullptr);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(PvAllocUploadRing(1u << 20, &ib), nullptr) << i;
    EXPECT_EQ(CbUploadRingUsed(), 1u << 19);
    EXPECT_EQ(PvAllocUploadRing(0xffffff00u, &ib), nullptr);
    EXPECT_NE(PvAllocUploadRing(1u << 19, &ib), nullptr);
    EXPECT_EQ(PvAllocUploadRing(1, &ib), nullptr);
    ResetUploadRing();
}
