#include "ne/environ/terrain.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainresources.h"
#include "ne/camera/view.h"
#include "ne/reflect/classrec.h"
#include "ne/render/commandcontext.h"
#include "ne/render/csfile.h"
#include "ne/render/gpujob.h"
#include "ne/render/renderview.h"
#include "tests/support/loadhook.h"

#include <cstring>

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

namespace {

// The two patch programs, present in the shader pack for the test's length.
struct SPatchPrograms
{
    SPatchPrograms()
    {
        for (int i = 0; i < 2; ++i) {
            apcs[i] = static_cast<SCsFile *>(g_aclassrec[kcidCsFile].m_pfnCreate(nullptr));
            apcs[i]->m_hashName = i == 0 ? 0xb30c29fba4e9e272ull : 0x21f4784d78db20d5ull;
            apcs[i]->m_acThread[0] = 64;
            RunHook(apcs[i], kslotActivate);
        }
    }
    ~SPatchPrograms()
    {
        for (SCsFile *pcs : apcs) {
            RunHook(pcs, kslotDeactivate);
            g_aclassrec[kcidCsFile].m_pfnDestroy(pcs);
        }
    }
    SCsFile *apcs[2];
};

int32_t Word(const SGpuCommand &cmd, uint32_t ib)
{
    int32_t n = 0;
    std::memcpy(&n, cmd.abConst.data() + ib, 4);
    return n;
}

} // namespace

TEST_F(TerrainPatchTree, ViewDataPlacesEachPatchAndRunsBothPrograms)
{
    SPatchPrograms programs;
    Build(0);
    Load(0);
    Focus(10000.0f, 10000.0f);
    m_terrain.BuildPatchTree();
    CRenderView rview;
    rview.m_viewKind = 1;
    CView view;
    view.m_xformWorld.row[3] = {10000.0f, 10000.0f, 0.0f, 1.0f};
    view.m_aplaneFrustum[0] = {0.0f, 0.0f, 1.0f, 5.0f};
    view.m_posRenderOrigin = {0.0f, 0.0f, 2.0f, 0.0f};
    rview.m_pview = &view;
    ResetUploadRing();
    CCommandContext ctx;
    m_terrain.PreparePatchesForView(&ctx, &rview);

    const size_t n = m_terrain.m_aryNear.size() + m_terrain.m_aryFar.size();
    ASSERT_EQ(n, 28u);
    ASSERT_EQ(m_terrain.m_mapPatchDraw.size(), n);
    // Near patches take the first places.
    const STerrainPatch &first = m_terrain.m_aryPatch[size_t(m_terrain.m_aryNear[0])];
    const STerrainPatchDraw &draw = m_terrain.m_mapPatchDraw.at({first.x0, first.y0, first.x1, first.y1});
    EXPECT_EQ(draw.ibArgs, 0u);
    EXPECT_EQ(draw.ibIndices, 0u);
    const STerrainPatch &last = m_terrain.m_aryPatch[size_t(m_terrain.m_aryFar.back())];
    const STerrainPatchDraw &drawLast = m_terrain.m_mapPatchDraw.at({last.x0, last.y0, last.x1, last.y1});
    EXPECT_EQ(drawLast.ibArgs, uint32_t(n - 1) * 32);
    EXPECT_EQ(drawLast.ibIndices, uint32_t(n - 1) * 0xc000);

    std::vector<const SGpuCommand *> apcmd;
    for (const SGpuCommand &cmd : ctx.m_acmd)
        if (cmd.kind == GPUCMDK_Dispatch)
            apcmd.push_back(&cmd);
    ASSERT_EQ(apcmd.size(), 2u);
    EXPECT_EQ(apcmd[0]->au[0], uint32_t(n) * 1024);
    ASSERT_EQ(apcmd[0]->abConst.size(), 356u);
    EXPECT_EQ(Word(*apcmd[0], 32), m_terrain.m_bufPatchIndex.GetUavIndex());
    EXPECT_EQ(Word(*apcmd[0], 48), m_terrain.m_bufPatchIndexCount.GetUavIndex());
    float aflPlane[4];
    std::memcpy(aflPlane, apcmd[0]->abConst.data() + 64, sizeof(aflPlane));
    EXPECT_FLOAT_EQ(aflPlane[3], 5.0f - 2.0f - 2.0f * 39.0625f); // d - n.o - (nz + 1) x cell
    EXPECT_EQ(Word(*apcmd[0], 160), 0);                          // no occlusion
    EXPECT_EQ(apcmd[1]->au[0], uint32_t(n));
    EXPECT_EQ(Word(*apcmd[1], 0), m_terrain.m_bufPatchIndexCount.GetSrvIndex());
    EXPECT_EQ(Word(*apcmd[1], 4), m_terrain.m_bufPatchDrawArgs.GetUavIndex());

    // Past 256 listed patches the rest of the far list is dropped.
    m_terrain.m_aryFar.assign(300, m_terrain.m_aryFar[0]);
    CCommandContext ctxMany;
    m_terrain.BuildPatchGpuData(&ctxMany, &view);
    for (const SGpuCommand &cmd : ctxMany.m_acmd)
        if (cmd.kind == GPUCMDK_Dispatch) {
            EXPECT_EQ(cmd.au[0], 256u * 1024u);
            break;
        }
}
