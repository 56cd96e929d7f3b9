#include "ne/environ/terrain.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainresources.h"
#include "ne/camera/view.h"
#include "ne/render/renderview.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A root of 512 << L cells at the origin over its four children (one level, data child order).
class TerrainPatchTree : public ::testing::Test
{
protected:
    void Build(int32_t L)
    {
        const int32_t c = 512 << L;
        m_aNode.push_back({0, 0, c + 1, c + 1, 0x200, nullptr, 0, {-1, -1, -1, -1}, 0});
        if (L > 0) {
            const int32_t h = c / 2;
            const int32_t ax[4] = {0, h, h, 0}, ay[4] = {0, 0, h, h};
            for (int k = 0; k < 4; ++k) {
                m_aNode[0].aiChild[k] = int32_t(m_aNode.size());
                m_aNode.push_back({ax[k], ay[k], ax[k] + h + 1, ay[k] + h + 1, uint64_t(0x201 + k), nullptr, 0,
                                   {-1, -1, -1, -1}, 0});
            }
        }
        m_data.m_anode = m_aNode.data();
        m_data.m_cNode = int32_t(m_aNode.size());
        g_terrainres.BuildTileTable(&m_data);
        m_terrain.Activate();
    }
    void Load(int32_t iNode) { g_terrainres.m_aryTile[size_t(iNode)].prec = &m_arec[iNode]; }
    void Focus(float x, float y)
    {
        g_terrainres.RemoveFocus(m_idFocus);
        m_idFocus = g_terrainres.AddFocus({x, y, 0, 1});
    }
    void TearDown() override
    {
        g_terrainres.RemoveFocus(m_idFocus);
        for (STerrainTileEntry &entry : g_terrainres.m_aryTile)
            entry.prec = nullptr;
        m_terrain.Deactivate();
        g_terrainres.ClearTileTable();
    }
    std::vector<const STerrainPatch *> Leaves() const
    {
        std::vector<const STerrainPatch *> ap;
        for (const STerrainPatch &patch : m_terrain.m_aryPatch)
            if (patch.FLeaf())
                ap.push_back(&patch);
        return ap;
    }

    std::vector<STerrainNode> m_aNode;
    STerrainData m_data;
    STerrainNodeLoaded m_arec[5];
    CTerrain m_terrain;
    int32_t m_idFocus = -1;
};

} // namespace

TEST_F(TerrainPatchTree, NoRootRecordNoTree)
{
    Build(0);
    Focus(10000, 10000);
    m_terrain.BuildPatchTree();
    EXPECT_TRUE(m_terrain.m_aryPatch.empty());
    CRenderView rview;
    m_terrain.PreparePatchesForView(nullptr, &rview);
    EXPECT_TRUE(m_terrain.m_aryNear.empty() && m_terrain.m_aryFar.empty());
}

// A 512-cell root with the focus at its centre: four 256-cell quarters, sixteen 128-cell
// patches, the four around the centre split again into sixteen 64-cell leaves.
TEST_F(TerrainPatchTree, SplitsAroundTheFocusAndStitchesToCoarserLeaves)
{
    Build(0);
    Load(0);
    Focus(10000.0f, 10000.0f); // cell 256
    m_terrain.BuildPatchTree();
    ASSERT_EQ(m_terrain.m_aryPatch.size(), 37u);
    EXPECT_EQ(m_terrain.m_aryPatch[0].depth, 3);
    const std::vector<const STerrainPatch *> aleaf = Leaves();
    int cFine = 0, cNeighbour = 0;
    for (const STerrainPatch *pleaf : aleaf) {
        const int32_t w = pleaf->x1 - pleaf->x0 - 1;
        EXPECT_EQ(pleaf->depth, w == 64 ? 0 : 1);
        EXPECT_EQ(pleaf->x1 - pleaf->x0, pleaf->y1 - pleaf->y0);
        cFine += w == 64;
        for (int k = 0; k < 4; ++k) {
            const int32_t j = pleaf->aiNeighbour[k];
            if (j < 0)
                continue;
            ++cNeighbour;
            // Only the finer side records a neighbour, one level coarser and a leaf.
            EXPECT_EQ(w, 64);
            EXPECT_TRUE(m_terrain.m_aryPatch[size_t(j)].FLeaf());
            EXPECT_EQ(m_terrain.m_aryPatch[size_t(j)].depth, 1);
        }
    }
    EXPECT_EQ(cFine, 16);
    EXPECT_EQ(aleaf.size(), 28u);
    EXPECT_EQ(cNeighbour, 16); // the fine block's outer edges, four a side
    // The fine block's lowest corner leaf borders coarse leaves below it and left of it.
    for (const STerrainPatch *pleaf : aleaf) {
        if (pleaf->x0 == 128 && pleaf->y0 == 128) {
            EXPECT_EQ(pleaf->aiNeighbour[0], -1);
            EXPECT_EQ(pleaf->aiNeighbour[1], -1);
            ASSERT_GE(pleaf->aiNeighbour[2], 0);
            ASSERT_GE(pleaf->aiNeighbour[3], 0);
            EXPECT_EQ(m_terrain.m_aryPatch[size_t(pleaf->aiNeighbour[2])].y1, 129);
            EXPECT_EQ(m_terrain.m_aryPatch[size_t(pleaf->aiNeighbour[3])].x1, 129);
        }
    }

    // Without planes every leaf is kept; near the view only the four around it.
    CRenderView rview;
    rview.m_viewKind = 1;
    CView view;
    view.m_xformWorld.row[3] = {10000.0f, 10000.0f, 0.0f, 1.0f};
    rview.m_pview = &view;
    m_terrain.PreparePatchesForView(nullptr, &rview);
    EXPECT_EQ(m_terrain.m_aryNear.size(), 4u);
    EXPECT_EQ(m_terrain.m_aryFar.size(), 24u);
    // A plane facing +x at x = 10001 drops the half below it, whole subtrees at once.
    rview.m_cPlanes4 = 1;
    rview.m_aplanes4[0] = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {10001.0f, -1, -1, -1}};
    m_terrain.PreparePatchesForView(nullptr, &rview);
    EXPECT_EQ(m_terrain.m_aryNear.size() + m_terrain.m_aryFar.size(), 14u);
    for (int32_t i : m_terrain.m_aryFar)
        EXPECT_GE(m_terrain.m_aryPatch[size_t(i)].x1 - 1, 256);
}

// A patch that has come down to an eighth of its tile goes on only onto a loaded finer tile.
TEST_F(TerrainPatchTree, FinerTileTakesOverOnlyOnceLoaded)
{
    Build(1);
    Load(0);
    Focus(20000.0f, 20000.0f); // cell 512, the centre
    m_terrain.BuildPatchTree();
    size_t cxMin = 1024;
    for (const STerrainPatch *pleaf : Leaves()) {
        cxMin = std::min(cxMin, size_t(pleaf->x1 - pleaf->x0 - 1));
        EXPECT_EQ(pleaf->pnode, &m_aNode[0]);
    }
    EXPECT_EQ(cxMin, 128u);

    Load(3); // high x, high y
    m_terrain.BuildPatchTree();
    int cOnChild = 0;
    for (const STerrainPatch *pleaf : Leaves()) {
        if (pleaf->pnode == &m_aNode[3]) {
            ++cOnChild;
            EXPECT_GE(pleaf->x0, 512);
            EXPECT_GE(pleaf->y0, 512);
            EXPECT_EQ(pleaf->prec, &m_arec[3]);
        } else {
            EXPECT_GE(pleaf->x1 - pleaf->x0 - 1, 128);
        }
    }
    EXPECT_GT(cOnChild, 0);
}
