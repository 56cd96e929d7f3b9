#include "ne/render/commandcontext.h"
#include "ne/render/gpujob.h"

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
