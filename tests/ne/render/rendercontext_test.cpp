#include "ne/gfx/queuemgr.h"
#include "ne/render/commandcontext.h"
#include "ne/render/drawitem.h"
#include "ne/render/meshdeformer.h"
#include "ne/render/rendercontext.h"
#include "ne/render/renderframe.h"
#include "ne/scene/proxysetrenderer.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

class RenderContextFrame : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { g_renderframe.Init(); }

    void SetUp() override
    {
        m_stage = g_renderctx.m_stageOverflow;
        g_renderctx.m_stageOverflow = 0;
        g_renderctx.m_fOverflowLastFrame = 0;
    }
    void TearDown() override
    {
        g_meshdeformer.m_fOverflow.store(0);
        CProxySetRenderer::s_fRebuildPending = 0;
        g_renderctx.m_stageOverflow = m_stage;
    }

    // The frame's submission, by position: -1..-3 the main contexts, 100 + k the deformer's
    // context k, the pool position of a fork otherwise.
    static std::vector<int> Submitted()
    {
        std::vector<int> ai;
        for (CCommandContext *pctx : g_renderctx.AryctxSubmitted()) {
            int i = -100;
            for (int k = 0; k < 3; ++k)
                if (pctx == g_renderctx.PContextMain(k))
                    i = -1 - k;
            for (int k = 0; k < CMeshDeformer::s_cContext; ++k)
                if (pctx == g_meshdeformer.PContext(k))
                    i = 100 + k;
            for (int k = 0; k < CRenderContext::s_cPool; ++k)
                if (pctx == g_renderctx.PPoolEntry(k)->m_pctx.get())
                    i = k;
            ai.push_back(i);
        }
        return ai;
    }

    int32_t m_stage = 0;
};

const std::vector<int> s_aiDeformer = {100, 101, 102, 103, 104, 105, 106, 107};

std::vector<int> Concat(std::initializer_list<std::vector<int>> aai)
{
    std::vector<int> ai;
    for (const std::vector<int> &a : aai)
        ai.insert(ai.end(), a.begin(), a.end());
    return ai;
}

TEST_F(RenderContextFrame, WithoutForksTheListIsTheMainAndUpkeepContexts)
{
    g_renderframe.Begin(3);
    EXPECT_EQ(g_renderctx.m_pctxCurrent, g_renderctx.PContextMain(1));
    g_renderctx.WaitForForks();
    g_renderframe.Flip();
    EXPECT_EQ(Submitted(), Concat({{-1}, s_aiDeformer, {-2, -3}}));
    EXPECT_EQ(g_renderctx.m_pctxCurrent, nullptr);
    EXPECT_EQ(g_renderctx.m_fInFrame, 0);
    EXPECT_EQ(g_renderctx.m_stageOverflow, 0);
}

TEST_F(RenderContextFrame, ForksAreSubmittedByKeysThenPoolPosition)
{
    struct SCase
    {
        const char *psz;
        std::vector<std::pair<int32_t, int32_t>> akey; // per fork: primary, secondary
        std::vector<int> aiOrder;                      // pool positions in submission order
    };
    const SCase acase[] = {
        {"equal keys keep pool order", {{5, 0}, {5, 0}, {5, 0}}, {0, 1, 2}},
        {"primary first", {{7, 0}, {3, 9}, {5, 1}}, {1, 2, 0}},
        {"secondary breaks ties", {{4, 2}, {4, 1}, {3, 5}, {4, 1}}, {2, 1, 3, 0}},
        {"negative keys sort below", {{0, 0}, {-2, 0}}, {1, 0}},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.psz);
        g_renderframe.Begin(2);
        for (const auto &[keyPrimary, keySecondary] : c.akey) {
            SPoolContext *pentry = g_renderctx.PNewContext();
            ASSERT_NE(pentry, nullptr);
            pentry->m_keyPrimary = keyPrimary;
            pentry->m_keySecondary = keySecondary;
        }
        g_renderframe.Flip();
        EXPECT_EQ(Submitted(), Concat({{-1}, s_aiDeformer, {-2}, c.aiOrder, {-3}}));
        EXPECT_EQ(g_renderctx.CForked(), 0);
    }
}

TEST_F(RenderContextFrame, AForkStartsFromItsParentsKeysAndState)
{
    g_renderframe.Begin(2);
    SPoolContext *pparent = g_renderctx.PNewContext();
    pparent->m_keyPrimary = 11;
    pparent->m_keySecondary = 4;
    pparent->m_rsStart.prts = &g_renderctx.m_setView;
    pparent->m_rsStart.arect[2] = 64;
    pparent->m_rsStart.arect[3] = 32;
    SPoolContext *pfork = g_renderctx.PForkContext(pparent);
    ASSERT_NE(pfork, nullptr);
    EXPECT_EQ(pparent->m_fHasForks, 1);
    EXPECT_EQ(pfork->m_keyPrimary, 11);
    EXPECT_EQ(pfork->m_keySecondary, 4);
    EXPECT_EQ(pfork->m_pctx->m_rsPending.prts, &g_renderctx.m_setView);
    EXPECT_EQ(pfork->m_pctx->m_rsPending.arect[2], 64);
    EXPECT_EQ(pfork->m_pctx->m_grfRenderStateDirty, 0u);
    g_renderframe.Flip();
}

TEST_F(RenderContextFrame, DeferredForksRecordOnJobsBeforeTheWaitReturns)
{
    static std::atomic<int> s_cRecorded{0};
    s_cRecorded = 0;
    g_renderframe.Begin(2);
    constexpr int kcFork = 40;
    for (int i = 0; i < kcFork; ++i) {
        SPoolContext *pentry = g_renderctx.PNewContext();
        pentry->m_fDeferred = 1;
        // Every fourth was recorded at once and needs no job.
        pentry->m_fRecorded = i % 4 == 0;
        pentry->m_pfnRecord = [](SPoolContext *p, uint64_t) {
            p->m_pctx->Record(GPUCMDK_DrawRun);
            ++s_cRecorded;
        };
    }
    g_renderctx.SubmitDeferredForks(nullptr);
    g_renderctx.WaitForForks();
    EXPECT_EQ(s_cRecorded.load(), kcFork - kcFork / 4);
    EXPECT_EQ(g_renderctx.m_cCompleted.load(), kcFork);
    g_renderframe.Flip();
}

TEST_F(RenderContextFrame, ABusyFrameDropsTheForksAndRaisesTheStage)
{
    enum source
    {
        SOURCE_Deformer,
        SOURCE_ProxyRebuild,
        SOURCE_Items,
        SOURCE_Packets
    };
    for (const source src : {SOURCE_Deformer, SOURCE_ProxyRebuild, SOURCE_Items, SOURCE_Packets}) {
        SCOPED_TRACE(int(src));
        g_renderctx.m_stageOverflow = 0;
        g_renderframe.Begin(2);
        g_renderctx.PNewContext()->m_pctx->Record(GPUCMDK_DrawRun);
        switch (src) {
        case SOURCE_Deformer:
            for (int i = 0; i <= CMeshDeformer::s_cItemMax; ++i)
                g_meshdeformer.ITakeItem();
            break;
        case SOURCE_ProxyRebuild:
            CProxySetRenderer::s_fRebuildPending = 1;
            break;
        case SOURCE_Items:
            g_drawItemPool.c.fetch_add(g_drawItemPool.cMax + 1);
            break;
        case SOURCE_Packets:
            g_drawPacketPool.c.fetch_add(g_drawPacketPool.cMax + 1);
            break;
        }
        g_renderframe.Flip();
        CProxySetRenderer::s_fRebuildPending = 0;
        EXPECT_EQ(Submitted(), (std::vector<int>{-1, -2, -3}));
        EXPECT_EQ(g_renderctx.m_stageOverflow, 1);
        EXPECT_EQ(g_renderctx.m_fOverflowLastFrame, 1);
    }
    // A full draw pool that still fitted is not an overflow.
    g_renderframe.Begin(2);
    EXPECT_GT(g_drawItemPool.cMax, 0) << "the frame provides the pools";
    g_drawItemPool.c.fetch_add(g_drawItemPool.cMax);
    g_renderframe.Flip();
    EXPECT_EQ(g_renderctx.m_stageOverflow, 1);
    EXPECT_EQ(g_renderctx.m_fOverflowLastFrame, 0);
}

TEST_F(RenderContextFrame, TheStageStopsAt21AndFallsOnlyAfterCalmFrames)
{
    g_renderctx.m_stageOverflow = 20;
    for (int i = 0; i < 3; ++i) {
        g_renderframe.Begin(2);
        g_renderctx.PNewContext();
        CProxySetRenderer::s_fRebuildPending = 1;
        g_renderframe.Flip();
        CProxySetRenderer::s_fRebuildPending = 0;
        EXPECT_EQ(Submitted(), (std::vector<int>{-1, -2, -3}));
    }
    EXPECT_EQ(g_renderctx.m_stageOverflow, 21);
    EXPECT_EQ(g_aOverflowStage[21].cSkipOf1025, 992);
    // Calm frames bring the detail back one stage at a time, never at once.
    int cFrame = 0;
    while (g_renderctx.m_stageOverflow == 21 && cFrame < 10000) {
        g_renderframe.Begin(2);
        g_renderframe.Flip();
        ++cFrame;
    }
    EXPECT_EQ(g_renderctx.m_stageOverflow, 20);
    EXPECT_GT(cFrame, 60);
}

TEST_F(RenderContextFrame, OnlyAPresentingFrameFlipsTheOutputSet)
{
    for (const uint32_t grf : {2u, 3u}) {
        const int32_t iBefore = g_renderctx.m_iOutput;
        const size_t cSubmittedBefore = g_queuem.m_cListSubmitted[s_queuekGraphics];
        g_renderframe.Begin(grf);
        g_renderframe.Flip();
        EXPECT_EQ(g_renderctx.m_iOutput, (grf & 1) ? 1 - iBefore : iBefore);
        EXPECT_EQ(g_queuem.m_cListSubmitted[s_queuekGraphics] > cSubmittedBefore, (grf & 1) != 0);
    }
}

TEST(RenderContextArena, BumpsAlignedAndFailsForTheRestOfAFullFrame)
{
    g_renderframe.Begin(2);
    auto *pb1 = static_cast<uint8_t *>(PvAllocFrameMemory(3, 1));
    auto *pb2 = static_cast<uint8_t *>(PvAllocFrameMemory(16, 256));
    ASSERT_NE(pb1, nullptr);
    ASSERT_NE(pb2, nullptr);
    EXPECT_EQ(uintptr_t(pb2) % 256, 0u);
    EXPECT_GE(pb2, pb1 + 3);
    EXPECT_EQ(PvAllocFrameMemory(0, 16), nullptr);
    pb1[0] = 0x5a;
    // Too big for what is left: it and every later request of the frame fail.
    EXPECT_EQ(PvAllocFrameMemory(CRenderContext::s_cbArenaHalf, 16), nullptr);
    EXPECT_EQ(PvAllocFrameMemory(16, 16), nullptr);
    g_renderframe.Flip();
    // The next frame uses the other half, so the last frame's bytes stay intact.
    g_renderframe.Begin(2);
    auto *pb3 = static_cast<uint8_t *>(PvAllocFrameMemory(16, 16));
    ASSERT_NE(pb3, nullptr);
    EXPECT_TRUE(pb3 + 16 <= pb1 || pb3 >= pb1 + CRenderContext::s_cbArenaHalf);
    EXPECT_EQ(pb1[0], 0x5a);
    g_renderframe.Flip();
}

} // namespace
