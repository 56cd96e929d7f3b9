#include "ne/camera/view.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainresources.h"
#include "ne/render/commandcontext.h"
#include "ne/scene/copytexturerect.h"
#include "ne/world/worldmgr.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A level-1 root over cells [0, 1025) (40,000 units) with its four level-0 tiles; the camera
// is the world's current view.
class NearbyHeight : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_aNode.push_back({0, 0, 1025, 1025, 0x400, nullptr, 0, {1, 2, 3, 4}, 0});
        const int32_t ax[4] = {0, 512, 512, 0}, ay[4] = {0, 0, 512, 512};
        for (int k = 0; k < 4; ++k)
            m_aNode.push_back({ax[k], ay[k], ax[k] + 513, ay[k] + 513, uint64_t(0x401 + k), nullptr, 0,
                               {-1, -1, -1, -1}, 0});
        m_data.m_anode = m_aNode.data();
        m_data.m_cNode = 5;
        g_terrainres.BuildTileTable(&m_data);
        g_terrainres.ResetNearby();
        for (int32_t &level : g_terrainres.m_aiNearbyLevel)
            level = -1;
        m_terrain.Activate();
        m_pviewSaved = g_worldmgr.m_pviewCur;
        g_worldmgr.m_pviewCur = &m_view;
        Camera(20000.0f, 20000.0f);
    }
    void TearDown() override
    {
        g_worldmgr.m_pviewCur = m_pviewSaved;
        g_terrainres.ResetNearby();
        for (STerrainTileEntry &entry : g_terrainres.m_aryTile)
            entry.prec = nullptr;
        m_terrain.Deactivate();
        g_terrainres.ClearTileTable();
    }
    void Camera(float x, float y) { m_view.m_xformWorld.row[3] = {x, y, 0.0f, 1.0f}; }
    void Resident(int32_t iNode, bool f)
    {
        g_terrainres.m_aryTile[size_t(iNode)].prec = f ? &m_arec[iNode] : nullptr;
        if (f)
            m_terrain.m_mapTile[m_terrain.GetTileKey(iNode)] = iNode;
        else
            m_terrain.m_mapTile.erase(m_terrain.GetTileKey(iNode));
    }
    // The copies one frame records: destination x0, y0 and the source's first texel column.
    struct SCopy
    {
        int32_t x0, y0;
        float u0, w;
        bool fClear;
    };
    std::vector<SCopy> Frame()
    {
        CCommandContext ctx;
        g_terrainres.UpdateNearbyHeight(&ctx);
        std::vector<SCopy> acopy;
        for (const SGpuCommand &cmd : ctx.m_acmd) {
            if (cmd.kind != GPUCMDK_Pass || cmd.au[0] != kScenePassCopyTextureRect)
                continue;
            SCopyTextureRectParams params;
            std::memcpy(&params, cmd.abConst.data(), sizeof(params));
            EXPECT_EQ(cmd.apv[1], &g_terrainres.m_texNearbyHeight);
            acopy.push_back({params.aiDst[0], params.aiDst[1], params.aflSrc[0], params.aflSrc[2] - params.aflSrc[0],
                             params.aflAdd[0] == -10000.0f});
        }
        return acopy;
    }

    std::vector<STerrainNode> m_aNode;
    STerrainData m_data;
    STerrainNodeLoaded m_arec[5];
    CTerrain m_terrain;
    CView m_view;
    CView *m_pviewSaved = nullptr;
};

} // namespace

TEST_F(NearbyHeight, QuadrantsRedrawOnlyWhenTheirContentChanges)
{
    Resident(0, true);
    // First frame: each quadrant holds its part of the root (level 1: 256 texels of it).
    std::vector<SCopy> acopy = Frame();
    ASSERT_EQ(acopy.size(), 4u);
    EXPECT_EQ(acopy[1].x0, 512);
    EXPECT_EQ(acopy[1].u0, 256.0f);
    EXPECT_EQ(acopy[1].w, 256.0f);
    EXPECT_FALSE(acopy[0].fClear);
    EXPECT_TRUE(Frame().empty()); // a still camera costs nothing

    // A finer tile for quadrant 3 (high x, high y) is drawn; losing it again draws nothing.
    Resident(3, true);
    acopy = Frame();
    ASSERT_EQ(acopy.size(), 1u);
    EXPECT_EQ(acopy[0].x0, 512);
    EXPECT_EQ(acopy[0].y0, 512);
    EXPECT_EQ(acopy[0].w, 512.0f);
    EXPECT_EQ(g_terrainres.m_aiNearbyLevel[3], 0);
    Resident(3, false);
    EXPECT_TRUE(Frame().empty());

    // The box runs between the four squares' centres (10,000 to 30,000) grown by 1,000: 999
    // units past it keeps the block; 1,001 moves it, and the quadrants past the terrain clear.
    Camera(30000.0f + 999.0f, 20000.0f);
    EXPECT_TRUE(Frame().empty());
    Camera(30000.0f + 1001.0f, 20000.0f);
    acopy = Frame();
    ASSERT_EQ(acopy.size(), 4u);
    int cClear = 0;
    for (const SCopy &copy : acopy)
        cClear += copy.fClear;
    EXPECT_EQ(cClear, 2);
    EXPECT_EQ(g_terrainres.m_xNearby, 1);

    // New terrain data: every quadrant is drawn again.
    Camera(20000.0f, 20000.0f);
    Frame();
    g_terrainres.ResetNearby();
    EXPECT_EQ(Frame().size(), 4u);
}
