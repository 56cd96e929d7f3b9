#include "ne/environ/terrain.h"

#include "ne/camera/view.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainresources.h"
#include "ne/environ/terrainviewconsts.h"
#include "ne/math/bounds.h"
#include "ne/math/occlusiongrid.h"
#include "ne/render/modelinstancelist.h"
#include "ne/render/renderview.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kcPatchReserve = 1024;
constexpr float kflHeightOpen = 1.0e7f;
constexpr float kflDetailScaleMin = 0.1f;

// Distance in x and y from a point to a rectangle; 0 inside.
float DistanceToRect(float x, float y, float x0, float y0, float x1, float y1)
{
    const float dx = x < x0 ? x0 - x : x > x1 ? x - x1 : 0.0f;
    const float dy = y < y0 ? y0 - y : y > y1 ? y - y1 : 0.0f;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

int32_t CTerrain::AppendPatch(const STerrainPatch &patch)
{
    if (m_aryPatch.capacity() < kcPatchReserve)
        m_aryPatch.reserve(kcPatchReserve);
    m_aryPatch.push_back(patch);
    return int32_t(m_aryPatch.size()) - 1;
}

void CTerrain::GetTileHeightRange(int32_t iNode, float *pzMin, float *pzMax) const
{
    if (iNode >= 0 && size_t(2 * iNode + 1) < m_aryTileHeightRange.size()) {
        *pzMin = m_aryTileHeightRange[size_t(2 * iNode)];
        *pzMax = m_aryTileHeightRange[size_t(2 * iNode + 1)];
        return;
    }
    *pzMin = -kflHeightOpen;
    *pzMax = kflHeightOpen;
}

void CTerrain::BuildPatchTree()
{
    UpdateTileRequests();
    m_aryPatch.clear();
    const STerrainNodeLoaded *precRoot = g_terrainres.PTile(0);
    if (m_cNode <= 0 || !precRoot)
        return;
    const STerrainNode &root = m_aNode[0];
    STerrainPatch patch = {&root, precRoot, root.x0, root.y0, root.x1, root.y1, {-1, -1, -1, -1},
                           {-1, -1, -1, -1}, m_cPatchLevel - 1, 0};
    AppendPatch(patch);
    SVec4 focus;
    g_worldmgr.GetFocusPos(&focus);
    const CView *pviewMain = g_worldmgr.m_pviewFirst;
    const float s = pviewMain ? std::max(pviewMain->GetLodScaleA(), kflDetailScaleMin) : 1.0f;
    SubdividePatch(0, focus.x, focus.y, s);
    if (m_aryPatch.size() > 1)
        LinkPatchNeighbours(0);
}

void CTerrain::SubdividePatch(int32_t iPatch, float xFocus, float yFocus, float sDetail)
{
    const STerrainPatch patch = m_aryPatch[size_t(iPatch)];
    const int64_t cxPatch = int64_t(patch.x1) - patch.x0 - 1;
    // Sound data stops at 64 cells; a damaged node narrower than two cells stays a leaf.
    if (cxPatch < 2 || !patch.pnode)
        return;
    const float size = float(cxPatch) * kflTerrainCell;
    const float dist = DistanceToRect(xFocus, yFocus, float(patch.x0) * kflTerrainCell, float(patch.y0) * kflTerrainCell,
                                      float(patch.x1 - 1) * kflTerrainCell, float(patch.y1 - 1) * kflTerrainCell);
    const bool fFar = !(dist / (size * sDetail) < 1.0f);
    const STerrainNode &node = *patch.pnode;
    const STerrainNode *pnodeChild = patch.pnode;
    const STerrainNodeLoaded *precChild = patch.prec;
    if ((int64_t(node.x1) - node.x0 - 1) * 64 < cxPatch * 512) {
        if (fFar)
            return;
    } else {
        const bool fHighX = int64_t(patch.x0) + patch.x1 >= ((int64_t(node.x0) + node.x1) & ~int64_t(1));
        const bool fHighY = (int64_t(patch.y0) + patch.y1) / 2 >= (int64_t(node.y0) + node.y1) / 2;
        const int32_t iChild = node.aiChild[fHighY ? (fHighX ? 2 : 3) : (fHighX ? 1 : 0)];
        if (iChild < 0 || fFar || iChild >= m_cNode || !g_terrainres.PTile(iChild))
            return;
        pnodeChild = &m_aNode[iChild];
        precChild = g_terrainres.PTile(iChild);
    }
    const int32_t h = int32_t(cxPatch / 2);
    const int32_t ax[4] = {patch.x0, patch.x0 + h, patch.x0 + h, patch.x0};
    const int32_t ay[4] = {patch.y0, patch.y0, patch.y0 + h, patch.y0 + h};
    for (int k = 0; k < 4; ++k) {
        const STerrainPatch child = {pnodeChild, precChild, ax[k], ay[k], ax[k] + h + 1, ay[k] + h + 1,
                                     {-1, -1, -1, -1}, {-1, -1, -1, -1}, patch.depth - 1, 0};
        m_aryPatch[size_t(iPatch)].aiChild[k] = int32_t(m_aryPatch.size());
        const int32_t iChildPatch = AppendPatch(child);
        SubdividePatch(iChildPatch, xFocus, yFocus, sDetail);
    }
}

void CTerrain::LinkPatchNeighbours(int32_t iPatch)
{
    const STerrainPatch &patch = m_aryPatch[size_t(iPatch)];
    if (!patch.FLeaf()) {
        const int32_t aiChild[4] = {patch.aiChild[0], patch.aiChild[1], patch.aiChild[2], patch.aiChild[3]};
        for (int32_t iChild : aiChild)
            LinkPatchNeighbours(iChild);
        return;
    }
    const int32_t cx = (patch.x0 + patch.x1) >> 1;
    const int32_t cy = (patch.y0 + patch.y1) >> 1;
    const int32_t h = (patch.x1 - patch.x0 - 1) / 2;
    const int32_t aptProbe[4][2] = {{cx, cy + h}, {cx + h, cy}, {cx, cy - h}, {cx - h, cy}};
    FindCoarserNeighbours(iPatch, aptProbe, 0);
}

void CTerrain::FindCoarserNeighbours(int32_t iLeaf, const int32_t aptProbe[4][2], int32_t iPatch)
{
    if (iPatch == iLeaf)
        return;
    const STerrainPatch &leaf = m_aryPatch[size_t(iLeaf)];
    const STerrainPatch &node = m_aryPatch[size_t(iPatch)];
    if (!(leaf.x0 < node.x1 && leaf.y0 < node.y1 && node.x0 < leaf.x1 && node.y0 < leaf.y1))
        return;
    if (!node.FLeaf()) {
        for (int32_t iChild : node.aiChild)
            FindCoarserNeighbours(iLeaf, aptProbe, iChild);
        return;
    }
    if (node.depth != leaf.depth + 1)
        return;
    for (int k = 0; k < 4; ++k) {
        const int32_t px = aptProbe[k][0], py = aptProbe[k][1];
        if (node.x0 <= px && px < node.x1 && node.y0 <= py && py < node.y1)
            m_aryPatch[size_t(iLeaf)].aiNeighbour[k] = iPatch;
    }
}

void CTerrain::CollectVisiblePatches(const SFrustumPlanes4 *aplanes4, int32_t cPlanes4, const SVec4 &posView,
                                     const SOcclusionGrid *pgrid, int32_t iPatch)
{
    const STerrainPatch &patch = m_aryPatch[size_t(iPatch)];
    SAabb box;
    float zMin, zMax;
    GetTileHeightRange(patch.pnode ? int32_t(patch.pnode - m_aNode) : -1, &zMin, &zMax);
    box.min = {float(patch.x0) * kflTerrainCell, float(patch.y0) * kflTerrainCell, zMin, 0.0f};
    box.max = {float(patch.x1 - 1) * kflTerrainCell, float(patch.y1 - 1) * kflTerrainCell, zMax, 0.0f};
    // Dropped when the box's farthest corner along some plane's normal stays short of it.
    for (int32_t g = 0; g < cPlanes4; ++g) {
        const SFrustumPlanes4 &p = aplanes4[g];
        const float anx[4] = {p.vx.x, p.vx.y, p.vx.z, p.vx.w};
        const float any[4] = {p.vy.x, p.vy.y, p.vy.z, p.vy.w};
        const float anz[4] = {p.vz.x, p.vz.y, p.vz.z, p.vz.w};
        const float ad[4] = {p.vd.x, p.vd.y, p.vd.z, p.vd.w};
        for (int k = 0; k < 4; ++k) {
            const float reach = std::max(anx[k] * box.min.x, anx[k] * box.max.x) +
                                std::max(any[k] * box.min.y, any[k] * box.max.y) +
                                std::max(anz[k] * box.min.z, anz[k] * box.max.z);
            if (reach < ad[k])
                return;
        }
    }
    if (!patch.FLeaf()) {
        const int32_t aiChild[4] = {patch.aiChild[0], patch.aiChild[1], patch.aiChild[2], patch.aiChild[3]};
        for (int32_t iChild : aiChild)
            CollectVisiblePatches(aplanes4, cPlanes4, posView, pgrid, iChild);
        return;
    }
    if (pgrid && !Grid2DSampleBox(box, g_xformIdentity, pgrid))
        return;
    const float dx = std::max({box.min.x - posView.x, posView.x - box.max.x, 0.0f});
    const float dy = std::max({box.min.y - posView.y, posView.y - box.max.y, 0.0f});
    const float dist = std::sqrt(dx * dx + dy * dy);
    (dist > ClipmapNearFarDistance(*this) ? m_aryFar : m_aryNear).push_back(iPatch);
}

void CTerrain::PreparePatchesForView(CCommandContext *pctx, const CRenderView *prview)
{
    m_aryNear.clear();
    m_aryFar.clear();
    m_mapPatchDraw.clear();
    if (m_aryPatch.empty() || !prview)
        return;
    const SVec4 pos = prview->m_pview ? prview->m_pview->GetPos() : SVec4{0, 0, 0, 0};
    // The occlusion grid serves the main view only.
    const SOcclusionGrid *pgrid = prview->m_viewKind == 0 ? PValueIfSet(g_modelInstanceList.m_occlusion) : nullptr;
    CollectVisiblePatches(prview->m_aplanes4, prview->m_cPlanes4, pos, pgrid, 0);
    BuildPatchGpuData(pctx, prview->m_pview);
}
