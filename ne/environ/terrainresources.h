#pragma once

#include "ne/file/packset.h"
#include "ne/math/vec.h"
#include "ne/render/gpubuffer.h"
#include "ne/render/textureview.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CCommandContext;
class CPack;
struct STerrainData;
struct STerrainNode;
struct STerrainNodeLoaded;

// One tile of the terrain's table, at its node's index: the tile's loaded record while its
// pack is loaded, and whether the pack is spawned.
struct STerrainTileEntry
{
    STerrainNodeLoaded *prec = nullptr;
    uint8_t fReady = 0;
};
static_assert(sizeof(STerrainTileEntry) == 16);

// A level-0 node by its 20,000-unit grid square.
struct STerrainLevel0Node
{
    int32_t iNode;
    int32_t gx;
    int32_t gy;
};

// One GPU tile slot: a resident tile's heights (world units) and class bytes (material index
// in the upper six bits, surface class in the lower two), one per sample of its 513 x 513 grid,
// each with a CPU-visible copy the height queries read.
struct STerrainTileSlot
{
    CGpuBuffer bufHeight;
    CGpuBuffer bufClass;
};

// The distance fade of tile detail: F0 at distance D0, F1 at D1 (scaled by the view's detail).
struct STerrainDetailFade
{
    float d0 = 0.0f;
    float d1 = 1.0f;
    float f0 = 1.0f;
    float f1 = 1.0f;
};

// The terrain's global resources; they outlast every terrain object. The tile part joins the
// terrain data's nodes to the tile packs as they load. Main thread.
struct STerrainResources
{
public:
    // The per-frame block the patch constants locate by its frame-buffer offset; it starts the
    // record and is cleared at each frame's begin.
    static constexpr int kcbFrame = 64;
    uint8_t m_abFrame[kcbFrame] = {};

    STerrainResources();
    // Start-up phase 2: the pack listener of the two tile kinds and the tile slots' buffers.
    void Init();
    // Per frame: clears the per-frame values, then the active terrain's tile requests and patch
    // tree.
    void BeginFrame();
    // The frame executor dropped its per-frame GPU work: the recorded marker goes, and tiles
    // recorded this frame are recorded again.
    void OnGpuReset();
    // Per frame, after the patch tree: the nearby-height texture keeps the heights of the 2 x 2
    // grid squares around the camera, a quadrant redrawn only when a finer tile arrives, the
    // block moves or its tile goes.
    void UpdateNearbyHeight(CCommandContext *pctx);
    // After the frame's submission: waits for the terrain's GPU job when it had work.
    void WaitGpuJob();
    // The next terrain refills every quadrant.
    void ResetNearby();

    // The clipmap's six texture arrays for a tier (levels, then full levels only for T2 to T5),
    // made again when the tier changes.
    void CreateClipmapTextures(int32_t tier);

    // The table of the data's nodes; tile packs loaded before it are tagged again.
    void BuildTileTable(const STerrainData *pdata);
    // The table goes with its data.
    void ClearTileTable();
    // A tile pack's public state change.
    void OnPackStateChanged(CPack *ppack, int32_t stateOld, int32_t stateNew);
    // The node of a tile pack's name hash; -1 when absent.
    int32_t FindNodeByPackHash(uint64_t hashPack) const;
    // The loaded record of tile i; null outside the table or while not loaded.
    STerrainNodeLoaded *PTile(int32_t i) const;
    // Focus overrides: an entry with a copy of the position, its id returned; removal of the
    // first entry with the id (nothing for -1 or an unknown id). The newest entry is the focus.
    int32_t AddFocus(const SVec4 &pos);
    void RemoveFocus(int32_t id);
    // The GPU tile slots' free stack; -1 when none is free.
    int32_t PopFreeSlot();
    void PushFreeSlot(int32_t iSlot);

    const STerrainData *m_pdataTerrain = nullptr;
    const STerrainNode *m_aNode = nullptr;
    int32_t m_cNode = 0;
    std::vector<STerrainTileEntry> m_aryTile;
    SPackListener m_listenerPack;
    bool m_fListening = false;
    int32_t m_cTilePack = 0; // tile packs in existence
    std::unordered_map<uint64_t, STerrainNodeLoaded *> m_mapTileRecord;
    std::unordered_map<int32_t, STerrainLevel0Node> m_mapLevel0; // gx x 7919 + gy
    static constexpr int kcSlot = 32;
    int32_t m_aiFreeSlot[kcSlot] = {};
    int32_t m_cFreeSlot = 0;
    STerrainTileSlot m_aSlot[kcSlot];
    int32_t m_cSlotRow = 0; // samples per row of a slot buffer, once the buffers exist

    // The clipmap's textures: T0 to T5, the height level's heights, the low level's water heights
    // and the coverage level's materials (two bytes a texel, with a CPU copy).
    static constexpr int kcClipmapTexture = 6;
    CTextureView m_atexClipmap[kcClipmapTexture];
    CTextureView m_texClipmapHeight;
    CTextureView m_texClipmapWaterHeight;
    CTextureView m_texTerrainMaterial;
    int32_t m_cxTerrainMaterial = 0;
    CGpuBuffer m_bufMaterialCpu;

    // "Terrain:NearbyHeight": one 512-texel quadrant per 20,000-unit square; per quadrant the
    // level of the tile drawn there (-1 none) and the lower-left square of the block.
    CTextureView m_texNearbyHeight;
    int32_t m_aiNearbyLevel[4] = {-1, -1, -1, -1};
    int32_t m_xNearby = 2147483647;
    int32_t m_yNearby = 2147483647;
    uint8_t m_fGpuJobPending = 0;

    // The script's parallax settings (TERRAIN_POM_DEPTH, TERRAIN_POM_PUDDLE_HEIGHT).
    float m_flPomDepth = 0.0f;
    float m_flPomPuddleHeight = 0.0f;

    STerrainDetailFade m_fadeDetail;
    int32_t m_nTileSampleWord = 0; // handed to every tile texture block

    // At the start of the pass that draws the terrain: a 16-byte scratch record in the frame's
    // upload ring, its first word cleared; the nearby-tile block names it by its ring offset.
    void RecordGpuMarker(CCommandContext *pctx);

    // The terrain pass's 16-byte scratch allocation and the frame it was taken in; both reset
    // at each frame's begin.
    void *m_pvGpuMarker = nullptr;
    int64_t m_iFrameGpuMarker = -1;
};

// The one set of terrain resources, built before start-up.
extern STerrainResources g_terrainres;
