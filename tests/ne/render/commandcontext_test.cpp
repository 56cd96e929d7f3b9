#include "ne/render/commandcontext.h"
#include "ne/render/gpujob.h"
#include "ne/render/ndcrect.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

int CConstantBinds(const CCommandContext &ctx, uint32_t slot)
{
    int c = 0;
    for (const SGpuCommand &cmd : ctx.m_acmd)
        c += cmd.kind == GPUCMDK_SetConstantBuffer && cmd.au[0] == slot;
    return c;
}

const void *PvBoundAt(const CCommandContext &ctx, uint32_t slot)
{
    for (size_t i = ctx.m_acmd.size(); i-- > 0;) {
        const SGpuCommand &cmd = ctx.m_acmd[i];
        if (cmd.kind == GPUCMDK_SetConstantBuffer && cmd.au[0] == slot)
            return reinterpret_cast<const void *>(uintptr_t(cmd.au[1] & 0xFFFFFFFFFFFFull));
    }
    return nullptr;
}

} // namespace

// A new context stages nothing it would skip: every record is changed and re-bound, the noise
// starts from its fixed seed, and the records do not overlap.
TEST(CommandContextRecords, ConstructionAndLayout)
{
    CCommandContext ctx;
    CRand rand(CCommandContext::s_seedNoise);
    EXPECT_EQ(ctx.m_randNoise.NextU32(), rand.NextU32());
    const int32_t aidLayout[] = {0, 1, 2, 4, 6, 7, 11, 8, -1, -1, -1, -1};
    for (int32_t reck = 0; reck < CONSTRECK_Max; ++reck) {
        EXPECT_EQ(CCommandContext::IdLayoutOfConstRecord(reck), aidLayout[reck]) << reck;
        EXPECT_EQ(ctx.m_aconstrec[reck].fRebind, 1) << reck;
        EXPECT_EQ(ctx.m_aconstrec[reck].fChanged, 1) << reck;
        uint8_t *pb = ctx.PbConstRecord(reck);
        ASSERT_NE(pb, nullptr);
        EXPECT_EQ(uintptr_t(pb) % 16, 0u);
        if (reck + 1 < CONSTRECK_Max) {
            EXPECT_LE(pb + CCommandContext::CbConstRecord(reck), ctx.PbConstRecord(reck + 1)) << reck;
        }
    }
    EXPECT_EQ(CCommandContext::CbConstRecord(CONSTRECK_Shadow), 2992u);
    EXPECT_EQ(ctx.PbConstRecord(CONSTRECK_Max), nullptr);
    EXPECT_EQ(ctx.PbConstRecord(-1), nullptr);
}

// A changed record is uploaded into a block holding its bytes; an unchanged one is only bound
// again when a re-bind is pending, never uploaded again; a new recording uploads it afresh.
TEST(CommandContextRecords, FlushUploadsChangedAndRebindsPending)
{
    ResetUploadRing();
    CCommandContext ctx;
    std::memset(ctx.PbConstRecord(CONSTRECK_Object), 0x5A, 256);
    FlushEngineConstRecord(&ctx, CONSTRECK_Object, 2);
    ASSERT_EQ(CConstantBinds(ctx, 1), 1);
    const void *pv = PvBoundAt(ctx, 1);
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(static_cast<const uint8_t *>(pv)[255], 0x5A);
    EXPECT_EQ(ctx.m_aconstrec[CONSTRECK_Object].fChanged, 0);
    EXPECT_EQ(ctx.m_aconstrec[CONSTRECK_Object].fRebind, 0);

    const uint32_t cbUsed = CbUploadRingUsed();
    FlushEngineConstRecord(&ctx, CONSTRECK_Object, 2);
    ctx.SetTechnique(nullptr);
    EXPECT_EQ(ctx.m_aconstrec[CONSTRECK_Object].fRebind, 1);
    FlushEngineConstRecord(&ctx, CONSTRECK_Object, 2);
    EXPECT_EQ(CbUploadRingUsed(), cbUsed) << "nothing changed: nothing uploaded";
    EXPECT_EQ(PvBoundAt(ctx, 1), pv);

    ctx.ResetEngineStateSeeded(5);
    ctx.m_acmd.clear();
    FlushEngineConstRecord(&ctx, CONSTRECK_Object, 2);
    EXPECT_EQ(CConstantBinds(ctx, 1), 1) << "a new recording binds every record again";
    EXPECT_NE(PvBoundAt(ctx, 1), pv);
    EXPECT_EQ(static_cast<const uint8_t *>(PvBoundAt(ctx, 1))[0], 0x5A) << "records keep their values";
    ResetUploadRing();
}

// Context constants: none staged binds nothing; staged ones are uploaded once until they change,
// and a new recording uploads them again though they did not change.
TEST(CommandContextRecords, ContextConstantsFlushOncePerChange)
{
    ResetUploadRing();
    CCommandContext ctx;
    FlushContextConstants(&ctx);
    EXPECT_EQ(CConstantBinds(ctx, 12), 0);

    std::memset(ctx.m_abContextConst, 7, 64);
    ctx.m_cbContextConst = 64;
    ctx.m_fContextConstChanged = 1;
    FlushContextConstants(&ctx);
    const uint32_t cbUsed = CbUploadRingUsed();
    FlushContextConstants(&ctx);
    EXPECT_EQ(CbUploadRingUsed(), cbUsed);
    ASSERT_EQ(CConstantBinds(ctx, 12), 1);
    EXPECT_EQ(static_cast<const uint8_t *>(PvBoundAt(ctx, 12))[63], 7);

    ctx.ResetEngineStateSeeded(1);
    ctx.m_acmd.clear();
    FlushContextConstants(&ctx);
    EXPECT_EQ(CConstantBinds(ctx, 12), 1);
    ResetUploadRing();
}

// A begin reseeds the noise, dirties every render-state group and clears the technique and the
// mode word; the tessellation byte goes with the mode flag.
TEST(CommandContextRecords, BeginResetsTheRecordingState)
{
    CCommandContext ctx;
    ctx.m_wMode = 9;
    ctx.m_grfRenderStateDirty = 0;
    ctx.ResetEngineStateSeeded(123);
    CRand rand(123);
    EXPECT_EQ(ctx.m_randNoise.NextU32(), rand.NextU32());
    EXPECT_EQ(ctx.m_grfRenderStateDirty, kgrfRenderStateAll);
    EXPECT_EQ(ctx.m_wMode, 0u);
    EXPECT_EQ(ctx.m_pfx, nullptr);

    ctx.ResetEngineState();
    CCommandContext ctxB;
    ctxB.ResetEngineState();
    EXPECT_NE(ctx.m_randNoise.NextU32(), ctxB.m_randNoise.NextU32()) << "each begin takes the next global value";

    ctx.SetModeFlag();
    ctx.m_rsPending.fTessellation = 1;
    ctx.ClearModeFlag();
    EXPECT_EQ(ctx.m_fMode, 0u);
    EXPECT_EQ(ctx.m_rsPending.fTessellation, 0);
}

// Normalised rectangles to pixels, rounded, in any viewport; scissors clamp to the bound
// rectangle and go empty outside it.
TEST(CommandContextRects, NdcToPixelsAndScissors)
{
    struct
    {
        float aflNdc[4];
        int32_t arectViewport[4];
        int32_t arectExpected[4];
    } acase[] = {
        {{-1, -1, 1, 1}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {{0, 0, 1, 1}, {0, 0, 1920, 1080}, {960, 0, 1920, 540}},
        {{-1, -1, 0, 0}, {100, 50, 300, 151}, {100, 101, 200, 151}},
    };
    for (const auto &c : acase) {
        int32_t arect[4];
        NdcRectToPixelRect(arect, c.aflNdc, c.arectViewport);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(arect[i], c.arectExpected[i]) << c.aflNdc[0] << " " << i;
    }

    CCommandContext ctx;
    const int32_t arectBound[4] = {0, 0, 640, 480};
    std::memcpy(ctx.m_rsPending.arect, arectBound, sizeof(arectBound));
    const float aflWide[4] = {-2, -0.5f, 0.5f, 3};
    ctx.SetScissorFromNdcRect(aflWide);
    const int32_t arectClamped[4] = {0, 0, 480, 360};
    EXPECT_EQ(std::memcmp(ctx.m_arectScissor, arectClamped, sizeof(arectClamped)), 0);
    const float aflOutside[4] = {1.5f, -1, 2, 1};
    ctx.SetScissorFromNdcRect(aflOutside);
    const int32_t arectEmpty[4] = {};
    EXPECT_EQ(std::memcmp(ctx.m_arectScissor, arectEmpty, sizeof(arectEmpty)), 0);

    float aflUv[4];
    const int32_t arectPx[4] = {0, 0, 4, 2};
    PixelRectToUvRect(aflUv, arectPx, 4, 2);
    EXPECT_FLOAT_EQ(aflUv[0], 0.125f - 0.000001f);
    EXPECT_FLOAT_EQ(aflUv[3], 0.75f + 0.000001f);
}

// Binding fewer targets unbinds exactly the slots that were bound and are no longer.
TEST(CommandContextRects, UnbindOnlyTheSlotsLeft)
{
    CCommandContext ctx;
    ctx.UnbindRenderTargetsNotIn(0x1f);
    EXPECT_TRUE(ctx.m_acmd.empty());
    ctx.UnbindRenderTargetsNotIn(0x7);
    ASSERT_EQ(ctx.m_acmd.size(), 2u);
    EXPECT_EQ(ctx.m_acmd[0].au[0], 3u);
    EXPECT_EQ(ctx.m_acmd[1].au[0], 4u);
    EXPECT_EQ(ctx.m_grfTargetBound, 0x7u);
}
