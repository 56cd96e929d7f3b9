#include "ne/environ/terrainviewconsts.h"

#include "ne/camera/view.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainresources.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/gpuupload.h"
#include "ne/math/colormatrices.h"
#include "ne/render/fallbacktextures.h"
#include "ne/render/gpubuffer.h"
#include "ne/render/gpujob.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/rendercontext.h"
#include "ne/render/samplerindex.h"
#include "ne/render/textureview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// 512/513 and 0.5/513: a half-sample inset into the 513-sample layers.
constexpr float kflTexInset = 0.9980507f;
constexpr float kflTexHalfSample = 0.0009746589f;
constexpr float kflDetailScaleMin = 0.1f;
constexpr int32_t kcMaterialTable = 64;
// Beyond min(E, 3307.5) x 0.4761905 of the height level patches are far; the near-far fade
// runs over the last 30 % of it.
constexpr float kflNearFarExtentMax = 3307.5f;
constexpr float kflNearFarScale = 0.4761905f;
constexpr uint32_t kcbLevelRecord = 32;
constexpr uint32_t kreqLevelTable = kreqGpuBufCpuVisible | kreqGpuBufPooled;

// The layers of a binding record, slot by slot, and what stands in when one is missing.
enum class EFallback
{
    None,
    Black,
    Zero,
    Default,
};
struct SBindingLayer
{
    int layer;
    EFallback fallback;
};
constexpr SBindingLayer kaBindingLayer[8] = {
    {TERRAINLAYER_Height, EFallback::None},         {TERRAINLAYER_GrassHeight, EFallback::Black},
    {TERRAINLAYER_GrassType, EFallback::Black},     {TERRAINLAYER_Puddle, EFallback::Black},
    {TERRAINLAYER_WetnessBias, EFallback::Default}, {TERRAINLAYER_BakedAo, EFallback::Default},
    {TERRAINLAYER_Biome, EFallback::Zero},          {TERRAINLAYER_Flow, EFallback::Zero},
};

void PutF(uint8_t *pb, uint32_t ib, float fl)
{
    std::memcpy(pb + ib, &fl, 4);
}

void PutI(uint8_t *pb, uint32_t ib, int32_t n)
{
    std::memcpy(pb + ib, &n, 4);
}

bool FHasTexture(const CTextureView &view)
{
    return view.PTexture() != nullptr;
}

const CTextureView &LayerOrFallback(const STerrainNodeLoaded *prec, int layer, EFallback fallback)
{
    const CTextureView *pview = prec ? &prec->m_aviewLayer[layer] : nullptr;
    if (pview && (FHasTexture(*pview) || fallback == EFallback::None))
        return *pview;
    switch (fallback) {
    case EFallback::Zero:
        return FallbackTextureZero();
    case EFallback::Default:
        return DefaultTextureView(0);
    default:
        return FallbackTextureBlack();
    }
}

// {1 / width, 1 / height, width, height}; (1, 1, 1, 1) for a view without a size.
void PutSize(uint8_t *pb, uint32_t ib, const CTextureView &view)
{
    const float cx = view.m_cx ? float(view.m_cx) : 1.0f;
    const float cy = view.m_cy ? float(view.m_cy) : 1.0f;
    const float afl[4] = {1.0f / cx, 1.0f / cy, cx, cy};
    std::memcpy(pb + ib, afl, sizeof(afl));
}

int32_t SrvOf(const CTextureView *pview)
{
    return pview ? pview->GetSrvIndex() : g_device.GetNullSrvIndex();
}

SVec4 ViewOrigin(const CView *pview)
{
    return pview ? pview->m_posRenderOrigin : SVec4{0, 0, 0, 0};
}

float HeightScale()
{
    return g_pterrain ? g_pterrain->m_fHeightScale : 1.0f;
}

float HeightOffset()
{
    return g_pterrain ? g_pterrain->m_fHeightOffset : 0.0f;
}

} // namespace

float TerrainViewDetailScale(const CView *pview)
{
    return pview ? std::max(pview->GetLodScaleA(), kflDetailScaleMin) : 1.0f;
}

void FillTileBinding(const CView *pview, const STerrainCellRect &rc, const STerrainCellRect &rcNode,
                     const STerrainNodeLoaded *prec, bool fPointSampling, uint8_t *pb)
{
    for (int i = 0; i < 8; ++i)
        PutI(pb, uint32_t(32 * i),
             LayerOrFallback(prec, kaBindingLayer[i].layer, kaBindingLayer[i].fallback).GetSrvIndex());
    CSamplerDesc desc = fPointSampling ? g_samplerPoint : g_samplerLinear;
    PutI(pb, 256, GetSamplerIndex(&desc));

    const SVec4 o = ViewOrigin(pview);
    PutF(pb, 272, float(rc.x0) * kflTerrainCell - o.x);
    PutF(pb, 276, float(rc.y0) * kflTerrainCell - o.y);
    PutF(pb, 280, float(rc.x1 - 1) * kflTerrainCell - o.x);
    PutF(pb, 284, float(rc.y1 - 1) * kflTerrainCell - o.y);

    // A node is at least two samples wide in sound data; one sample would divide by zero.
    const float cxNode = float(std::max(rcNode.x1 - rcNode.x0 - 1, 1));
    const float cyNode = float(std::max(rcNode.y1 - rcNode.y0 - 1, 1));
    const float uMin = float(rc.x0 - rcNode.x0) / cxNode * kflTexInset + kflTexHalfSample;
    const float vMin = float(rc.y0 - rcNode.y0) / cyNode * kflTexInset + kflTexHalfSample;
    const float extent = float(rc.x1 - rc.x0 - 1) / cxNode * kflTexInset;
    PutF(pb, 288, uMin);
    PutF(pb, 292, vMin);
    PutF(pb, 296, extent);
    PutF(pb, 300, -o.z);
    const float scale = HeightScale();
    PutF(pb, 304, scale);
    PutF(pb, 308, HeightOffset());
    const float widthNode = cxNode * kflTerrainCell;
    PutF(pb, 312, widthNode / 512.0f * 2.0f / scale);
    const float V = extent / widthNode;
    PutF(pb, 316, uMin + V * (o.x - float(rcNode.x0) * kflTerrainCell));
    PutF(pb, 320, vMin + V * (o.y - float(rcNode.y0) * kflTerrainCell));
    PutF(pb, 324, V);

    // The detail fade: F0 at distance D0, F1 at D0 + (D1 - D0) s.
    const STerrainDetailFade &fade = g_terrainres.m_fadeDetail;
    const float s = TerrainViewDetailScale(pview);
    const float dD = (fade.d1 - fade.d0) * s;
    const float slope = dD != 0.0f ? (fade.f1 - fade.f0) / dD : 0.0f;
    PutF(pb, 328, slope);
    PutF(pb, 332, fade.f0 - fade.d0 * slope);
    PutF(pb, 336, std::min(fade.f0, fade.f1));
    PutF(pb, 340, std::max(fade.f0, fade.f1));

    PutSize(pb, 344, LayerOrFallback(prec, TERRAINLAYER_GrassHeight, EFallback::Black));
    PutSize(pb, 360, LayerOrFallback(prec, TERRAINLAYER_GrassType, EFallback::Black));
}

void ClearTileBinding(uint8_t *pb)
{
    std::memset(pb, 0, kcbTileBinding);
    const int32_t iBlack = FallbackTextureBlack().GetSrvIndex();
    for (int i = 0; i < 8; ++i)
        PutI(pb, uint32_t(32 * i), iBlack);
    CSamplerDesc desc = g_samplerLinear;
    PutI(pb, 256, GetSamplerIndex(&desc));
}

void FillTileSampleConstants(const STerrainNodeLoaded *prec, uint8_t bOption, uint8_t *pb)
{
    PutI(pb, 0, g_pterrain ? g_pterrain->m_bufMaterialTable.GetSrvIndex() : g_device.GetNullSrvIndex());
    const bool fBlends = prec && FHasTexture(prec->m_aviewLayer[TERRAINLAYER_Blends0]);
    const CTextureView &viewBlack = FallbackTextureBlack();
    PutI(pb, 16, (fBlends ? prec->m_aviewLayer[TERRAINLAYER_Blends0] : viewBlack).GetSrvIndex());
    PutI(pb, 48, (fBlends ? prec->m_aviewLayer[TERRAINLAYER_Blends1] : viewBlack).GetSrvIndex());
    CSamplerDesc descAniso = g_samplerLinear;
    SetSamplerFilter(&descAniso, 3, 3);
    SetSamplerBits24(&descAniso, 3);
    PutI(pb, 80, GetSamplerIndex(&descAniso));
    CSamplerDesc descPoint = g_samplerPoint;
    PutI(pb, 96, GetSamplerIndex(&descPoint));
    PutI(pb, 112, g_terrainres.m_nTileSampleWord);
    PutF(pb, 116, bOption ? 0.0f : 1.0f);
    PutF(pb, 120, 0.0f);
    if (fBlends) {
        PutSize(pb, 124, prec->m_aviewLayer[TERRAINLAYER_Blends0]);
    } else {
        const float afl[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        std::memcpy(pb + 124, afl, sizeof(afl));
    }
}

float ClipmapNearFarDistance(const CTerrain &terrain)
{
    const SClipmapLevel *plevel = terrain.PHeightLevel();
    if (!plevel)
        return 0.0f;
    const float extent = float(plevel->rc.x1 - plevel->rc.x0) * plevel->texel;
    return std::min(extent, kflNearFarExtentMax) * kflNearFarScale;
}

void FillClipmapConstants(uint8_t *pb)
{
    const CTerrain *pterrain = g_pterrain;
    if (!pterrain || pterrain->m_aryLevel.empty()) {
        FillClipmapConstantsDefault(pb);
        return;
    }
    const CTerrain &terrain = *pterrain;
    std::memset(pb, 0, kcbClipmapBlock);
    // A texture not made (no GPU backend at start-up) reads the fallback.
    const auto srvOrBlack = [](const CTextureView &view) {
        return (view.PTexture() ? view : FallbackTextureBlack()).GetSrvIndex();
    };
    for (int i = 0; i < STerrainResources::kcClipmapTexture; ++i)
        PutI(pb, uint32_t(32 * i), srvOrBlack(g_terrainres.m_atexClipmap[i]));
    CSamplerDesc descClipmap;
    ResetSamplerDesc(&descClipmap);
    SetSamplerFilter(&descClipmap, 3, 3);
    SetSamplerBits18(&descClipmap, 2);
    SetSamplerAddress(&descClipmap, 0, 0, 0);
    SetSamplerBits24(&descClipmap, 3);
    PutI(pb, 192, GetSamplerIndex(&descClipmap));

    // The level table: every level but the low one, made for this view and released once its
    // index is taken (the release waits for the frame to come round again).
    const int32_t cLevel = int32_t(terrain.m_aryLevel.size()) - 1;
    float aflTable[11 * 8] = {};
    for (int32_t i = 0; i < cLevel && i < 11; ++i) {
        const SClipmapLevel &level = terrain.m_aryLevel[size_t(i)];
        SAabb aabb;
        level.GetWorldRect(&aabb);
        const float w = aabb.max.x - aabb.min.x, h = aabb.max.y - aabb.min.y;
        float *afl = aflTable + 8 * i;
        afl[0] = aabb.min.x;
        afl[1] = aabb.min.y;
        afl[2] = aabb.max.x;
        afl[3] = aabb.max.y;
        afl[4] = w != 0.0f ? 1.0f / w : 0.0f;
        afl[5] = h != 0.0f ? 1.0f / h : 0.0f;
        afl[6] = float(level.size) * level.texel;
        afl[7] = float(level.slot);
    }
    CGpuBuffer bufTable;
    bufTable.CreateWithData(aflTable, kcbLevelRecord, uint32_t(std::max(cLevel, 0)), kreqLevelTable);
    PutI(pb, 208, bufTable.GetSrvIndex());
    bufTable.Release();
    PutI(pb, 224, srvOrBlack(g_terrainres.m_texClipmapHeight));

    CSamplerDesc descHeight;
    ResetSamplerDesc(&descHeight);
    SetSamplerFilter(&descHeight, 1, 1);
    SetSamplerBits18(&descHeight, 1);
    SetSamplerAddress(&descHeight, 0, 0, 0);
    PutI(pb, 256, GetSamplerIndex(&descHeight));

    const SClipmapLevel *plevelHeight = terrain.PHeightLevel();
    const float extentHeight = plevelHeight ? float(plevelHeight->size) * plevelHeight->texel : 0.0f;
    const float rExtent = extentHeight != 0.0f ? 1.0f / extentHeight : 0.0f;
    PutF(pb, 272, rExtent);
    PutF(pb, 276, -rExtent);
    PutF(pb, 280, -rExtent);
    PutF(pb, 284, -rExtent);
    const float l = ClipmapNearFarDistance(terrain);
    const float slope = -1.0f / std::max(0.3f * l, 0.000001f);
    PutF(pb, 288, slope);
    PutF(pb, 292, 1.0f - 0.7f * l * slope);
    // The parallax setting of the quality settings is not kept yet: off.
    PutF(pb, 296, 0.0f);
    PutI(pb, 300, srvOrBlack(g_terrainres.m_texClipmapWaterHeight));

    const SClipmapLevel &levelLow = terrain.m_aryLevel.back();
    PutF(pb, 332, float(levelLow.size) * levelLow.texel);
    PutF(pb, 336, terrain.m_fHeightScale);
    PutF(pb, 340, terrain.m_fHeightOffset);
    SAabb aabbLow;
    levelLow.GetWorldRect(&aabbLow);
    PutF(pb, 344, aabbLow.min.x);
    PutF(pb, 348, aabbLow.min.y);
    PutF(pb, 352, aabbLow.max.x);
    PutF(pb, 356, aabbLow.max.y);
    PutI(pb, 360, cLevel);
    PutF(pb, 364, 2048.0f);
    PutF(pb, 368, 1.0f / 4096.0f);
    PutF(pb, 372, 0.0f);
}

void FillClipmapConstantsDefault(uint8_t *pb)
{
    std::memset(pb, 0, kcbClipmapBlock);
    const int32_t iBlack = FallbackTextureBlack().GetSrvIndex();
    for (int i = 0; i < 6; ++i)
        PutI(pb, uint32_t(32 * i), iBlack);
    PutI(pb, 208, g_device.GetNullSrvIndex());
    PutI(pb, 224, iBlack);
    PutI(pb, 300, iBlack);
}

void FillNearbyTileConstantsDefault(const CView *, uint8_t *pb)
{
    std::memset(pb, 0, kcbNearbyTileBlock);
    for (int i = 0; i < kcNearbyTile; ++i)
        ClearTileBinding(pb + kibNearbyTileRecords + uint32_t(i) * kcbTileBinding);
}

void FillNearbyTileConstants(const CView *pview, uint8_t *pb)
{
    if (!g_pterrain) {
        FillNearbyTileConstantsDefault(pview, pb);
        return;
    }
    const CTerrain &terrain = *g_pterrain;
    std::memset(pb, 0, kcbNearbyTileBlock);
    PutI(pb, 0, int32_t(OffsetInFrameBuffer(g_terrainres.m_pvGpuMarker)));
    int32_t c = 0;
    terrain.GatherNearbyTiles(pview, 0, pb + kibNearbyTileRecords, &c);
    PutI(pb, kibNearbyTileCount, c);
    PutF(pb, 1516, -0.002f / TerrainViewDetailScale(pview));
    PutI(pb, 1520, 10);
    PutF(pb, 1524, terrain.m_rgbPuddleLinear.x);
    PutF(pb, 1528, terrain.m_rgbPuddleLinear.y);
    PutF(pb, 1532, terrain.m_rgbPuddleLinear.z);
    PutF(pb, 1536, terrain.m_flPuddleAlpha);
    PutF(pb, 1540, 1.0f / terrain.m_flPuddleThreshold);
    PutF(pb, 1544, terrain.m_flPuddleFringe);
    PutF(pb, 1548, 1.0f / terrain.m_flPuddleFringeThreshold);
}

void UploadMaterialTable(CTerrain *pterrain, const uint8_t **ppbRecords, int32_t *pcRecord)
{
    *ppbRecords = nullptr;
    *pcRecord = 0;
    const STerrainData *pdata = g_terrainres.m_pdataTerrain;
    if (!pterrain || !pdata || !pdata->m_alayer || pdata->m_cLayer <= 0)
        return;
    // The GPU table holds 64 records; more would be written past it.
    const int32_t c = std::min(pdata->m_cLayer, kcMaterialTable);
    auto *pbAll = static_cast<uint8_t *>(PvAllocFrameMemory(uint32_t(c) * kcbTerrainMaterial, 256));
    if (!pbAll)
        return;
    for (int32_t i = 0; i < c; ++i) {
        const STerrainLayer &layer = pdata->m_alayer[i];
        uint8_t *pb = pbAll + size_t(i) * kcbTerrainMaterial;
        std::memset(pb, 0, kcbTerrainMaterial);
        // Words 0-32 the textures at offsets 144-176; word 40 the one at 184, else 160.
        for (int k = 0; k < 5; ++k)
            PutI(pb, uint32_t(32 * k), SrvOf(layer.m_apview[k]));
        const bool fSixth = layer.m_apview[5] != nullptr;
        PutI(pb, 4 * 40, SrvOf(fSixth ? layer.m_apview[5] : layer.m_apview[2]));
        PutI(pb, 4 * 48, SrvOf(layer.m_apview[6]));
        PutI(pb, 4 * 56, SrvOf(layer.m_apview[7]));
        float amat[3][4];
        BuildHsvColorMatrix(amat, layer.m_aflHsv[0], layer.m_aflHsv[1], layer.m_aflHsv[2]);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                PutF(pb, uint32_t(4 * (64 + 3 * r + k)), amat[r][k]);
        PutF(pb, 4 * 73, layer.m_flSoftness);
        PutF(pb, 4 * 74, layer.m_rSize);
        PutF(pb, 4 * 75, layer.m_flVoronoiSize);
        PutF(pb, 4 * 76, layer.m_flVoronoiEdge > 0.0f ? 2.0f / layer.m_flVoronoiEdge : 0.0f);
        PutF(pb, 4 * 77, layer.m_flVoronoiMaxRotate);
        PutF(pb, 4 * 78, layer.m_flVoronoiSoftness);
        PutI(pb, 4 * 79, int32_t(layer.m_idSurface));
        PutI(pb, 4 * 80, fSixth ? 1 : 0);
        PutI(pb, 4 * 81, int32_t(layer.m_bUpload));
        PutF(pb, 4 * 82, layer.m_rTriplanarSize);
        PutF(pb, 4 * 83, std::sin(layer.m_flTriplanarSlope));
        PutF(pb, 4 * 84, std::cos(layer.m_flTriplanarSlope));
    }
    UploadToNewBuffer(pbAll, size_t(c) * kcbTerrainMaterial, &pterrain->m_bufMaterialTable, 0);
    *ppbRecords = pbAll;
    *pcRecord = c;
}

bool CTerrain::FIsValidTileIndex(int32_t i) const
{
    return i >= 0 && i < m_cNode;
}

void CTerrain::GatherNearbyTiles(const CView *pview, int32_t levelMin, uint8_t *pbRecords, int32_t *pc) const
{
    const SVec4 p = pview ? pview->GetPos() : SVec4{0, 0, 0, 0};
    const float d = std::ldexp(10000.0f, std::clamp(levelMin, 0, 30));
    int32_t aiNode[kcNearbyTile];
    int32_t c = 0;
    const float adx[kcNearbyTile][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto &dxy : adx) {
        const int32_t iNode =
            FindTile(TerrainFloor(double(p.x + dxy[0] * d) / kflTerrainCell),
                     TerrainFloor(double(p.y + dxy[1] * d) / kflTerrainCell), nullptr, levelMin);
        if (!FIsValidTileIndex(iNode) || !g_terrainres.PTile(iNode) ||
            std::find(aiNode, aiNode + c, iNode) != aiNode + c)
            continue;
        aiNode[c++] = iNode;
    }
    std::stable_sort(aiNode, aiNode + c, [this](int32_t a, int32_t b) {
        return int64_t(m_aNode[a].x1) - m_aNode[a].x0 < int64_t(m_aNode[b].x1) - m_aNode[b].x0;
    });
    for (int32_t i = 0; i < kcNearbyTile; ++i) {
        uint8_t *pb = pbRecords + size_t(i) * kcbTileBinding;
        if (i < c) {
            const STerrainNode &node = m_aNode[aiNode[i]];
            const STerrainCellRect rc = {node.x0, node.y0, node.x1, node.y1};
            FillTileBinding(pview, rc, rc, g_terrainres.PTile(aiNode[i]), false, pb);
        } else {
            ClearTileBinding(pb);
        }
    }
    *pc = c;
}

void CTerrain::FillViewConstants(STerrainViewConstants *pconsts, const CView *pview)
{
    *pconsts = STerrainViewConstants();
    pconsts->pbClipmap = static_cast<uint8_t *>(PvAllocUploadRing(kcbClipmapBlock, &pconsts->ibClipmap));
    pconsts->pbNearby = static_cast<uint8_t *>(PvAllocUploadRing(kcbNearbyTileBlock, &pconsts->ibNearby));
    if (pconsts->pbClipmap)
        FillClipmapConstants(pconsts->pbClipmap);
    if (pconsts->pbNearby)
        FillNearbyTileConstants(pview, pconsts->pbNearby);
    if (g_pterrain)
        UploadMaterialTable(g_pterrain, &pconsts->pbMaterial, &pconsts->cMaterial);
}
