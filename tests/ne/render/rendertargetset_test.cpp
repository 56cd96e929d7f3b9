#include "ne/render/commandcontext.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/rendertargetset.h"
#include "ne/render/texformat.h"
#include "ne/render/viewsizedtexture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

CRenderTargetSet MakeSet(std::vector<uint32_t> agrf, int32_t cx = 64, int32_t cy = 32)
{
    CRenderTargetSet set;
    ResetRenderTargetSet(&set);
    InitRenderTargetSet(&set, cx, cy, int32_t(agrf.size()), agrf.data(), kgrfRenderTargetSetCreate, nullptr,
                        nullptr, 1, 1, -1);
    return set;
}

// The slots a context's commands bound (a view) and unbound (null), in order.
std::vector<int> SlotsRecorded(const CCommandContext &ctx, bool fBound)
{
    std::vector<int> ai;
    for (const SGpuCommand &cmd : ctx.m_acmd)
        if (cmd.kind == GPUCMDK_SetRenderTarget && (cmd.apv[0] != nullptr) == fBound)
            ai.push_back(int(cmd.au[0]));
    return ai;
}

TEST(RenderTargetSet, CountsIndicesAndWriteMaskFollowTheRequests)
{
    struct SCase
    {
        std::vector<uint32_t> agrf;
        int32_t cColor;
        int32_t iDepth;
        int32_t iShared;
        uint32_t grfWriteMask;
    };
    const SCase acase[] = {
        {{0x1, 0x2}, 1, 1, -1, 0xF},
        {{0x1, 0x80, 0x800}, 3, -1, -1, 0xFFF},
        {{0x2, 0x1}, 1, 0, -1, 0xF},
        {{0x1, 0x5}, 2, -1, 1, 0xFF},
    };
    for (const SCase &c : acase) {
        CRenderTargetSet set = MakeSet(c.agrf);
        EXPECT_EQ(set.m_cAttachment, int32_t(c.agrf.size()));
        EXPECT_EQ(set.m_cColor, c.cColor);
        EXPECT_EQ(set.m_iDepth, c.iDepth);
        EXPECT_EQ(set.m_iShared, c.iShared);
        EXPECT_EQ(set.m_grfWriteMask, c.grfWriteMask);
        ReleaseTargetSetTextures(&set);
    }
}

TEST(RenderTargetSet, FormatsComeFromTheSelectorAndTheHdrBit)
{
    const bool fHdrSaved = g_graphicssettings.m_fHdrOn;
    struct SCase
    {
        uint32_t grf;
        bool fHdr;
        uint32_t texformat;
    };
    const SCase acase[] = {
        {0x1, false, MakeTexFormat(kTexLayoutR8G8B8A8, kTexClassUnorm)},
        {0x2000001, false, MakeTexFormat(kTexLayoutR8G8B8A8, kTexClassSrgb)},
        {0x81, false, MakeTexFormat(kTexLayoutR16G16B16A16, kTexClassFloat)},
        {0x10001, false, MakeTexFormat(kTexLayoutR11G11B10, kTexClassFloat)},
        {0x20000001, false, MakeTexFormat(kTexLayoutR8G8B8A8, kTexClassUnorm)},
        {0x20000001, true, MakeTexFormat(9, kTexClassUnorm)},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.grf);
        g_graphicssettings.m_fHdrOn = c.fHdr;
        CRenderTargetSet set = MakeSet({c.grf});
        EXPECT_EQ(set.m_aatt[0].viewTarget.m_texformat, c.texformat);
        ASSERT_NE(set.m_aatt[0].viewTexture.m_ptex, nullptr);
        EXPECT_EQ(set.m_aatt[0].viewTexture.m_ptex->m_texformat, c.texformat);
        ReleaseTargetSetTextures(&set);
    }
    g_graphicssettings.m_fHdrOn = fHdrSaved;
}

TEST(RenderTargetSet, RefreshDescribesTheSameTexturesAtTheNewSize)
{
    const SViewSizeTables saved = g_aViewSize;
    g_aViewSize.acreate[3] = g_aViewSize.acur[3] = {320, 180};
    CRenderTargetSet set;
    ResetRenderTargetSet(&set);
    const uint32_t agrf[2] = {0x1, 0x2};
    InitViewRenderTargetSet(&set, 3, 2, agrf, kgrfRenderTargetSetCreate, nullptr, nullptr, 1, 1);
    CGpuTexture *ptexColor = set.m_aatt[0].viewTexture.m_ptex;
    ASSERT_NE(ptexColor, nullptr);
    EXPECT_TRUE(ptexColor->m_fFollowsResolution);
    set.m_aflRect[2] = 0.5f;

    // Unchanged size: nothing happens, the rectangle stays.
    RefreshRenderTargetSet(&set);
    EXPECT_EQ(set.m_aflRect[2], 0.5f);

    g_aViewSize.acur[3] = {160, 90};
    RefreshRenderTargetSet(&set);
    EXPECT_EQ(set.m_cx, 160);
    EXPECT_EQ(set.m_cy, 90);
    EXPECT_EQ(set.m_aflRect[2], 1.0f);
    EXPECT_EQ(set.m_aatt[0].viewTexture.m_ptex, ptexColor);
    EXPECT_EQ(set.m_aatt[0].viewTarget.m_cx, 160);
    EXPECT_EQ(set.m_aatt[0].grf, 0x1u) << "an owned attachment stays owned";
    EXPECT_EQ(set.m_iDepth, 1);

    // A 0 x 0 entry leaves the set alone.
    g_aViewSize.acur[3] = {0, 0};
    RefreshRenderTargetSet(&set);
    EXPECT_EQ(set.m_cx, 160);
    ReleaseTargetSetTextures(&set);
    EXPECT_EQ(set.m_aatt[0].viewTexture.m_ptex, nullptr);
    g_aViewSize = saved;
}

TEST(RenderTargetSet, ReleasingBorrowedTargetsFreesNothingAndEmptiesTheSet)
{
    CRenderTargetSet setOwner = MakeSet({0x1, 0x2});
    const SRenderTargetAttachment *apatt[1] = {&setOwner.m_aatt[0]};
    CRenderTargetSet set;
    ResetRenderTargetSet(&set);
    const uint32_t agrf[2] = {0x9, 0xA};
    InitRenderTargetSet(&set, 64, 32, 2, agrf, kgrfRenderTargetSetCreate, apatt, &setOwner.m_aatt[1], 1, 1,
                        -1);
    EXPECT_EQ(set.m_aatt[0].viewTexture.m_ptex, setOwner.m_aatt[0].viewTexture.m_ptex);
    EXPECT_EQ(set.m_aatt[1].viewTexture.m_ptex, setOwner.m_aatt[1].viewTexture.m_ptex);
    ReleaseTargetSetTextures(&set);
    ReleaseTargetSetTargets(&set);
    EXPECT_EQ(set.m_cAttachment, 0);
    EXPECT_EQ(set.m_iDepth, -1);
    EXPECT_NE(setOwner.m_aatt[0].viewTexture.m_ptex, nullptr);
    ReleaseTargetSetTextures(&setOwner);
}

TEST(RenderTargetSet, BindingUnbindsOnlyTheSlotsNoLongerBound)
{
    CRenderTargetSet set5 = MakeSet({0x1, 0x1, 0x1, 0x1, 0x1});
    CRenderTargetSet set3 = MakeSet({0x1, 0x1, 0x1, 0x2});
    CCommandContext ctx;
    BindRenderTargetSet(&ctx, &set5, nullptr, -1);
    EXPECT_EQ(SlotsRecorded(ctx, true), (std::vector<int>{0, 1, 2, 3, 4}));
    ctx.m_acmd.clear();
    BindRenderTargetSet(&ctx, &set3, nullptr, -1);
    EXPECT_EQ(SlotsRecorded(ctx, false), (std::vector<int>{3, 4}));
    EXPECT_EQ(ctx.m_grfTargetBound, 0x7u);
    EXPECT_EQ(ctx.m_rsPending.prts, &set3);
    EXPECT_EQ(ctx.m_rsPending.arect[2], 64);

    // One attachment alone goes to slot 0.
    ctx.m_acmd.clear();
    BindRenderTargetSet(&ctx, &set3, nullptr, 2);
    EXPECT_EQ(SlotsRecorded(ctx, true), (std::vector<int>{0}));
    EXPECT_EQ(SlotsRecorded(ctx, false), (std::vector<int>{1, 2}));
    EXPECT_EQ(ctx.m_acmd[0].apv[0], &set3.m_aatt[2].viewTarget);
    for (CRenderTargetSet *pset : {&set5, &set3})
        ReleaseTargetSetTextures(pset);
}

TEST(RenderTargetSet, AScopeRestoresTheEarlierBindingOnce)
{
    CRenderTargetSet setA = MakeSet({0x1}, 64, 64);
    CRenderTargetSet setB = MakeSet({0x1, 0x1}, 32, 32);
    CCommandContext ctx;
    const int32_t arect[4] = {8, 8, 40, 40};
    BindRenderTargetSet(&ctx, &setA, arect, -1);
    {
        CScopedTargets scope(&ctx, &setB);
        EXPECT_EQ(ctx.m_rsPending.prts, &setB);
        scope.Restore();
        EXPECT_EQ(ctx.m_rsPending.prts, &setA);
        EXPECT_EQ(ctx.m_rsPending.arect[0], 8);
        EXPECT_EQ(ctx.m_rsPending.arect[2], 40);
        const size_t ccmd = ctx.m_acmd.size();
        scope.Restore();
        EXPECT_EQ(ctx.m_acmd.size(), ccmd);
    }
    for (CRenderTargetSet *pset : {&setA, &setB})
        ReleaseTargetSetTextures(pset);
}

TEST(RenderTargetSet, ClearsBindTheTargetAloneThenTheWholeSet)
{
    CRenderTargetSet set = MakeSet({0x1, 0x1, 0x2});
    CCommandContext ctx;
    ClearRenderTarget(&set, &ctx, 1, 0xff0000ffu);
    const SGpuCommand *pclear = nullptr;
    for (const SGpuCommand &cmd : ctx.m_acmd)
        if (cmd.kind == GPUCMDK_ClearTarget)
            pclear = &cmd;
    ASSERT_NE(pclear, nullptr);
    EXPECT_EQ(pclear->apv[0], &set.m_aatt[1].viewTarget);
    EXPECT_FLOAT_EQ(pclear->afl[0], 1.0f);
    EXPECT_FLOAT_EQ(pclear->afl[1], 0.0f);
    EXPECT_FLOAT_EQ(pclear->afl[3], 1.0f);
    EXPECT_EQ(ctx.m_grfTargetBound, 0x3u) << "the whole set is bound again";
    // A set without attachments clears nothing.
    CRenderTargetSet setEmpty;
    ResetRenderTargetSet(&setEmpty);
    const size_t ccmd = ctx.m_acmd.size();
    ClearRenderTarget(&setEmpty, &ctx, 0, 0);
    ClearTargetSetDepth(&setEmpty, &ctx);
    EXPECT_EQ(ctx.m_acmd.size(), ccmd);
    ReleaseTargetSetTextures(&set);
}

} // namespace
