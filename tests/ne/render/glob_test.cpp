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

// Every slot of an instance starts from its definition's entry: hidden and draw-mode bits, the
// glob's flags, its seeds and deformer index; a missing glob gets the shared empty one.
TEST(GlobSetSlots, SlotsStartFromTheirEntries)
{
    SGlob globPlain, globFlagged;
    globFlagged.m_grf |= 0x100 | 0x4000 | 0x4000000;
    globFlagged.m_grfCount = 0x01000000;
    SGlob *apglob[2] = {&globPlain, &globFlagged};
    const SGlobEntry aentry[] = {
        {uint16_t(1 | (3 << 1) | (5 << 4)), 2, uint16_t(0 << 2), 7, 255},
        {uint16_t(2 << 1), 300, uint16_t((1 << 2) | 2), 9, 4},
        {uint16_t(1 << 1), 0, uint16_t(9 << 2), 0, 3},
    };
    SGlobSetDef def;
    def.m_aentry = aentry;
    def.m_cEntry = 3;
    def.m_apglob = apglob;
    def.m_cGlob = 2;
    CGlobSet *pinst = CGlobSet::Create(&def, nullptr, 0);
    CGlobSet *pinstNext = CGlobSet::Create(&def, nullptr, 0);
    ASSERT_EQ(pinst->m_cSlot, 3);
    const CGlobSet::SGlobSlot *a = pinst->m_aslot;

    const struct
    {
        uint8_t grf;
        uint8_t bSeed2;
        int16_t iDeformer;
        int16_t iBone;
    } aexpect[] = {
        {kfGlobSlotHidden | kfGlobSlotDrawModeA | kfGlobSlotDrawModeB, uint8_t(-54), -1, 5},
        {kfGlobSlotDrawModeB | kfGlobSlotSecondPath | kfGlobSlotGlobFlag | kfGlobSlotAlwaysHidden | kfGlobSlotHidden,
         uint8_t(-27 * 301), 259, 0},
        {kfGlobSlotDrawModeA, 0, 3, 0},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].grf, aexpect[i].grf) << i;
        EXPECT_EQ(a[i].bSeed2, aexpect[i].bSeed2) << i;
        EXPECT_EQ(a[i].iDeformer, aexpect[i].iDeformer) << i;
        EXPECT_EQ(a[i].iBone, aexpect[i].iBone) << i;
        EXPECT_EQ(a[i].bFade, kbGlobSlotFadeFull) << i;
    }
    EXPECT_EQ(a[0].pglob, &globPlain);
    EXPECT_EQ(a[1].bSeed, 9);
    EXPECT_EQ(a[2].pglob->Kind(), 0u); // the empty glob stands in for index 9
    EXPECT_EQ(a[2].pshader, nullptr);
    EXPECT_EQ(int16_t(pinstNext->m_serial - pinst->m_serial), 1);
    CGlobSet::Delete(pinstNext);
    CGlobSet::Delete(pinst);
}

TEST(GlobSetSlots, VelocityWantedOnlyWhenWrittenAndNotSmallOnScreen)
{
    const struct
    {
        uint8_t grfDraw;
        bool fWants;
    } acase[] = {{kfGlobSetDrawVisible, false},
                 {kfGlobSetDrawVisible | kfGlobSetDrawMotionVectors, true},
                 {kfGlobSetDrawMotionVectors | kfGlobSetDrawSmallOnScreen, false}};
    for (const auto &c : acase) {
        CGlobSet inst;
        inst.m_grfDraw = c.grfDraw;
        EXPECT_EQ(inst.FWantsVelocity(nullptr), c.fWants) << int(c.grfDraw);
    }
}
