#include "ne/environ/terrainresources.h"

#include "ne/environ/environpacks.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/render/texformat.h"
#include "ne/camera/view.h"
#include "ne/gfx/gpudevice.h"
#include "ne/render/fallbacktextures.h"
#include "ne/scene/copytexturerect.h"
#include "ne/world/worldmgr.h"
#include "ne/render/gpujob.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/texturedesc.h"

#include <algorithm>
#include <cmath>
#include <iterator>

STerrainResources g_terrainres;

namespace {

constexpr uint32_t kTableTerrain = 2; // the binding table of tile packs
constexpr int32_t kstateLoaded = 5;   // public states from here on have the tile's record
constexpr int32_t kstateSpawned = 6;
constexpr uint64_t kgrfTileKinds = (1ull << 24) | (1ull << 25);
constexpr int32_t kcCellTile = 512;
constexpr float kflHalfCell = 19.53125f;
constexpr int32_t kcSampleRow = 513; // samples across a tile
// Texture formats by file code and creation flags of the clipmap's textures.
constexpr uint8_t kformatR8 = 1;
constexpr uint8_t kformatR8G8 = 15;
constexpr uint8_t kformatR16Float = 17;
constexpr int32_t kflagsClipmapTexture = 13;
constexpr int32_t kflagsMaterialTexture = 8;
constexpr uint32_t kcClipmapTexel = 2048;
constexpr uint32_t kcWaterHeightTexel = 512;
constexpr uint8_t kformatR16Unorm = 19;
constexpr uint32_t kcNearbyTexel = 1024;
constexpr int32_t kcNearbyQuadrant = 512;
constexpr double kflNearbySquare = 20000.0;
constexpr double kflNearbyHalf = 10000.0;
constexpr double kflNearbyMargin = 1000.0;

void TerrainPackListener(CPack *ppack, int32_t stateOld, int32_t stateNew, void *pvUser)
{
    static_cast<STerrainResources *>(pvUser)->OnPackStateChanged(ppack, stateOld, stateNew);
}

int32_t FloorDiv(int32_t n, int32_t d)
{
    const int32_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

} // namespace

STerrainResources::STerrainResources()
{
    m_listenerPack.pfn = TerrainPackListener;
    m_listenerPack.grfKind = kgrfTileKinds;
    m_listenerPack.pvUser = this;
    // Slots are handed out from the top: the first upload takes slot 31.
    for (int32_t i = 0; i < kcSlot; ++i)
        m_aiFreeSlot[m_cFreeSlot++] = i;
}

void STerrainResources::Init()
{
    // The clipmap textures are created with the terrain techniques, which are not loaded yet.
    if (!m_fListening) {
        g_packset.AddListener(&m_listenerPack);
        m_fListening = true;
    }
    if (!m_texClipmapHeight.PTexture()) {
        CreateNamedTexture(kcClipmapTexel, kcClipmapTexel, kformatR8, 1, kTextureKind2d, &m_texClipmapHeight, nullptr,
                           kflagsClipmapTexture, "Clipmap Height", kreqTextureDepthStencil);
        CreateNamedTexture(kcWaterHeightTexel, kcWaterHeightTexel, kformatR16Float, 1, kTextureKind2d,
                           &m_texClipmapWaterHeight, nullptr, kflagsClipmapTexture, "Clipmap Water Height",
                           kreqTextureDepthStencil);
        CreateNamedTexture(kcClipmapTexel, kcClipmapTexel, kformatR8G8, 1, kTextureKind2d, &m_texTerrainMaterial,
                           nullptr, kflagsMaterialTexture, "Terrain Material", kreqTextureDepthStencil);
        m_cxTerrainMaterial = int32_t(kcClipmapTexel);
        m_bufMaterialCpu.Create(2, kcClipmapTexel * kcClipmapTexel, kreqGpuBufNoLocal | kreqGpuBufReadback);
    }
    CreateClipmapTextures(ClipmapTierOf(g_graphicssettings.m_terrainDetail));
    if (!m_texNearbyHeight.PTexture())
        CreateNamedTexture(kcNearbyTexel, kcNearbyTexel, kformatR16Unorm, 1, kTextureKind2d, &m_texNearbyHeight, nullptr,
                           kflagsClipmapTexture, "Terrain:NearbyHeight", kreqTextureRenderTarget);
    // The free-slot stack is filled from construction; the slots' buffers are made once.
    const uint32_t cSample = uint32_t(kcSampleRow) * kcSampleRow;
    for (STerrainTileSlot &slot : m_aSlot) {
        if (slot.bufHeight.FHasResource())
            continue;
        slot.bufHeight.CreateTyped(MakeTexFormat(kTexLayoutR32, kTexClassFloat), cSample, kreqGpuBufReadback);
        slot.bufClass.CreateTyped(MakeTexFormat(kTexLayoutR8, kTexClassUint), cSample, kreqGpuBufReadback);
    }
    m_cSlotRow = kcSampleRow;
}

void STerrainResources::BeginFrame()
{
    std::fill(std::begin(m_abFrame), std::end(m_abFrame), uint8_t(0));
    m_pvGpuMarker = nullptr;
    m_iFrameGpuMarker = -1;
    // The terrain's frame tick: the tile requests, then the patch tree around the focus.
    if (g_pterrain)
        g_pterrain->BuildPatchTree();
}

void STerrainResources::RecordGpuMarker(CCommandContext *)
{
    constexpr uint32_t kcbMarker = 16;
    uint32_t ib = 0;
    auto *pb = static_cast<uint8_t *>(PvAllocUploadRing(kcbMarker, &ib));
    if (!pb)
        return;
    std::fill(pb, pb + 4, uint8_t(0));
    m_pvGpuMarker = pb;
    m_iFrameGpuMarker = int64_t(g_device.Frame());
}

void STerrainResources::OnGpuReset()
{
    m_pvGpuMarker = nullptr;
    m_iFrameGpuMarker = -1;
    CTerrain *pterrain = g_pterrain;
    if (!pterrain)
        return;
    while (!pterrain->m_aryUploading.empty()) {
        const int32_t iNode = pterrain->m_aryUploading.back();
        pterrain->ReleaseTile(iNode);
        pterrain->m_aryUploadQueue.push_back(iNode);
    }
}

int32_t STerrainResources::PopFreeSlot()
{
    return m_cFreeSlot > 0 ? m_aiFreeSlot[--m_cFreeSlot] : -1;
}

void STerrainResources::PushFreeSlot(int32_t iSlot)
{
    if (iSlot >= 0 && iSlot < kcSlot && m_cFreeSlot < kcSlot)
        m_aiFreeSlot[m_cFreeSlot++] = iSlot;
}

void STerrainResources::UpdateNearbyHeight(CCommandContext *pctx)
{
    const CView *pview = g_worldmgr.PCurrentView();
    const SVec4 e = pview ? pview->GetPos() : SVec4{0, 0, 0, 0};
    const auto inside = [&e](int32_t x, int32_t y) {
        const double x0 = double(x) * kflNearbySquare + kflNearbyHalf - kflNearbyMargin;
        const double y0 = double(y) * kflNearbySquare + kflNearbyHalf - kflNearbyMargin;
        const double x1 = double(x + 1) * kflNearbySquare + kflNearbyHalf + kflNearbyMargin;
        const double y1 = double(y + 1) * kflNearbySquare + kflNearbyHalf + kflNearbyMargin;
        return e.x >= x0 && e.x <= x1 && e.y >= y0 && e.y <= y1;
    };
    int32_t x = m_xNearby, y = m_yNearby;
    const bool fSet = x != 2147483647 || y != 2147483647;
    if (!fSet || !inside(x, y)) {
        x = TerrainFloor((double(e.x) - kflNearbyHalf) / kflNearbySquare);
        y = TerrainFloor((double(e.y) - kflNearbyHalf) / kflNearbySquare);
    }
    const bool fMoved = x != m_xNearby || y != m_yNearby;
    for (int q = 0; q < 4; ++q) {
        const int32_t bx = q & 1, by = q / 2;
        const int32_t aiDst[4] = {bx * kcNearbyQuadrant, by * kcNearbyQuadrant, bx * kcNearbyQuadrant + kcNearbyQuadrant,
                                  by * kcNearbyQuadrant + kcNearbyQuadrant};
        int32_t iNode = -1;
        STerrainTileKey key;
        if (g_pterrain)
            iNode = g_pterrain->FindTile(TerrainFloor(((double(x) + bx) * kflNearbySquare + kflNearbyHalf) / kflTerrainCell),
                                         TerrainFloor(((double(y) + by) * kflNearbySquare + kflNearbyHalf) / kflTerrainCell),
                                         &key, 0);
        const STerrainNodeLoaded *prec = PTile(iNode);
        int32_t &level = m_aiNearbyLevel[q];
        if (prec && iNode < m_cNode) {
            if (level == -1 || key.L < level || fMoved) {
                const STerrainNode &node = m_aNode[iNode];
                const double cxNode = std::max(double(node.x1) - node.x0 - 1, 1.0);
                const double cyNode = std::max(double(node.y1) - node.y0 - 1, 1.0);
                const float u0 = float(((double(x) + bx) * kcCellTile - node.x0) / cxNode * kcCellTile);
                const float v0 = float(((double(y) + by) * kcCellTile - node.y0) / cyNode * kcCellTile);
                const float w = float(kcCellTile >> std::min(key.L, 30));
                const float aflSrc[4] = {u0, v0, u0 + w, v0 + w};
                CopyTextureRect(pctx, &prec->m_aviewLayer[TERRAINLAYER_Height], &m_texNearbyHeight, aflSrc, aiDst,
                                {1, 1, 1, 1}, {0, 0, 0, 0}, 0);
                level = key.L;
            }
        } else if (level != -1 || fMoved) {
            const float aflSrc[4] = {0, 0, 1, 1};
            CopyTextureRect(pctx, &FallbackTextureBlack(), &m_texNearbyHeight, aflSrc, aiDst, {0, 0, 0, 0},
                            {-10000.0f, -10000.0f, -10000.0f, -10000.0f}, 0);
            level = -1;
        }
    }
    m_xNearby = x;
    m_yNearby = y;
}

void STerrainResources::ResetNearby()
{
    m_xNearby = 2147483647;
    m_yNearby = 2147483647;
}

void STerrainResources::WaitGpuJob()
{
    m_fGpuJobPending = 0;
}

void STerrainResources::BuildTileTable(const STerrainData *pdata)
{
    if (m_pdataTerrain)
        ClearTileTable();
    m_pdataTerrain = pdata;
    m_aNode = pdata->m_anode;
    m_cNode = pdata->m_anode ? std::max(0, pdata->m_cNode) : 0;
    m_aryTile.assign(size_t(m_cNode), STerrainTileEntry());
    for (int32_t j = 0; j < m_cNode; ++j) {
        const STerrainNode &node = m_aNode[j];
        SetEnvironPackIndex(node.hashPack, j);
        if ((int64_t(node.x1) - node.x0 - 1) / kcCellTile == 1) {
            const int32_t gx = FloorDiv(int32_t((int64_t(node.x0) + node.x1) >> 1), kcCellTile);
            const int32_t gy = FloorDiv(int32_t((int64_t(node.y0) + node.y1) >> 1), kcCellTile);
            m_mapLevel0[gx * 7919 + gy] = {j, gx, gy};
        }
    }
    // Tile packs that loaded before the data learn their nodes now.
    g_packset.RebindKinds24To25();
}

void STerrainResources::ClearTileTable()
{
    // A terrain still active over these nodes would read them after they are gone.
    if (g_pterrain && m_aNode && g_pterrain->m_aNode == m_aNode)
        g_pterrain->Deactivate();
    g_packset.UnbindKinds24To25();
    ClearEnvironPacks();
    // Unbound packs are no longer heard: their records leave the streaming now.
    for (STerrainTileEntry &tile : m_aryTile) {
        if (tile.prec)
            g_texman.RemovePendingInstance(&tile.prec->m_texpending);
    }
    m_pdataTerrain = nullptr;
    m_aNode = nullptr;
    m_cNode = 0;
    std::vector<STerrainTileEntry>().swap(m_aryTile);
    m_mapLevel0.clear();
}

int32_t STerrainResources::FindNodeByPackHash(uint64_t hashPack) const
{
    return EnvironPackIndex(hashPack);
}

STerrainNodeLoaded *STerrainResources::PTile(int32_t i) const
{
    return i >= 0 && size_t(i) < m_aryTile.size() ? m_aryTile[size_t(i)].prec : nullptr;
}

void STerrainResources::OnPackStateChanged(CPack *ppack, int32_t stateOld, int32_t stateNew)
{
    if (stateOld == 0)
        ++m_cTilePack;
    else if (stateNew == 0)
        --m_cTilePack;
    if ((ppack->m_wBinding >> 16) != kTableTerrain)
        return;
    const int32_t i = int32_t(ppack->m_wBinding & 0xffff);
    if (size_t(i) >= m_aryTile.size())
        return;
    const STerrainNode &node = m_aNode[i];
    if (stateOld == 0) {
        // Placed at its tile's centre.
        float *pmat = ppack->m_matPlacement;
        for (int k = 0; k < 16; ++k)
            pmat[k] = (k % 5 == 0) ? 1.0f : 0.0f;
        pmat[12] = float(int64_t(node.x0) + node.x1 - 1) * kflHalfCell;
        pmat[13] = float(int64_t(node.y0) + node.y1 - 1) * kflHalfCell;
    }
    STerrainTileEntry &tile = m_aryTile[size_t(i)];
    if ((stateOld >= kstateLoaded) != (stateNew >= kstateLoaded)) {
        if (stateNew < kstateLoaded) {
            if (tile.prec)
                g_texman.RemovePendingInstance(&tile.prec->m_texpending);
            tile.prec = nullptr;
            if (g_pterrain)
                g_pterrain->ReleaseTile(i);
        } else {
            const auto it = m_mapTileRecord.find(ppack->m_hashName);
            tile.prec = it != m_mapTileRecord.end() ? it->second : nullptr;
            if (g_pterrain)
                g_pterrain->QueueTileUpload(i);
            if (tile.prec)
                g_texman.AddPendingInstance(&tile.prec->m_texpending);
        }
    }
    if (stateNew == kstateSpawned)
        tile.fReady = 1;
    else if (stateOld == kstateSpawned)
        tile.fReady = 0;
}

void STerrainResources::CreateClipmapTextures(int32_t tier)
{
    const int32_t cLevel = ClipmapLevelCount(tier);
    int32_t cFull = 0;
    for (int32_t i = 0; i < cLevel; ++i)
        cFull += ClipmapLevelKind(tier, i) == kClipmapKindFull;
    for (int i = 0; i < kcClipmapTexture; ++i) {
        CTextureView &view = m_atexClipmap[i];
        if (view.PTexture())
            view.ReleaseTexture();
        view = CTextureView();
        const int32_t cSlice = i < 2 ? cLevel : cFull;
        if (cSlice <= 0 || !BuildTextureDesc(kcClipmapTexel, kcClipmapTexel, kformatR8G8, 1, kTextureKind2d,
                                             kflagsClipmapTexture, &view))
            continue;
        view.SetKind(kTexKind2dArray);
        view.SetArrayLast(uint32_t(cSlice - 1));
        view.SetSliceRange(0, uint32_t(cSlice - 1));
        static const char *const s_apszName[kcClipmapTexture] = {"Clipmap T0", "Clipmap T1", "Clipmap T2",
                                                                  "Clipmap T3", "Clipmap T4", "Clipmap T5"};
        CreateGpuTexture(s_apszName[i], &view, nullptr, kGpuTextureKindPlain);
    }
}
