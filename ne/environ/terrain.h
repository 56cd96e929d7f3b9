#pragma once

#include "ne/environ/clipmaplevel.h"
#include "ne/environ/terrainpatch.h"
#include "ne/environ/terrainpatchmesh.h"
#include "ne/math/vec.h"
#include "ne/object/lo.h"
#include "ne/reflect/classfactory.h"
#include "ne/render/gpubuffer.h"
#include "ne/render/techniqueref.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CCommandContext;
class CDrawList;
class CPackReq;
class CRenderView;
class CView;
struct SFrustumPlanes4;
struct STerrainCellRect;
struct SOcclusionGrid;
struct STerrainViewConstants;
struct STerrainNode;
struct STerrainNodeLoaded;

constexpr int32_t kcidTerrain = 364;

// Grid cell edge of the terrain height field, in world units.
inline constexpr float kflTerrainCell = 39.0625f;
// Query flag: raise each vertex by the surface class of its sample's material byte.
inline constexpr uint32_t kfTerrainSurfaceClass = 0x200;

// The level-0 samples of the resident root tile: world heights and material bytes at the grid's
// corners, row after row from the corner of cell (xMin, yMin). The caller keeps them alive while
// they are resident.
struct STerrainSamples
{
    int32_t xMin, yMin;               // cell of the first sample
    int32_t cx, cy;                   // samples per row, rows (each at least 2)
    const float *aflHeight;           // cx * cy
    const uint8_t *abMaterial;        // cx * cy, or null: no material layer
    const int16_t *aiSurfaceMaterial; // surface material id of each terrain material
    int32_t cTerrainMaterial;
};

// Cell rectangle of level 0: cells x in [xMin, xMax - 1), y in [yMin, yMax - 1).
struct STerrainRect
{
    int32_t xMin, yMin, xMax, yMax;
    bool operator==(const STerrainRect &) const = default;
};

// A tile by its level and its place among the tiles of that level, counted from the root's
// corner.
struct STerrainTileKey
{
    int32_t L = 0;
    int32_t gx = 0;
    int32_t gy = 0;
    bool operator==(const STerrainTileKey &) const = default;
};

// A patch's draw in the current view: where its draw arguments and its indices lie.
struct STerrainPatchDraw
{
    uint32_t ibArgs;
    uint32_t ibIndices;
};

struct STerrainRectKeyHash
{
    size_t operator()(const STerrainRect &rc) const
    {
        return uint32_t(rc.xMin) * 997u + uint32_t(rc.yMin) * 103u + uint32_t(rc.xMax) * 31u + uint32_t(rc.yMax);
    }
};

struct STerrainTileKeyHash
{
    size_t operator()(const STerrainTileKey &key) const
    {
        return uint32_t(key.L) * 997u + uint32_t(key.gx) + uint32_t(key.gy) * 103u;
    }
};

// A 20,000-unit grid square.
struct STerrainSquare
{
    int32_t x = 2147483647;
    int32_t y = 2147483647;
    bool FSet() const { return x != 2147483647 || y != 2147483647; }
};

// floor(v) as an int, clamped to the int range; 0 for NaN.
int32_t TerrainFloor(double v);

// The cell and triangle bit of a point, without a bounds test.
void TerrainCellOf(const SVec4 &p, int32_t &x, int32_t &y, int32_t &bit);

// A world's terrain: a quadtree of streamed tiles drawn through clipmaps, and to physics and
// gameplay a height field of triangles named by cell ids: bit 0 the triangle (1 upper-left),
// bits 1..15 x + 16384, bits 16..31 y. Ids exist only while the root tile is resident.
// The world spawns it from its terrain definition; it is active from its world-state refresh
// to its despawn. Main thread owns residency; the queries take no lock.
class CTerrain : public CLo
{
public:
    CTerrain();
    ~CTerrain() override;
    CTerrain(const CTerrain &) = delete;
    CTerrain &operator=(const CTerrain &) = delete;
    QM_CLASS_IDENTITY(kcidTerrain)

    // The world object's refresh, then activation.
    void RefreshWorldState() override;
    // Deactivation, then the world object's despawn.
    void Despawn() override;
    // Activation: becomes the active terrain over the current terrain data's nodes, asks the
    // pager for tiles and queues the tiles already loaded.
    void Activate();
    // Deactivation: gives back every tile's slot and the pack request; no terrain is active
    // after it when this one was.
    void Deactivate();

    // Per frame while the terrain is active: tiles recorded last frame become resident, and
    // the tiles queued since are recorded into free GPU slots.
    void CommitTileUploads(CCommandContext *pctx);
    // The pack request follows the focus point's 20,000-unit square; nothing while a warp
    // holds the terrain.
    void UpdateTileRequests();
    // A tile's pack has loaded: it waits for a slot. Once per tile until it is released.
    void QueueTileUpload(int32_t iNode);
    // A tile's pack unloads: its slot and its residency go.
    void ReleaseTile(int32_t iNode);
    // Records tile iNode into a free slot; false, leaving it unrecorded, when none is free. On
    // a context the slot's heights are converted from the tile's Height layer and its samples
    // classified, both copied back for the CPU.
    bool UploadTile(const STerrainNodeLoaded *prec, int32_t iNode, CCommandContext *pctx);
    // The CPU copy of the heights of tile iNode's slot, 513 x 513 samples row after row; null
    // while the tile has no slot.
    const float *PTileHeights(int32_t iNode) const;

    // The finest resident tile holding the cell, skipping the cSkip finest levels; -1 when
    // none does.
    int32_t FindTile(int32_t x, int32_t y, STerrainTileKey *pkey, int32_t cSkip) const;
    STerrainTileKey GetTileKey(int32_t iNode) const;
    const STerrainNodeLoaded *PTileAt(const SVec4 &pos, int32_t cSkip) const;
    bool FTileResident(int32_t iNode) const
    {
        return iNode >= 0 && size_t(iNode) < m_aryResident.size() && m_aryResident[size_t(iNode)] != 0;
    }

    // Makes the root tile resident with these samples (null: not resident). Refused, leaving
    // the terrain without a root, when the samples are too few.
    bool SetRootSamples(const STerrainSamples *psamples);
    bool FRootResident() const { return m_psamples != nullptr; }

    int32_t CellIdAt(const SVec4 &p) const;
    int32_t PackCellId(int32_t x, int32_t y, int32_t bit) const;
    // Corners in the order the stepping expects; false for an id without a resident tile.
    bool GetTriangle(int32_t id, SVec4 &p0, SVec4 &p1, SVec4 &p2, uint32_t grfQuery) const;
    float SampleHeight(int32_t id, const SVec4 &p, uint32_t grfQuery) const;
    SVec4 GetSurfaceOffset(const SVec4 &p) const;
    bool FIsUnderground(const SVec4 &p) const;
    // Unit normal pointing up, offset n.P0; the zero plane for an id without a tile.
    SVec4 GetTrianglePlane(int32_t id, uint32_t grfQuery) const;
    // The cell where the segment first touches the height field; t its fraction.
    int32_t FindSegmentEntry(const SVec4 &start, const SVec4 &end, float &t) const;
    // One step of the walk: this triangle's plane and exit fraction t, and the next id (-1 at
    // the end of the field).
    int32_t StepSegment(int32_t id, const SVec4 &start, const SVec4 &end, float &t, SVec4 &plane,
                        uint32_t grfQuery) const;
    int32_t GetSurfaceMaterial(int32_t id, const SVec4 &p) const;

    // View constants: the clipmap and nearby-tile blocks from the frame's upload ring and, with
    // an active terrain, this frame's material records; defaults without one.
    static void FillViewConstants(STerrainViewConstants *pconsts, const CView *pview);
    // Binding records of the distinct resident tiles at the four corners 2^levelMin x 10,000
    // units around the view, finest first; the rest of the four records cleared.
    void GatherNearbyTiles(const CView *pview, int32_t levelMin, uint8_t *pbRecords, int32_t *pc) const;
    bool FIsValidTileIndex(int32_t i) const;
    // The patch mesh and the clipmap quad, made on activation.
    void BuildDrawGeometry();
    // The frame's patch tree, rebuilt around the focus after the tile requests: patches near the
    // focus split, down to an eighth of their tile, then onto the finer tile when it is loaded;
    // leaves learn their coarser neighbours.
    void BuildPatchTree();
    void SubdividePatch(int32_t iPatch, float xFocus, float yFocus, float sDetail);
    void LinkPatchNeighbours(int32_t iPatch);
    void FindCoarserNeighbours(int32_t iLeaf, const int32_t aptProbe[4][2], int32_t iPatch);
    // Culls the leaves below iPatch against the planes (and the grid, when given and asked) and
    // lists them near or far of the view position, in visiting order.
    void CollectVisiblePatches(const SFrustumPlanes4 *aplanes4, int32_t cPlanes4, const SVec4 &posView,
                               const SOcclusionGrid *pgrid, int32_t iPatch);
    // Per view that draws the terrain: both lists from the root.
    void PreparePatchesForView(CCommandContext *pctx, const CRenderView *prview);
    int32_t AppendPatch(const STerrainPatch &patch);
    // The view's patch data for the GPU: a binding record and a stitch mask per listed patch
    // (near first, at most 256), then the index generation and draw-argument programs.
    void BuildPatchGpuData(CCommandContext *pctx, const CView *pview);
    // Runs a compute program over x x y x z threads with a constant block from the upload ring.
    static void DispatchWithConstants(STechniqueRef *pref, CCommandContext *pctx, uint32_t x, uint32_t y,
                                      uint32_t z, const uint8_t *pbBlock, uint32_t cbBlock, uint32_t ibBlock);
    // The world height range of a resident tile; wide open until its heights are read back.
    void GetTileHeightRange(int32_t iNode, float *pzMin, float *pzMax) const;

    // The 668-byte constant block of one tile's patch draw for a view (null: none), in the
    // frame's upload ring; its ring offset in *pibRing. Null when the ring is full.
    const uint8_t *BuildPatchConstants(CCommandContext *pctx, const STerrainNodeLoaded *prec,
                                       const STerrainCellRect &rcTile, const CView *pview, uint8_t bOption,
                                       uint32_t *pibRing) const;
    // The distance fade of far patches: (0.7 x, x, x, x), x the near-far distance.
    SVec4 GetFadeRange() const;
    // 0 with terrain detail 0; else the frame's "TerrainPomDepth" when set, else the script's.
    float GetPomDepth() const;
    float GetDataParam() const;

    // The clipmap levels of the current tier, each dirty and queued whole.
    void InitClipmapLevels();
    // Per frame from the world update: picks at most two levels to draw, queues their
    // rectangles and aims one view per rectangle; nothing without a root tile record.
    void ScheduleClipmapUpdates();
    // Moves level i towards the focus with the lead applied; true when it has rectangles then.
    bool FMoveClipmapLevelWithLead(int32_t i, const SVec4 &focus, const SVec4 &lead);
    // Inside the coverage level's region and both this and last frame's covered area (x, y,
    // bounds included): the clipmap's materials there are drawn.
    bool FIsInsideClipmapCoverage(const SVec4 &pos) const;
    // The level whose region the covered area follows; null without levels.
    const SClipmapLevel *PCoverageLevel() const;
    const SClipmapLevel *PHeightLevel() const;
    // The views and draw lists of the clipmap's draw rectangles: made on activation, freed on
    // deactivation.
    void CreateClipmapViews();
    void FreeClipmapViews();
    // The puddle colour as hue in degrees, saturation and value; the linear colour follows.
    void SetPuddleColor(const SVec4 &hsv);
    SVec4 GetPuddleColor() const { return m_hsvPuddleColor; }

    // A warp marks every tile the terrain holds to be processed again; the marks clear once a
    // frame's commit leaves no loaded tile waiting for its slot or its residency.
    void MarkAllTilesPending()
    {
        m_fTilesPending = m_psamples != nullptr || !m_mapTile.empty() || !m_aryUploadQueue.empty() ||
                          !m_aryUploading.empty();
    }
    bool FHasPendingTiles() const { return m_fTilesPending != 0; }

    STerrainRect m_rcLevel0 = {0, 0, 0, 0};
    uint8_t m_fTilesPending = 0;

    // Tile residency, while active.
    const STerrainNode *m_aNode = nullptr;
    int32_t m_cNode = 0;
    std::vector<int32_t> m_aryTileSlot; // per node: its GPU slot, -1 none
    std::vector<uint8_t> m_aryResident; // per node: 1 while in m_mapTile
    std::unordered_map<STerrainTileKey, int32_t, STerrainTileKeyHash> m_mapTile;
    std::vector<int32_t> m_aryUploadQueue; // loaded, waiting for a slot
    std::vector<int32_t> m_aryUploading;   // recorded this frame
    static constexpr int kcTileRequested = 32;
    int32_t m_aiTileRequested[kcTileRequested] = {};
    int32_t m_cTileRequested = 0;
    STerrainSquare m_ptTileFocus;
    CPackReq *m_preq = nullptr;
    int32_t m_cLevel = 0;
    int32_t m_cPatchLevel = 0;
    float m_fHeightScale = 1.0f;
    float m_fHeightOffset = 0.0f;
    STechniqueRef m_refPatchIndex;    // generates the patch draws' indices
    STechniqueRef m_refPatchDrawArgs; // generates their draw arguments
    STechniqueRef m_refClassify;      // classifies a tile's samples

    // The grid every patch is drawn with, and the unit quad of the draws into the clipmap (a
    // strip of (0, 0), (1, 0), (0, 1), (1, 1)); both made on activation.
    STerrainPatchMesh m_mesh{{0, 0, 0, 0}, {1, 1, 1, 1}, 64, 64};
    SGpuRange m_bufQuad;

    std::vector<STerrainPatch> m_aryPatch;
    std::vector<int32_t> m_aryNear; // leaf patches of the current view
    std::vector<int32_t> m_aryFar;
    std::unordered_map<STerrainRect, STerrainPatchDraw, STerrainRectKeyHash> m_mapPatchDraw;
    std::vector<float> m_aryTileHeightRange; // per node: min and max world height, once resident

    std::vector<SClipmapLevel> m_aryLevel;
    int32_t m_tierClipmap = -1;
    int32_t m_aiUpdateLevel[2] = {};
    int32_t m_cUpdateLevel = 0; // levels drawn this frame
    uint8_t m_fCloseDetailSeen = 0;
    uint8_t m_fRestartSweep = 0;
    int32_t m_iLevelStart = 0; // the round robin's start
    SAabb m_aabbCover = {};     // what the coverage level covers now
    SAabb m_aabbCoverPrev = {}; // and covered the frame before

    // View i and draw list i serve the frame's i-th clipmap draw rectangle.
    static constexpr int kcClipmapView = 12;
    CView *m_apviewClipmap[kcClipmapView] = {};
    int32_t m_cViewClipmap = 0;
    CDrawList *m_apdlClipmap[kcClipmapView] = {};
    int32_t m_cDrawListClipmap = 0;

    // The patch draws' buffers: generated indices (256 patches of 24,576), draw arguments and
    // index counts of 256 patches, and the material table of 64 records.
    CGpuBuffer m_bufPatchIndex;
    CGpuBuffer m_bufPatchDrawArgs;
    CGpuBuffer m_bufPatchIndexCount;
    CGpuBuffer m_bufMaterialTable;

    // Script settings.
    float m_flPuddleThreshold = 0.5f;
    SVec4 m_hsvPuddleColor = {37.0f, 0.5f, 0.2f, 0.0f};
    SVec4 m_rgbPuddleLinear = {};
    float m_flPuddleAlpha = 0.85f;
    float m_flPuddleFringe = 0.05f;
    float m_flPuddleFringeThreshold = 0.7f;
    uint8_t m_fWaterIsBlood = 0;
    SVec4 m_vecTriplanarSlope = {45.0f, 55.0f, 55.0f, 55.0f};
    float m_flUnderwaterBlurStrength = 1.0f;
    float m_flUnderwaterBlurAfter = -1.0f; // read by no terrain code

private:
    int SampleIndex(int32_t x, int32_t y) const;
    SVec4 Corner(int32_t x, int32_t y, uint32_t grfQuery) const;

    const STerrainSamples *m_psamples = nullptr;
};

// The frame's drawn levels are done: their pending rectangles go, their dirty marks clear; a
// requested tier change rebuilds the levels.
void ResetClipmapUpdates();
// While any level of the active terrain waits for its first draw; false without a terrain.
bool FAnyClipmapLevelDirty();
// The terrain detail setting moved to or from the second tier.
void TerrainDetailChanged();

// The active terrain; null while none is active. Terrain queries and passes do nothing then.
extern CTerrain *g_pterrain;
