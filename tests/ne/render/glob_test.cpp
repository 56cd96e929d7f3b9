#include "ne/file/texman.h"
#include "ne/render/glob.h"
#include "ne/render/globset.h"
#include "ne/gfx/gpuresource.h"
#include "ne/render/gpubuffer.h"
#include "ne/render/gpujob.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// A glob with two interleaved streams in one block, a separate third stream and 6 indices.
struct SGlobFixture
{
    uint8_t abBlock[64] = {};
    uint8_t abOther[32] = {};
    uint16_t aIndex[6] = {0, 1, 2, 2, 1, 3};
    SVertexStreamDesc astream[3];
    CGpuBuffer abufVertex[3];
    CGpuBuffer bufIndex;
    SGlob glob;

    SGlobFixture()
    {
        for (int i = 0; i < 64; ++i)
            abBlock[i] = uint8_t(i);
        astream[0] = {abBlock, 16, 4, 1};
        astream[1] = {abBlock + 3, 16, 4, 2}; // inside stream 0's first 4 bytes
        astream[2] = {abOther, 8, 4, 3};
        glob.m_astream = astream;
        glob.m_apbufVertex = abufVertex;
        glob.m_cStream = 3;
        glob.m_pvIndex = aIndex;
        glob.m_pbufIndex = &bufIndex;
        glob.m_cIndexBuffer = 6;
        glob.m_iStreamSkinned = 2;
        glob.m_iStreamSkinnedLast = 3;
    }
};

TEST(Glob, ClearedGlobDrawsNothingAndTheEmptyGlobIsKindZero)
{
    SGlob glob;
    EXPECT_EQ(glob.Kind(), 0u);
    EXPECT_EQ(glob.m_grf, 1u);
    glob.Clear();
    EXPECT_EQ(glob.Kind(), 63u);
    EXPECT_EQ(glob.m_pshader, nullptr);
    EXPECT_EQ(glob.m_bFadeOut, 254);
    EXPECT_EQ(glob.m_flScale, 1.0f);
}

// The first use makes the buffers from the pack's data; a stream that lies inside the previous
// own buffer's block shares it at its offset; the last use frees them.
TEST(Glob, GeometryBuffersFollowTheUseCount)
{
    SGlobFixture fx;
    SGlob::AddGeometryRef(&fx.glob);
    SGlob::AddGeometryRef(&fx.glob);
    EXPECT_EQ(fx.glob.m_cGeometryRef, 2);
    ASSERT_TRUE(fx.abufVertex[0].FHasResource());
    EXPECT_EQ(fx.abufVertex[0].ElementCount(), 4u);
    EXPECT_EQ(fx.abufVertex[0].Stride(), 16u);
    EXPECT_EQ(std::memcmp(fx.abufVertex[0].PResource()->PbContents(), fx.abBlock, 64), 0);
    EXPECT_FALSE(fx.abufVertex[1].FHasResource()) << "interleaved: no storage of its own";
    uint32_t ib = 99;
    EXPECT_EQ(SGlob::IStreamBuffer(&fx.glob, 1, &ib), 0);
    EXPECT_EQ(ib, 3u);
    EXPECT_EQ(SGlob::IStreamBuffer(&fx.glob, 2, &ib), 2);
    EXPECT_EQ(ib, 0u);
    EXPECT_EQ(SGlob::IStreamBuffer(&fx.glob, 3, &ib), -1);
    ASSERT_TRUE(fx.abufVertex[2].FHasResource());
    // Plain streams take per-frame views; the skinned ones keep theirs.
    EXPECT_FALSE(fx.abufVertex[0].m_grf & kgrfGpuBufPersistentViews);
    EXPECT_TRUE(fx.abufVertex[2].m_grf & kgrfGpuBufPersistentViews);
    ASSERT_TRUE(fx.bufIndex.FHasResource());
    EXPECT_EQ(fx.bufIndex.ElementCount(), 6u);
    EXPECT_EQ(fx.bufIndex.PResource()->m_grfCreate, kgrfGpuResVertex | kgrfGpuResIndex);
    EXPECT_EQ(std::memcmp(fx.bufIndex.PResource()->PbContents(), fx.aIndex, sizeof fx.aIndex), 0);

    SGlob::ReleaseGeometryRef(&fx.glob);
    EXPECT_TRUE(fx.abufVertex[0].FHasResource()) << "one use left";
    SGlob::ReleaseGeometryRef(&fx.glob);
    EXPECT_FALSE(fx.abufVertex[0].FHasResource());
    EXPECT_FALSE(fx.abufVertex[2].FHasResource());
    EXPECT_FALSE(fx.bufIndex.FHasResource());
    SGlob::ReleaseGeometryRef(&fx.glob);
    EXPECT_EQ(fx.glob.m_cGeometryRef, 0) << "an unbalanced release does not go below zero";
}

TEST(Glob, PermanentGeometryIsNeitherCountedNorReleased)
{
    SGlobFixture fx;
    fx.glob.m_cGeometryRef = kcGlobGeometryPermanent;
    fx.abufVertex[0].Create(4, 1, 0);
    SGlob::AddGeometryRef(&fx.glob);
    SGlob::ReleaseGeometryRef(&fx.glob);
    SGlob::ReleaseGeometryRef(&fx.glob);
    EXPECT_EQ(fx.glob.m_cGeometryRef, kcGlobGeometryPermanent);
    EXPECT_EQ(fx.abufVertex[0].ElementCount(), 1u) << "the buffer it was given stays";
    fx.abufVertex[0].Release();
}

// A damaged index count from a pack makes an empty index buffer, not a vast allocation.
TEST(Glob, NegativeIndexCountGivesAnEmptyIndexBuffer)
{
    SGlobFixture fx;
    fx.glob.m_cIndexBuffer = -5;
    SGlob::AddGeometryRef(&fx.glob);
    EXPECT_EQ(fx.bufIndex.ElementCount(), 0u);
    EXPECT_FALSE(fx.bufIndex.FHasResource());
    EXPECT_TRUE(fx.abufVertex[0].FHasResource());
}

// A model whose textures are partly known resolves them to their records and counts the rest;
// its grime settings get their two buffers while it is active. Its globs are used only by the
// geometry add, once per add.
TEST(GlobSetDef, ActivationResolvesTexturesAndMakesTheGrimeBuffers)
{
    constexpr uint64_t khashKnown = 0x61'0B5E'7000'0001ull;
    g_texman.TextureIndex(khashKnown + 1); // index 0 reads as unknown: take it first
    const uint16_t itexKnown = g_texman.TextureIndex(khashKnown);
    const uint64_t ahash[3] = {khashKnown, 0x61'0B5E'7000'0099ull, ~0ull};
    uint16_t aitex[3] = {7, 7, 7};
    const uint8_t ab16[32] = {1, 2, 3};
    const uint8_t ab32[32] = {4, 5, 6};
    SGlobGrime grime;
    grime.m_pv16 = ab16;
    grime.m_c16 = 2;
    grime.m_pv32 = ab32;
    grime.m_c32 = 1;
    SGlobFixture fx;
    SGlob *apglob[1] = {&fx.glob};
    SGlobSetDef def;
    def.m_ahashTexture = ahash;
    def.m_aitexTexture = aitex;
    def.m_cTexture = 3;
    def.m_pgrime = &grime;
    def.m_apglob = apglob;
    def.m_cGlob = 1;

    SGlobSetDef::Activate(&def);
    EXPECT_EQ(aitex[0], itexKnown);
    EXPECT_EQ(aitex[1], 0);
    EXPECT_EQ(aitex[2], 0);
    EXPECT_EQ(def.m_cTextureMissing, 2);
    ASSERT_NE(grime.m_pbuf16, nullptr);
    ASSERT_NE(grime.m_pbuf32, nullptr);
    EXPECT_EQ(grime.m_pbuf16->ElementCount(), 2u);
    EXPECT_EQ(grime.m_pbuf16->Stride(), 16u);
    EXPECT_EQ(grime.m_pbuf32->Stride(), 32u);
    EXPECT_EQ(grime.m_pbuf32->PResource()->m_grfCreate, kgrfGpuResGpuRead | kgrfGpuResVertex);
    EXPECT_EQ(grime.m_pbuf32->PResource()->PbContents()[0], 4);
    EXPECT_EQ(fx.glob.m_cGeometryRef, 0);
    SGlobSetDef::Deactivate(&def);
    EXPECT_EQ(grime.m_pbuf16, nullptr);
    EXPECT_EQ(grime.m_pbuf32, nullptr);

    SGlobSetDef::AddRefGeometry(&def);
    SGlobSetDef::AddRefGeometry(&def);
    EXPECT_EQ(fx.glob.m_cGeometryRef, 2);
    SGlobSetDef::ReleaseGeometry(&def);
    EXPECT_TRUE(fx.abufVertex[0].FHasResource());
    SGlobSetDef::ReleaseGeometry(&def);
    EXPECT_FALSE(fx.abufVertex[0].FHasResource());
    EXPECT_EQ(grime.m_pbuf16, nullptr);
}

} // namespace
