#include "ne/core/hashname.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terrainfocus.h"
#include "ne/environ/terrainresources.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/gpuresource.h"
#include "ne/file/packlinkmember.h"
#include "ne/math/scalar.h"
#include "ne/script/splicetype.h"
#include "ne/symbols/symbolaccess.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(TerrainFocus, NewestOverrideWinsAndRemovalHandsBack)
{
    ASSERT_EQ(PTerrainFocusPos(), nullptr);
    auto *pfirst = new CTerrainFocusOverride({1, 2, 3, 1});
    ASSERT_NE(PTerrainFocusPos(), nullptr);
    EXPECT_EQ(PTerrainFocusPos()[0], 1.0f);
    {
        CTerrainFocusOverride second({4, 5, 6, 1});
        EXPECT_NE(second.m_id, pfirst->m_id);
        SVec4 pos;
        ASSERT_TRUE(FTerrainFocusPos(&pos));
        EXPECT_EQ(pos.y, 5.0f);
        EXPECT_EQ(pos.z, 6.0f);
    }
    EXPECT_EQ(PTerrainFocusPos()[2], 3.0f);
    // Removing an older one leaves the newest in charge; -1 and unknown ids do nothing.
    const int32_t idWarp = g_terrainres.AddFocus({7, 8, 9, 1});
    g_terrainres.RemoveFocus(-1);
    g_terrainres.RemoveFocus(idWarp + 100);
    delete pfirst;
    EXPECT_EQ(PTerrainFocusPos()[0], 7.0f);
    g_terrainres.RemoveFocus(idWarp);
    EXPECT_EQ(PTerrainFocusPos(), nullptr);
    SVec4 pos = {};
    EXPECT_FALSE(FTerrainFocusPos(&pos));
}

TEST(TerrainFocus, IdCounterSkipsMinusOne)
{
    const int32_t idSaved = g_aryTerrainFocus.idNext;
    g_aryTerrainFocus.idNext = -1;
    const int32_t id = g_terrainres.AddFocus({0, 0, 0, 1});
    EXPECT_EQ(id, 0);
    EXPECT_EQ(g_aryTerrainFocus.idNext, 1);
    g_terrainres.RemoveFocus(id);
    g_aryTerrainFocus.idNext = idSaved;
}

TEST(TerrainObject, ConstructionAndActivationMakeTheDrawResources)
{
    CTerrain terrain;
    EXPECT_EQ(terrain.m_bufPatchIndex.ElementCount(), 256u * 24576u);
    EXPECT_EQ(terrain.m_bufPatchDrawArgs.ElementCount(), 256u);
    EXPECT_EQ(terrain.m_bufPatchIndexCount.ElementCount(), 256u);
    EXPECT_EQ(terrain.m_bufMaterialTable.ElementCount(), 64u);
    EXPECT_EQ(terrain.m_bufMaterialTable.Stride(), 340u);
    // The puddle colour's linear form exists from construction and follows the setter.
    SVec4 rgb;
    HsvToRgb(rgb, {37.0f, 0.5f, 0.2f, 0.0f});
    EXPECT_FLOAT_EQ(terrain.m_rgbPuddleLinear.x, SrgbToLinear(rgb.x));
    terrain.SetPuddleColor({240.0f, 1.0f, 1.0f, 0.0f});
    EXPECT_EQ(terrain.m_rgbPuddleLinear.x, 0.0f);
    EXPECT_FLOAT_EQ(terrain.m_rgbPuddleLinear.z, 1.0f);

    EXPECT_EQ(terrain.m_mesh.m_vb.m_idBuffer, -1);
    terrain.Activate();
    EXPECT_GE(terrain.m_mesh.m_vb.m_idBuffer, 0);
    EXPECT_EQ(terrain.m_mesh.m_aib[0].CountOrSize(), 24576u);
    CGpuResource *pres = g_device.PBufferById(terrain.m_bufQuad.m_idBuffer);
    ASSERT_TRUE(pres && pres->PbContents());
    float afl[8];
    std::memcpy(afl, pres->PbContents(), sizeof(afl));
    EXPECT_EQ(std::vector<float>(afl, afl + 8), (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
    ASSERT_EQ(terrain.m_cViewClipmap, 12);
    ASSERT_EQ(terrain.m_cDrawListClipmap, 12);
    EXPECT_NE(terrain.m_apviewClipmap[11], nullptr);
    EXPECT_NE(terrain.m_apviewClipmap[0], terrain.m_apviewClipmap[1]);
    terrain.Deactivate();
    EXPECT_EQ(terrain.m_cViewClipmap, 0);
    EXPECT_EQ(terrain.m_apdlClipmap[0], nullptr);
}

// Scripts set the puddle settings through the class's properties; the colour's setter keeps the
// linear colour the draws read in step.
TEST(TerrainObject, PuddlePropertiesReachTheTerrain)
{
    CTerrain terrain;
    const int32_t cid = terrain.ClassId();
    const int32_t typeFloat = SpliceTypeFromName("float");
    const int32_t typeVector = SpliceTypeFromName("Vector");

    const SSymbolBinding bindAlpha = PackLinkBindMember(cid, uint64_t(HashName("PUDDLE_ALPHA")), symacckWrite, typeFloat);
    ASSERT_EQ(bindAlpha.m_symbindk, symbindkCopy);
    const float flAlpha = 0.25f;
    ASSERT_TRUE(FRunSymbolWrite(bindAlpha, &terrain, &flAlpha));
    EXPECT_EQ(terrain.m_flPuddleAlpha, 0.25f);

    const SSymbolBinding bindColor = PackLinkBindMember(cid, uint64_t(HashName("PUDDLE_COLOR")), symacckSet, typeVector);
    ASSERT_EQ(bindColor.m_symbindk, symbindkSetter);
    alignas(16) const SVec4 hsv = {120.0f, 1.0f, 1.0f, 0.0f};
    ASSERT_TRUE(FRunSymbolWrite(bindColor, &terrain, &hsv));
    EXPECT_EQ(terrain.m_hsvPuddleColor.x, 120.0f);
    EXPECT_FLOAT_EQ(terrain.m_rgbPuddleLinear.y, 1.0f);
    EXPECT_EQ(terrain.m_rgbPuddleLinear.x, 0.0f);

    const SSymbolBinding bindRead = PackLinkBindMember(cid, uint64_t(HashName("PUDDLE_COLOR")), symacckGet, typeVector);
    alignas(16) SVec4 hsvRead = {};
    ASSERT_TRUE(FRunSymbolRead(bindRead, &terrain, &hsvRead, typeVector));
    EXPECT_EQ(hsvRead.x, 120.0f);
}
