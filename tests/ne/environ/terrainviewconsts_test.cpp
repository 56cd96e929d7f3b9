#include "ne/camera/view.h"
#include "ne/environ/clipmaplevel.h"
#include "ne/environ/renderparams.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainresources.h"
#include "ne/environ/terrainviewconsts.h"
#include "ne/gfx/gpudevice.h"
#include "ne/math/scalar.h"
#include "ne/render/fallbacktextures.h"
#include "ne/render/gpujob.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/textureview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

int32_t I(const uint8_t *pb, uint32_t ib)
{
    int32_t n;
    std::memcpy(&n, pb + ib, 4);
    return n;
}

float F(const uint8_t *pb, uint32_t ib)
{
    float fl;
    std::memcpy(&fl, pb + ib, 4);
    return fl;
}

// A level-1 root over cells [0, 1025) with its four level-0 children (the data's child order);
// tiles become resident with a loaded record each.
class TerrainViewConsts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateFallbackTextures();
        m_aNode.push_back({0, 0, 1025, 1025, 0x100, nullptr, 0, {1, 2, 3, 4}, 0});
        m_aNode.push_back({0, 0, 513, 513, 0x101, nullptr, 0, {-1, -1, -1, -1}, 0});
        m_aNode.push_back({512, 0, 1025, 513, 0x102, nullptr, 0, {-1, -1, -1, -1}, 0});
        m_aNode.push_back({512, 512, 1025, 1025, 0x103, nullptr, 0, {-1, -1, -1, -1}, 0});
        m_aNode.push_back({0, 512, 513, 1025, 0x104, nullptr, 0, {-1, -1, -1, -1}, 0});
        m_data.m_anode = m_aNode.data();
        m_data.m_cNode = int32_t(m_aNode.size());
        m_data.m_flHeightScale = 2.0f;
        m_data.m_flHeightOffset = -5.0f;
        g_terrainres.BuildTileTable(&m_data);
        g_terrainres.ResetNearby();
        m_terrain.Activate();
        m_view.m_posRenderOrigin = {1000.0f, 2000.0f, 300.0f, 0.0f};
    }
    void TearDown() override
    {
        for (STerrainTileEntry &entry : g_terrainres.m_aryTile)
            entry.prec = nullptr;
        m_terrain.Deactivate();
        g_terrainres.ClearTileTable();
    }
    void MakeResident(int32_t iNode)
    {
        g_terrainres.m_aryTile[size_t(iNode)].prec = &m_arec[iNode];
        m_terrain.m_mapTile.emplace(m_terrain.GetTileKey(iNode), iNode);
        m_terrain.m_aryResident[size_t(iNode)] = 1;
    }
    // Places the view so that its four corners (10,000 units out) fall at these cells.
    void ViewAt(float x, float y) { m_view.m_xformWorld.row[3] = {x, y, 0.0f, 1.0f}; }

    std::vector<STerrainNode> m_aNode;
    STerrainData m_data;
    STerrainNodeLoaded m_arec[5];
    CTerrain m_terrain;
    CView m_view;
};

} // namespace

TEST_F(TerrainViewConsts, WithoutATerrainEveryTextureNamesAFallback)
{
    m_terrain.Deactivate();
    ASSERT_EQ(g_pterrain, nullptr);
    const int32_t iBlack = FallbackTextureBlack().GetSrvIndex();
    ASSERT_GE(iBlack, 0);
    ASSERT_NE(iBlack, g_device.GetNullSrvIndex());

    STerrainViewConstants consts;
    CTerrain::FillViewConstants(&consts, &m_view);
    ASSERT_NE(consts.pbClipmap, nullptr);
    ASSERT_NE(consts.pbNearby, nullptr);
    for (uint32_t ib : {0u, 32u, 64u, 96u, 128u, 160u, 224u, 300u})
        EXPECT_EQ(I(consts.pbClipmap, ib), iBlack) << ib;
    EXPECT_EQ(I(consts.pbClipmap, 208), g_device.GetNullSrvIndex());
    EXPECT_EQ(I(consts.pbNearby, kibNearbyTileCount), 0);
    for (int i = 0; i < kcNearbyTile; ++i)
        for (uint32_t k = 0; k < 8; ++k)
            EXPECT_EQ(I(consts.pbNearby, kibNearbyTileRecords + uint32_t(i) * kcbTileBinding + 32 * k), iBlack);
    EXPECT_EQ(consts.pbMaterial, nullptr);
    EXPECT_EQ(consts.cMaterial, 0);
}

TEST_F(TerrainViewConsts, NearbyTilesAreDistinctFinestFirstAndTheRestCleared)
{
    const int32_t iBlack = FallbackTextureBlack().GetSrvIndex();
    CGpuTexture tex;
    m_arec[3].m_aviewLayer[TERRAINLAYER_Puddle].SetTexture(&tex);
    const int32_t iPuddle = m_arec[3].m_aviewLayer[TERRAINLAYER_Puddle].GetSrvIndex();
    MakeResident(0);
    MakeResident(3);

    struct SCase
    {
        float x, y;
        std::vector<int32_t> aiWidth; // gathered node widths, in order
    };
    // The corners lie 10,000 units out: at (20000, 20000) they are cells 256 and 768, one in
    // each child; only child 3 (max x, max y) is resident, the rest fall to the root.
    const SCase acase[] = {
        {20000.0f, 20000.0f, {513, 1025}},
        {30000.0f, 30000.0f, {513}}, // three corners past the root find nothing
        {-50000.0f, -50000.0f, {}},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.x);
        ViewAt(c.x, c.y);
        std::vector<uint8_t> ab(kcNearbyTile * kcbTileBinding, 0xcd); // stale bytes
        int32_t cTile = -1;
        m_terrain.GatherNearbyTiles(&m_view, 0, ab.data(), &cTile);
        ASSERT_EQ(cTile, int32_t(c.aiWidth.size()));
        for (int32_t i = 0; i < kcNearbyTile; ++i) {
            const uint8_t *pb = ab.data() + size_t(i) * kcbTileBinding;
            if (i < cTile) {
                // The binding spans its own node: texture extent 512/513 of the tile.
                const float cxNode = float(c.aiWidth[size_t(i)] - 1);
                EXPECT_FLOAT_EQ(F(pb, 280) - F(pb, 272), cxNode * kflTerrainCell);
                EXPECT_FLOAT_EQ(F(pb, 296), 0.9980507f);
                EXPECT_EQ(I(pb, 96), c.aiWidth[size_t(i)] == 513 ? iPuddle : iBlack);
            } else {
                for (uint32_t k = 0; k < 8; ++k)
                    EXPECT_EQ(I(pb, 32 * k), iBlack);
                EXPECT_EQ(I(pb, 272), 0); // never stale
            }
        }
    }
    m_arec[3].m_aviewLayer[TERRAINLAYER_Puddle].SetTexture(nullptr);
}

TEST_F(TerrainViewConsts, TileBindingMapsItsRectangleIntoTheNode)
{
    // The max-x half of child 2's lower half: cells [768, 1025) x [0, 257) of node [512, 1025).
    CGpuTexture tex;
    CTextureView &viewGrass = m_arec[2].m_aviewLayer[TERRAINLAYER_GrassHeight];
    viewGrass.SetTexture(&tex);
    viewGrass.m_cx = 256;
    viewGrass.m_cy = 128;
    g_terrainres.m_fadeDetail = {1000.0f, 3000.0f, 1.0f, 0.25f};
    m_view.m_asLod[0] = 2.0f;
    uint8_t ab[kcbTileBinding] = {};
    FillTileBinding(&m_view, {768, 0, 1025, 257}, {512, 0, 1025, 513}, &m_arec[2], true, ab);
    g_terrainres.m_fadeDetail = STerrainDetailFade();

    const float w = 39.0625f;
    EXPECT_FLOAT_EQ(F(ab, 272), 768 * w - 1000.0f);
    EXPECT_FLOAT_EQ(F(ab, 276), 0 * w - 2000.0f);
    EXPECT_FLOAT_EQ(F(ab, 280), 1024 * w - 1000.0f);
    EXPECT_FLOAT_EQ(F(ab, 284), 256 * w - 2000.0f);
    EXPECT_FLOAT_EQ(F(ab, 288), 256.0f / 512.0f * 0.9980507f + 0.0009746589f);
    EXPECT_FLOAT_EQ(F(ab, 292), 0.0009746589f);
    const float extent = 256.0f / 512.0f * 0.9980507f;
    EXPECT_FLOAT_EQ(F(ab, 296), extent);
    EXPECT_FLOAT_EQ(F(ab, 300), -300.0f);
    EXPECT_FLOAT_EQ(F(ab, 304), 2.0f);
    EXPECT_FLOAT_EQ(F(ab, 308), -5.0f);
    EXPECT_FLOAT_EQ(F(ab, 312), 512.0f * w / 512.0f * 2.0f / 2.0f);
    const float V = extent / (512.0f * w);
    EXPECT_FLOAT_EQ(F(ab, 324), V);
    EXPECT_FLOAT_EQ(F(ab, 316), F(ab, 288) + V * (1000.0f - 512 * w));
    // The fade is F0 at D0 and F1 at D0 + (D1 - D0) s, s = 2.
    const float slope = F(ab, 328), offset = F(ab, 332);
    EXPECT_FLOAT_EQ(offset + slope * 1000.0f, 1.0f);
    EXPECT_FLOAT_EQ(offset + slope * 5000.0f, 0.25f);
    EXPECT_FLOAT_EQ(F(ab, 336), 0.25f);
    EXPECT_FLOAT_EQ(F(ab, 340), 1.0f);
    const float aflGrass[4] = {F(ab, 344), F(ab, 348), F(ab, 352), F(ab, 356)};
    EXPECT_EQ(std::vector<float>(aflGrass, aflGrass + 4), (std::vector<float>{1.0f / 256, 1.0f / 128, 256, 128}));
    // Missing layers: black for grass type, zero for biome; point and linear samplers differ.
    EXPECT_EQ(I(ab, 32), viewGrass.GetSrvIndex());
    EXPECT_EQ(I(ab, 64), FallbackTextureBlack().GetSrvIndex());
    EXPECT_EQ(I(ab, 192), FallbackTextureZero().GetSrvIndex());
    uint8_t abLinear[kcbTileBinding] = {};
    FillTileBinding(&m_view, {768, 0, 1025, 257}, {512, 0, 1025, 513}, &m_arec[2], false, abLinear);
    EXPECT_NE(I(ab, 256), I(abLinear, 256));
    viewGrass.SetTexture(nullptr);
}

TEST_F(TerrainViewConsts, TileSampleBlockFallsBackWithoutBlends)
{
    uint8_t ab[kcbTileSampleBlock];
    const int32_t iBlack = FallbackTextureBlack().GetSrvIndex();
    std::memset(ab, 0xcd, sizeof(ab));
    FillTileSampleConstants(&m_arec[1], 1, ab);
    EXPECT_EQ(I(ab, 0), m_terrain.m_bufMaterialTable.GetSrvIndex());
    EXPECT_EQ(I(ab, 16), iBlack);
    EXPECT_EQ(I(ab, 48), iBlack);
    EXPECT_EQ(F(ab, 116), 0.0f);
    EXPECT_EQ(F(ab, 120), 0.0f);
    for (uint32_t ib = 124; ib < 140; ib += 4)
        EXPECT_EQ(F(ab, ib), 1.0f);

    CGpuTexture tex0, tex1;
    m_arec[1].m_aviewLayer[TERRAINLAYER_Blends0].SetTexture(&tex0);
    m_arec[1].m_aviewLayer[TERRAINLAYER_Blends0].m_cx = 64;
    m_arec[1].m_aviewLayer[TERRAINLAYER_Blends0].m_cy = 32;
    m_arec[1].m_aviewLayer[TERRAINLAYER_Blends1].SetTexture(&tex1);
    FillTileSampleConstants(&m_arec[1], 0, ab);
    EXPECT_EQ(I(ab, 16), m_arec[1].m_aviewLayer[TERRAINLAYER_Blends0].GetSrvIndex());
    EXPECT_EQ(I(ab, 48), m_arec[1].m_aviewLayer[TERRAINLAYER_Blends1].GetSrvIndex());
    EXPECT_NE(I(ab, 16), I(ab, 48));
    EXPECT_EQ(F(ab, 116), 1.0f);
    EXPECT_EQ(F(ab, 124), 1.0f / 64);
    EXPECT_EQ(F(ab, 136), 32.0f);
    EXPECT_NE(I(ab, 80), I(ab, 96)); // the anisotropic and the point sampler
    m_arec[1].m_aviewLayer[TERRAINLAYER_Blends0].SetTexture(nullptr);
    m_arec[1].m_aviewLayer[TERRAINLAYER_Blends1].SetTexture(nullptr);
}

TEST_F(TerrainViewConsts, NearbyBlockCarriesThePuddleSettings)
{
    MakeResident(0);
    ViewAt(20000.0f, 20000.0f);
    m_view.m_asLod[0] = 4.0f;
    m_terrain.SetPuddleColor({0.0f, 1.0f, 0.5f, 0.0f}); // pure red at half value
    m_terrain.m_flPuddleThreshold = 0.25f;
    uint8_t ab[kcbNearbyTileBlock];
    FillNearbyTileConstants(&m_view, ab);
    EXPECT_EQ(I(ab, 0), 0); // no terrain pass has taken its marker yet
    g_terrainres.RecordGpuMarker(nullptr);
    ASSERT_NE(g_terrainres.m_pvGpuMarker, nullptr);
    FillNearbyTileConstants(&m_view, ab);
    EXPECT_EQ(uint32_t(I(ab, 0)), OffsetInFrameBuffer(g_terrainres.m_pvGpuMarker));
    g_terrainres.BeginFrame();
    EXPECT_EQ(g_terrainres.m_pvGpuMarker, nullptr);
    FillNearbyTileConstants(&m_view, ab);
    EXPECT_EQ(I(ab, kibNearbyTileCount), 1);
    EXPECT_FLOAT_EQ(F(ab, 1516), -0.002f / 4.0f);
    EXPECT_EQ(I(ab, 1520), 10);
    EXPECT_FLOAT_EQ(F(ab, 1524), SrgbToLinear(0.5f));
    EXPECT_EQ(F(ab, 1528), 0.0f);
    EXPECT_FLOAT_EQ(F(ab, 1536), 0.85f);
    EXPECT_FLOAT_EQ(F(ab, 1540), 4.0f);
    EXPECT_FLOAT_EQ(F(ab, 1544), 0.05f);
    EXPECT_FLOAT_EQ(F(ab, 1548), 1.0f / 0.7f);
}

TEST_F(TerrainViewConsts, MaterialRecords)
{
    CGpuTexture atex[8];
    CTextureView aview[8];
    for (int i = 0; i < 8; ++i)
        aview[i].SetTexture(&atex[i]);
    std::vector<STerrainLayer> alayer(70);
    STerrainLayer &a = alayer[0];
    for (int i = 0; i < 8; ++i)
        a.m_apview[i] = &aview[i];
    a.m_flVoronoiEdge = 0.5f;
    a.m_idSurface = -3;
    a.m_bUpload = 7;
    a.m_flTriplanarSlope = 0.5f;
    STerrainLayer &b = alayer[1];
    b.m_apview[2] = &aview[2]; // no sixth texture: word 40 takes the third
    b.m_flVoronoiEdge = 0.0f;
    b.m_aflHsv[2] = 100.0f; // value doubled
    m_data.m_alayer = alayer.data();
    m_data.m_cLayer = int32_t(alayer.size());

    const uint8_t *pb = nullptr;
    int32_t c = 0;
    UploadMaterialTable(&m_terrain, &pb, &c);
    m_data.m_alayer = nullptr;
    m_data.m_cLayer = 0;
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(c, 64); // the table's size
    const auto word = [&](int rec, int w) { return pb + size_t(rec) * kcbTerrainMaterial + size_t(4 * w); };
    EXPECT_EQ(I(word(0, 0), 0), aview[0].GetSrvIndex());
    EXPECT_EQ(I(word(0, 40), 0), aview[5].GetSrvIndex());
    EXPECT_EQ(I(word(0, 80), 0), 1);
    EXPECT_EQ(I(word(1, 40), 0), aview[2].GetSrvIndex());
    EXPECT_EQ(I(word(1, 80), 0), 0);
    EXPECT_EQ(I(word(1, 0), 0), g_device.GetNullSrvIndex());
    EXPECT_EQ(F(word(0, 76), 0), 4.0f);
    EXPECT_EQ(F(word(1, 76), 0), 0.0f); // never infinity
    EXPECT_EQ(I(word(0, 79), 0), -3);
    EXPECT_EQ(I(word(0, 81), 0), 7);
    EXPECT_FLOAT_EQ(F(word(0, 83), 0), std::sin(0.5f));
    EXPECT_FLOAT_EQ(F(word(0, 84), 0), std::cos(0.5f));
    // The colour matrix: identity for no shift, twice it for value +100 %.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(F(word(0, 64 + 3 * r + k), 0), r == k ? 1.0f : 0.0f, 1e-6f);
            EXPECT_NEAR(F(word(1, 64 + 3 * r + k), 0), r == k ? 2.0f : 0.0f, 1e-6f);
        }
}

TEST_F(TerrainViewConsts, ClipmapBlockDescribesTheLevels)
{
    ASSERT_FALSE(m_terrain.m_aryLevel.empty());
    uint8_t ab[kcbClipmapBlock];
    FillClipmapConstants(ab);
    const int32_t cLevel = int32_t(m_terrain.m_aryLevel.size());
    EXPECT_EQ(I(ab, 360), cLevel - 1);
    const SClipmapLevel &levelHeight = *m_terrain.PHeightLevel();
    const float E = float(levelHeight.size) * levelHeight.texel;
    EXPECT_FLOAT_EQ(F(ab, 272), 1.0f / E);
    EXPECT_FLOAT_EQ(F(ab, 284), -1.0f / E);
    // The near-far fade is 1 at 0.7 l and 0 at l.
    const float l = std::min(E, 3307.5f) * 0.4761905f;
    EXPECT_FLOAT_EQ(ClipmapNearFarDistance(m_terrain), l);
    EXPECT_NEAR(F(ab, 292) + F(ab, 288) * 0.7f * l, 1.0f, 1e-5f);
    EXPECT_NEAR(F(ab, 292) + F(ab, 288) * l, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(F(ab, 332), 30630.758f);
    EXPECT_FLOAT_EQ(F(ab, 336), 2.0f);
    EXPECT_FLOAT_EQ(F(ab, 340), -5.0f);
    EXPECT_FLOAT_EQ(F(ab, 352) - F(ab, 344), 30630.758f);
    EXPECT_FLOAT_EQ(F(ab, 364), 2048.0f);
    EXPECT_NE(I(ab, 208), -1);
    EXPECT_NE(I(ab, 192), I(ab, 256)); // two different samplers
    // The textures start-up made: T0 and T1 hold every level, T2 to T5 the full levels.
    g_terrainres.Init();
    FillClipmapConstants(ab);
    const std::pair<uint32_t, const CTextureView *> atex[] = {
        {0, &g_terrainres.m_atexClipmap[0]},
        {160, &g_terrainres.m_atexClipmap[5]},
        {224, &g_terrainres.m_texClipmapHeight},
        {300, &g_terrainres.m_texClipmapWaterHeight},
    };
    for (const auto &[ib, pview] : atex) {
        ASSERT_NE(pview->PTexture(), nullptr) << ib;
        EXPECT_EQ(I(ab, ib), pview->GetSrvIndex()) << ib;
    }
    EXPECT_EQ(g_terrainres.m_atexClipmap[1].DepthOrArray(), uint32_t(cLevel));
    int32_t cFull = 0;
    for (const SClipmapLevel &level : m_terrain.m_aryLevel)
        cFull += level.kind == kClipmapKindFull;
    EXPECT_EQ(g_terrainres.m_atexClipmap[2].DepthOrArray(), uint32_t(cFull));
    EXPECT_EQ(g_terrainres.m_atexClipmap[2].Kind(), kTexKind2dArray);
}

TEST_F(TerrainViewConsts, PatchConstantsGatherTheTileAndTheFrameSettings)
{
    // The height level's region sets the fade range: 4000 units is held to 3307.5.
    SClipmapLevel &level = m_terrain.m_aryLevel[size_t(ClipmapHeightLevel(m_terrain.m_tierClipmap))];
    const SClipmapLevel levelSaved = level;
    for (auto [width, f0, f1] : {std::tuple{4000.0f, 1102.5f, 1575.0f}, {2000.0f, 666.6667f, 952.381f}}) {
        level.rc = {0, 0, 2048, 2048};
        level.texel = width / 2048.0f;
        const SVec4 fade = m_terrain.GetFadeRange();
        EXPECT_NEAR(fade.x, f0, 0.01f) << width;
        EXPECT_NEAR(fade.y, f1, 0.01f) << width;
    }
    level = levelSaved;

    // Parallax depth: off with detail 0, else the frame's row when set, else the script's.
    const int32_t detailSaved = g_graphicssettings.m_terrainDetail;
    SRenderParamRow &rowDepth = g_renderParams.blockFrame.m_arow[RTWK_TerrainPomDepth];
    SRenderParamRow &rowQuality = g_renderParams.blockFrame.m_arow[RTWK_TerrainPomQuality];
    const SRenderParamRow rowDepthSaved = rowDepth, rowQualitySaved = rowQuality;
    g_terrainres.m_flPomDepth = 7.0f;
    rowDepth.value.fl = 20.0f;
    rowDepth.fSet = 1;
    g_graphicssettings.m_terrainDetail = 0;
    EXPECT_EQ(m_terrain.GetPomDepth(), 0.0f);
    g_graphicssettings.m_terrainDetail = 2;
    EXPECT_EQ(m_terrain.GetPomDepth(), 20.0f);
    rowDepth.fSet = 0;
    EXPECT_EQ(m_terrain.GetPomDepth(), 7.0f);

    for (auto [q, c0, c1] : {std::tuple{0.0f, 3, 15}, {1.0f, 5, 50}}) {
        rowQuality.value.fl = q;
        uint32_t ib = 0;
        const uint8_t *pb = m_terrain.BuildPatchConstants(nullptr, &m_arec[1], {0, 0, 513, 513}, &m_view, 1, &ib);
        ASSERT_NE(pb, nullptr);
        EXPECT_EQ(I(pb, 648), c0);
        EXPECT_EQ(I(pb, 652), c1);
        // No ocean: both shore ramps zero. No nearby block yet: the fallback and 1.0.
        for (uint32_t k = 576; k < 592; k += 4)
            EXPECT_EQ(F(pb, k), 0.0f);
        EXPECT_EQ(I(pb, 524), FallbackTextureBlack().GetSrvIndex());
        EXPECT_EQ(F(pb, 572), 1.0f);
        EXPECT_EQ(F(pb, 616), 7.0f);
        // The sub-blocks: the binding record of the tile and its texture block with the option.
        EXPECT_FLOAT_EQ(F(pb, 8 + 304), 2.0f);
        EXPECT_EQ(F(pb, 384 + 116), 0.0f);
        // Slope ramp of 45 and 55 degrees.
        const float ca = std::cos(45.0f * 0.017453294f), cb = std::cos(55.0f * 0.017453294f);
        EXPECT_FLOAT_EQ(F(pb, 592), 1.0f / (cb - ca));
        EXPECT_FLOAT_EQ(F(pb, 596), ca / (ca - cb));
        EXPECT_EQ(F(pb, 660), 1.0f);
    }

    // Once the nearby block is placed: its texture and the mapping from the view's origin.
    g_terrainres.Init();
    g_terrainres.m_xNearby = 1;
    g_terrainres.m_yNearby = 0;
    uint32_t ib = 0;
    const uint8_t *pb = m_terrain.BuildPatchConstants(nullptr, &m_arec[1], {0, 0, 513, 513}, &m_view, 0, &ib);
    EXPECT_EQ(I(pb, 524), g_terrainres.m_texNearbyHeight.GetSrvIndex());
    EXPECT_FLOAT_EQ(F(pb, 556), 0.0256f / 1024.0f);
    EXPECT_FLOAT_EQ(F(pb, 564), (1000.0f - 20000.0f) * 0.0256f / 1024.0f + 0.5f / 1024.0f);
    EXPECT_FLOAT_EQ(F(pb, 572), 78.125f / 2.0f);
    g_terrainres.ResetNearby();

    rowDepth = rowDepthSaved;
    rowQuality = rowQualitySaved;
    g_terrainres.m_flPomDepth = 0.0f;
    g_graphicssettings.m_terrainDetail = detailSaved;
}
