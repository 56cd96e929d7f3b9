#include "ne/environ/terrain.h"

#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainresources.h"
#include "ne/environ/terrainviewconsts.h"
#include "ne/file/packpager.h"
#include "ne/file/packreq.h"
#include "ne/object/categorysearch.h"
#include "ne/online/hashnames.h"
#include "ne/gfx/gpudevice.h"
#include "ne/render/commandcontext.h"
#include "ne/render/fallbacktextures.h"
#include "ne/render/gpujob.h"
#include "ne/scene/texturetobuffer.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kcCellTile = 512;        // cells across a level-0 tile
constexpr float kflSquare = 20000.0f;      // a focus square, one level-0 tile
constexpr int32_t kcCellSquareMargin = 24; // the focus leaves its square only this far out
constexpr int32_t kclassReqTerrain = 3;
constexpr int kkindSmallTerrainNode = 24;
constexpr int kkindLargeTerrainNode = 25;
constexpr int32_t kstateWanted = 6;
constexpr int32_t kLevelMax = 30; // a damaged extent never shifts past the int range
constexpr uint32_t kcSampleRow = 513;
// The classification's constant block: the tile's texture block, then the grid's size and the
// class buffer's writable view.
constexpr uint32_t kcbSampleBlock = 220;
constexpr uint32_t kibSampleBlockGlobal = 140;
constexpr uint32_t kibSampleBlockGrassType = 156;
constexpr uint32_t kibSampleBlockGrid = 188;
constexpr uint32_t kibSampleBlockClassUav = 204;

int64_t FloorDiv64(int64_t n, int64_t d)
{
    const int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

int32_t HighestBit(int64_t q)
{
    int32_t bit = -1;
    while (q > 0 && bit < kLevelMax) {
        q >>= 1;
        ++bit;
    }
    return bit;
}

// Level 0 holds 513-sample nodes; a node of 512 x 2^L cells is level L.
int32_t LevelOfNode(const STerrainNode &node)
{
    return std::max(0, HighestBit((int64_t(node.x1) - node.x0 - 1) / kcCellTile));
}

void EraseFirst(std::vector<int32_t> &ary, int32_t value)
{
    const auto it = std::find(ary.begin(), ary.end(), value);
    if (it != ary.end())
        ary.erase(it);
}

bool FContains(const std::vector<int32_t> &ary, int32_t value)
{
    return std::find(ary.begin(), ary.end(), value) != ary.end();
}

} // namespace

int32_t TerrainFloor(double v)
{
    if (!(v == v))
        return 0;
    v = std::floor(v);
    return v < -2147483648.0 ? INT32_MIN : v > 2147483647.0 ? INT32_MAX : int32_t(v);
}

void CTerrain::Activate()
{
    g_pterrain = this;
    if (m_preq)
        return; // already active over its nodes
    BuildDrawGeometry();
    CreateClipmapViews();
    m_aNode = g_terrainres.m_aNode;
    m_cNode = m_aNode ? g_terrainres.m_cNode : 0;
    m_aryTileSlot.assign(size_t(m_cNode), -1);
    m_aryResident.assign(size_t(m_cNode), 0);
    m_aryTileHeightRange.assign(size_t(2 * m_cNode), 0.0f);
    for (int32_t i = 0; i < m_cNode; ++i)
        GetTileHeightRange(-1, &m_aryTileHeightRange[size_t(2 * i)], &m_aryTileHeightRange[size_t(2 * i + 1)]);
    m_cLevel = 0;
    m_cPatchLevel = 0;
    if (m_cNode > 0) {
        const int64_t cxRoot = int64_t(m_aNode[0].x1) - m_aNode[0].x0 - 1;
        m_cLevel = 1 + HighestBit(cxRoot / kcCellTile);
        m_cPatchLevel = 1 + HighestBit(cxRoot / 64);
    }
    m_preq = PPackReqNew(&g_packpager, kclassReqTerrain, 0.0f);
    if (m_preq) {
        g_packpager.SetReqState(m_preq, 1);
        g_packpager.InsertReq(m_preq);
    }
    for (int32_t i = 0; i < m_cNode; ++i) {
        if (g_terrainres.PTile(i))
            QueueTileUpload(i);
    }
    if (m_cNode > 0) {
        m_rcLevel0 = {m_aNode[0].x0, m_aNode[0].y0, m_aNode[0].x0, m_aNode[0].y0};
        for (int32_t i = 0; i < m_cNode; ++i) {
            const STerrainNode &node = m_aNode[i];
            if (int64_t(node.x1) - node.x0 != kcCellTile + 1)
                continue;
            m_rcLevel0.xMin = std::min(m_rcLevel0.xMin, node.x0);
            m_rcLevel0.yMin = std::min(m_rcLevel0.yMin, node.y0);
            m_rcLevel0.xMax = std::max(m_rcLevel0.xMax, node.x1);
            m_rcLevel0.yMax = std::max(m_rcLevel0.yMax, node.y1);
        }
    }
    if (const STerrainData *pdata = g_terrainres.m_pdataTerrain) {
        m_fHeightScale = pdata->m_flHeightScale;
        m_fHeightOffset = pdata->m_flHeightOffset;
    }
}

void CTerrain::Deactivate()
{
    // Every slot goes back, including those of tiles whose record is already gone.
    for (int32_t i = 0; i < m_cNode; ++i) {
        if (m_aryTileSlot[size_t(i)] >= 0 || g_terrainres.PTile(i))
            ReleaseTile(i);
    }
    std::vector<int32_t>().swap(m_aryTileSlot);
    std::vector<uint8_t>().swap(m_aryResident);
    std::vector<float>().swap(m_aryTileHeightRange);
    m_aryPatch.clear();
    m_aryNear.clear();
    m_aryFar.clear();
    m_mapTile.clear();
    m_aryUploadQueue.clear();
    m_aryUploading.clear();
    m_cTileRequested = 0;
    m_ptTileFocus = STerrainSquare();
    if (m_preq) {
        g_packpager.RemoveReq(m_preq);
        CBasic *pbasicReq = m_preq;
        m_preq = nullptr;
        DropObjectRef(&pbasicReq);
    }
    FreeClipmapViews();
    m_aNode = nullptr;
    m_cNode = 0;
    if (g_pterrain == this)
        g_pterrain = nullptr;
}

STerrainTileKey CTerrain::GetTileKey(int32_t iNode) const
{
    if (iNode < 0 || iNode >= m_cNode)
        return {};
    const STerrainNode &node = m_aNode[iNode];
    const int32_t L = LevelOfNode(node);
    const int64_t cCell = int64_t(kcCellTile) << L;
    return {L, int32_t(FloorDiv64(int64_t(node.x0) - m_aNode[0].x0, cCell)),
            int32_t(FloorDiv64(int64_t(node.y0) - m_aNode[0].y0, cCell))};
}

int32_t CTerrain::FindTile(int32_t x, int32_t y, STerrainTileKey *pkey, int32_t cSkip) const
{
    if (m_cNode <= 0 || m_mapTile.empty())
        return -1;
    int32_t gx = int32_t(FloorDiv64(int64_t(x) - m_aNode[0].x0, kcCellTile));
    int32_t gy = int32_t(FloorDiv64(int64_t(y) - m_aNode[0].y0, kcCellTile));
    for (int32_t L = 0; L < m_cLevel; ++L) {
        if (L >= cSkip) {
            const STerrainTileKey key = {L, gx, gy};
            const auto it = m_mapTile.find(key);
            if (it != m_mapTile.end()) {
                if (pkey)
                    *pkey = key;
                return it->second;
            }
        }
        gx >>= 1;
        gy >>= 1;
    }
    return -1;
}

const STerrainNodeLoaded *CTerrain::PTileAt(const SVec4 &pos, int32_t cSkip) const
{
    const int32_t iNode = FindTile(TerrainFloor(double(pos.x) / kflTerrainCell),
                                   TerrainFloor(double(pos.y) / kflTerrainCell), nullptr, cSkip);
    return g_terrainres.PTile(iNode);
}

void CTerrain::QueueTileUpload(int32_t iNode)
{
    if (iNode < 0 || iNode >= m_cNode)
        return;
    // A tile queued twice would take two slots and give back one.
    if (m_aryTileSlot[size_t(iNode)] >= 0 || m_aryResident[size_t(iNode)] || FContains(m_aryUploadQueue, iNode) ||
        FContains(m_aryUploading, iNode))
        return;
    m_aryUploadQueue.push_back(iNode);
}

bool CTerrain::UploadTile(const STerrainNodeLoaded *prec, int32_t iNode, CCommandContext *pctx)
{
    const int32_t iSlot = g_terrainres.PopFreeSlot();
    if (iSlot < 0)
        return false;
    m_aryTileSlot[size_t(iNode)] = iSlot;
    STerrainTileSlot &slot = g_terrainres.m_aSlot[iSlot];
    // Without the record or the slot's buffers there is nothing to convert; the slot still
    // marks the tile as taken so its release gives it back.
    if (!pctx || !prec || !slot.bufHeight.FHasResource() || !slot.bufClass.FHasResource())
        return true;

    TextureToBuffer(pctx, &prec->m_aviewLayer[TERRAINLAYER_Height], &slot.bufHeight, 1.0f, m_fHeightScale,
                    m_fHeightOffset, 1);
    slot.bufHeight.CopyToReadback(pctx);

    uint32_t ibRing = 0;
    auto *pbBlock = static_cast<uint8_t *>(PvAllocUploadRing(kcbSampleBlock, &ibRing));
    if (pbBlock) {
        std::memset(pbBlock, 0, kcbSampleBlock);
        FillTileSampleConstants(prec, 1, pbBlock);
        // The front end's global buffer of the classification is not made yet: the null view.
        const int32_t iGlobal = g_device.GetNullSrvIndex();
        std::memcpy(pbBlock + kibSampleBlockGlobal, &iGlobal, 4);
        const CTextureView &viewGrassType = prec->m_aviewLayer[TERRAINLAYER_GrassType].PTexture()
                                                ? prec->m_aviewLayer[TERRAINLAYER_GrassType]
                                                : FallbackTextureBlack();
        const int32_t iGrassType = viewGrassType.GetSrvIndex();
        std::memcpy(pbBlock + kibSampleBlockGrassType, &iGrassType, 4);
        const float aflGrid[4] = {1.0f / kcSampleRow, 1.0f / kcSampleRow, float(kcSampleRow), float(kcSampleRow)};
        std::memcpy(pbBlock + kibSampleBlockGrid, aflGrid, sizeof(aflGrid));
        const int32_t iUav = slot.bufClass.GetUavIndex();
        std::memcpy(pbBlock + kibSampleBlockClassUav, &iUav, 4);
        pctx->Record(GPUCMDK_TransitionState, &slot.bufClass);
        DispatchWithConstants(&m_refClassify, pctx, kcSampleRow, kcSampleRow, 1, pbBlock, kcbSampleBlock, ibRing);
    }
    slot.bufClass.CopyToReadback(pctx);
    return true;
}

const float *CTerrain::PTileHeights(int32_t iNode) const
{
    if (iNode < 0 || size_t(iNode) >= m_aryTileSlot.size() || m_aryTileSlot[size_t(iNode)] < 0)
        return nullptr;
    return static_cast<const float *>(g_terrainres.m_aSlot[m_aryTileSlot[size_t(iNode)]].bufHeight.PMapped());
}

void CTerrain::CommitTileUploads(CCommandContext *pctx)
{
    for (int32_t iNode : m_aryUploading) {
        m_mapTile.emplace(GetTileKey(iNode), iNode);
        m_aryResident[size_t(iNode)] = 1;
        // The heights read back bound the patch boxes of the tile.
        if (const float *afl = PTileHeights(iNode)) {
            const auto [itMin, itMax] = std::minmax_element(afl, afl + size_t(kcSampleRow) * kcSampleRow);
            m_aryTileHeightRange[size_t(2 * iNode)] = *itMin;
            m_aryTileHeightRange[size_t(2 * iNode + 1)] = *itMax;
        }
    }
    m_aryUploading.clear();
    // A tile without a free slot keeps its place in the queue for a later frame.
    std::vector<int32_t> aryWaiting;
    for (int32_t iNode : m_aryUploadQueue) {
        if (UploadTile(g_terrainres.PTile(iNode), iNode, pctx))
            m_aryUploading.push_back(iNode);
        else
            aryWaiting.push_back(iNode);
    }
    m_aryUploadQueue.swap(aryWaiting);
    if (m_aryUploadQueue.empty() && m_aryUploading.empty())
        m_fTilesPending = 0;
}

void CTerrain::ReleaseTile(int32_t iNode)
{
    if (iNode < 0 || iNode >= m_cNode)
        return;
    int32_t &iSlot = m_aryTileSlot[size_t(iNode)];
    if (iSlot >= 0) {
        g_terrainres.PushFreeSlot(iSlot);
        iSlot = -1;
    }
    EraseFirst(m_aryUploadQueue, iNode);
    EraseFirst(m_aryUploading, iNode);
    // Two nodes of damaged data may share a key; only this node's entry goes.
    const auto it = m_mapTile.find(GetTileKey(iNode));
    if (it != m_mapTile.end() && it->second == iNode)
        m_mapTile.erase(it);
    m_aryResident[size_t(iNode)] = 0;
    if (size_t(2 * iNode + 1) < m_aryTileHeightRange.size())
        GetTileHeightRange(-1, &m_aryTileHeightRange[size_t(2 * iNode)], &m_aryTileHeightRange[size_t(2 * iNode + 1)]);
}

void CTerrain::UpdateTileRequests()
{
    if (g_worldmgr.m_cWarp > 0 || !m_preq || m_cNode <= 0)
        return;
    SVec4 pos;
    g_worldmgr.GetFocusPos(&pos);
    STerrainSquare square = m_ptTileFocus;
    const auto squareOf = [&pos] {
        return STerrainSquare{TerrainFloor(double(pos.x) / kflSquare), TerrainFloor(double(pos.y) / kflSquare)};
    };
    if (!square.FSet()) {
        square = squareOf();
    } else {
        const int64_t cx = TerrainFloor(double(pos.x) / kflTerrainCell);
        const int64_t cy = TerrainFloor(double(pos.y) / kflTerrainCell);
        const auto fOut = [](int64_t c, int32_t s) {
            return c < int64_t(s) * kcCellTile - kcCellSquareMargin ||
                   c >= int64_t(s) * kcCellTile + kcCellTile + kcCellSquareMargin + 1;
        };
        if (fOut(cx, square.x) || fOut(cy, square.y))
            square = squareOf();
    }
    const int64_t cxCentre = TerrainFloor((double(square.x) * kflSquare + 10000.0) / kflTerrainCell);
    const int64_t cyCentre = TerrainFloor((double(square.y) * kflSquare + 10000.0) / kflTerrainCell);

    // The root, then every child near the centre; the list grows as it is walked. Each node
    // is listed once, so a damaged tree cannot loop.
    std::vector<int32_t> aryWanted{0};
    std::vector<uint8_t> aryfListed(size_t(m_cNode), 0);
    aryfListed[0] = 1;
    for (size_t k = 0; k < aryWanted.size(); ++k) {
        for (int32_t iChild : m_aNode[aryWanted[k]].aiChild) {
            if (iChild < 0 || iChild >= m_cNode || aryfListed[size_t(iChild)])
                continue;
            const STerrainNode &child = m_aNode[iChild];
            const int64_t half = std::max<int64_t>(kcCellTile, (int64_t(child.x1) - child.x0 - 1) / 2);
            if (child.x0 < cxCentre + half && child.y0 < cyCentre + half && cxCentre - half + 1 < child.x1 &&
                cyCentre - half + 1 < child.y1) {
                aryWanted.push_back(iChild);
                aryfListed[size_t(iChild)] = 1;
            }
        }
    }
    const int32_t iSearch = CategorySearch::GetResultIndex();
    if (iSearch >= 0 && iSearch < m_cNode && !aryfListed[size_t(iSearch)])
        aryWanted.push_back(iSearch);
    // A tree deeper than the request holds gives up its coarsest tiles first.
    if (aryWanted.size() > size_t(kcTileRequested))
        aryWanted.erase(aryWanted.begin(), aryWanted.end() - kcTileRequested);

    if (aryWanted.size() == size_t(m_cTileRequested) &&
        std::equal(aryWanted.begin(), aryWanted.end(), m_aiTileRequested))
        return;
    g_packpager.ClearReqEntries(m_preq);
    m_cTileRequested = 0;
    for (int32_t iNode : aryWanted) {
        const STerrainNode &node = m_aNode[iNode];
        if (node.pszPack)
            RegisterHashName(node.pszPack, true);
        const int kind = LevelOfNode(node) == 0 ? kkindSmallTerrainNode : kkindLargeTerrainNode;
        const int32_t iEntry = g_packpager.AddReqEntry(m_preq, node.hashPack, kind);
        if (iEntry >= 0)
            g_packpager.SetEntryMode(m_preq, iEntry, kstateWanted);
        m_aiTileRequested[m_cTileRequested++] = iNode;
    }
    m_ptTileFocus = square;
}
