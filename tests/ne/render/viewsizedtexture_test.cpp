#include "ne/render/renderitemjobs.h"
#include "ne/render/texturedesc.h"
#include "ne/render/viewsizedtexture.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewSizedTexture, FullChainCountKeepsItsSinglePrecisionExpression)
{
    const struct
    {
        uint32_t s, n;
    } kaCase[] = {{1, 1},     {2, 2},     {3, 2},     {4, 3},     {8, 4},     {1000, 10}, {1024, 11},
                  {1080, 11}, {1920, 11}, {2048, 12}, {4096, 13}, {8192, 13}, {16384, 15}};
    for (const auto &c : kaCase)
        EXPECT_EQ(FullChainCount(c.s), c.n) << c.s;
}

struct SViewSizedFixture : testing::Test
{
    CViewSizedTexture tex;
    static constexpr int kiView = 10; // an ordinary entry

    SViewSizedFixture()
    {
        g_aViewSize = {};
        g_aViewSize.acreate[kiView] = {1024, 512};
        g_aViewSize.acur[kiView] = {1024, 512};
    }
    ~SViewSizedFixture() override
    {
        if (tex.m_view.PTexture())
            tex.m_view.ReleaseTexture();
        g_aViewSize = {};
    }
    // What a display change does: the backend lets go of the resource, the size changes.
    void Resize(uint32_t cx, uint32_t cy)
    {
        tex.m_view.PTexture()->m_fResource = false;
        g_aViewSize.acur[tex.m_iViewSize] = {cx, cy};
        tex.Refresh();
    }
};

TEST_F(SViewSizedFixture, FullChainFollowsTheNewSizeAndPartialChainKeepsItsCount)
{
    tex.Create(kiView, 0, 11, kTextureKind2d, 0, 0, 3, 0, "Min/Max Depth SSR");
    EXPECT_EQ(tex.m_view.CMip(), 11u);
    EXPECT_EQ(tex.m_cbCreate, tex.m_cbCurrent);
    Resize(256, 128);
    EXPECT_EQ(tex.m_view.m_cx, 256);
    EXPECT_EQ(tex.m_view.CMip(), 9u); // full chain of 256
    Resize(2048, 1024);
    EXPECT_EQ(tex.m_view.CMip(), 12u);
    EXPECT_EQ(tex.m_view.PTexture()->m_cx, 2048u);
    EXPECT_EQ(tex.m_view.PTexture()->m_cMip, 12u);
    EXPECT_TRUE(tex.m_view.FIsWrapped());

    CViewSizedTexture texPartial;
    texPartial.Create(kiView, 0, 4, kTextureKind2d, 0, 0, 3, 0, "SSR Reproject");
    EXPECT_EQ(texPartial.m_view.CMip(), 4u);
    texPartial.m_view.PTexture()->m_fResource = false;
    g_aViewSize.acur[kiView] = {8, 8};
    texPartial.Refresh();
    EXPECT_EQ(texPartial.m_view.CMip(), 4u); // the full chain of 8 is 4
    texPartial.m_view.PTexture()->m_fResource = false;
    g_aViewSize.acur[kiView] = {4, 4};
    texPartial.Refresh();
    EXPECT_EQ(texPartial.m_view.CMip(), 3u); // the new full chain is shorter
    texPartial.m_view.ReleaseTexture();
}

TEST_F(SViewSizedFixture, VolumeKeepsDepthAndOneMip)
{
    tex.Create(kiView, 0, 16, kTextureKindVolume, 0, 0, 0, 0, "Volume");
    EXPECT_EQ(tex.m_view.DepthOrArray(), 16u);
    Resize(64, 32);
    EXPECT_EQ(tex.m_view.DepthOrArray(), 16u);
    EXPECT_EQ(tex.m_view.CMip(), 1u);
    EXPECT_EQ(tex.m_cbCurrent, 64 * 32 * 16 * 4);
}

TEST_F(SViewSizedFixture, WithoutBackendOnlyDescriptionAndSizeChange)
{
    tex.m_iViewSize = kiView;
    tex.m_kind = kTextureKind2d;
    BuildTextureDesc(1024, 512, 0, 1, kTextureKind2d, 0, &tex.m_view);
    g_aViewSize.acur[kiView] = {640, 360};
    tex.Refresh();
    EXPECT_EQ(tex.m_view.m_cx, 640);
    EXPECT_EQ(tex.m_cbCurrent, 640 * 360 * 4);
    EXPECT_EQ(tex.m_view.PTexture(), nullptr);
    EXPECT_FALSE(tex.m_view.FIsWrapped());
}

TEST_F(SViewSizedFixture, SpecialEntriesKeepTheirFlagsAndChainLimits)
{
    constexpr int kiChain7 = 17;
    g_aViewSize.acreate[kiChain7] = {1024, 1024};
    g_aViewSize.acur[kiChain7] = {1024, 1024};
    tex.Create(kiChain7, 0, 11, kTextureKind2d, 0, 0, 0, 1, "Max Depth Cull Scratch");
    EXPECT_EQ(tex.m_view.PTexture()->m_kind, kGpuTextureKindChain7);
    EXPECT_EQ(tex.m_view.CMip(), 7u);
    EXPECT_EQ(tex.m_view.m_rangeUsage & 0xc000000u, 0xc000000u);
    Resize(512, 512);
    EXPECT_EQ(tex.m_view.m_rangeUsage & 0xc000000u, 0xc000000u);
    EXPECT_EQ(tex.m_view.CMip(), 7u);
}

TEST_F(SViewSizedFixture, EntryPastTheTableKeepsTheDescription)
{
    tex.m_iViewSize = 22;
    tex.m_view.m_cx = 5;
    tex.Refresh();
    EXPECT_EQ(tex.m_view.m_cx, 5);
}

TEST(RenderItemJobs, BuiltBeforeMainWithTechniquesAndFreshBatch)
{
    const CRenderItemJobs &jobs = g_renderItemJobs;
    EXPECT_EQ(jobs.m_tech0.hash, 0xa307769445909d46u);
    EXPECT_EQ(jobs.m_techIdx0.ref.hash, 0xb2b484a14b1f1619u);
    EXPECT_EQ(jobs.m_techIdx1.index, 1);
    EXPECT_EQ(jobs.m_techIdx2.ref.hash, 0x2c35fbbdbc6a36u);
    EXPECT_EQ(jobs.m_techIdx4.index, 2);
    EXPECT_EQ(jobs.m_holder3.ref.hash, 0xab5e8d22c857c914u);
    EXPECT_NE(jobs.m_holder0.pvtable, nullptr);
    EXPECT_EQ(jobs.m_tech6.hash, 0xed7cbe90c32d480du);
    EXPECT_EQ(jobs.m_tech6.pcsfile, nullptr);
    EXPECT_EQ(jobs.m_batch.m_batch.m_state.load(), CJobBatch::s_stateNew);
    EXPECT_EQ(jobs.m_batch.m_batch.m_cJob, 0);
    EXPECT_EQ(jobs.m_batch.m_batch.m_class, CJobBatch::s_classNormal);
    EXPECT_EQ(jobs.m_batch.m_batch.m_cPending.load(), -1);
    for (const SJob &job : jobs.m_batch.m_ajob) {
        EXPECT_EQ(job.m_state, -1);
        EXPECT_EQ(job.m_pfn, nullptr);
    }
    EXPECT_EQ(jobs.m_pItems, nullptr);
    EXPECT_EQ(jobs.m_cItem.load(), 0);
    EXPECT_FALSE(jobs.m_fOverflow);
}

} // namespace
