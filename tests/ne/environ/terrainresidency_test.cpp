#include "ne/environ/environpacks.h"
#include "ne/environ/terrain.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainresources.h"
#include "ne/file/pack.h"
#include "ne/file/packpager.h"
#include "ne/file/packreq.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/render/commandcontext.h"
#include "ne/render/csfile.h"
#include "ne/render/fallbacktextures.h"
#include "ne/render/textureview.h"
#include "ne/render/gpujob.h"
#include "ne/render/meshdeformer.h"
#include "ne/render/rendercontext.h"
#include "ne/scene/texturetobuffer.h"
#include "ne/world/worldmgr.h"
#include "tests/support/loadhook.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A full quadtree of the given depth over cells from (x0, y0): node 0 the root, children in
// the data's order, pack hashes 0x7000 + index.
struct STree
{
    std::vector<STerrainNode> aryNode;
    STerrainData data;

    STree(int32_t x0, int32_t y0, int32_t L)
    {
        aryNode.reserve(size_t(1) << (2 * L + 2));
        Add(x0, y0, L);
        data.m_anode = aryNode.data();
        data.m_cNode = int32_t(aryNode.size());
        data.m_flHeightScale = 2.0f;
        data.m_flHeightOffset = -5.0f;
    }

    int32_t Add(int32_t x0, int32_t y0, int32_t L)
    {
        const int32_t i = int32_t(aryNode.size());
        const int32_t c = 512 << L;
        aryNode.push_back(
            {x0, y0, x0 + c + 1, y0 + c + 1, uint64_t(0x7000 + i), nullptr, 0, {-1, -1, -1, -1}, 0});
        if (L > 0) {
            const int32_t h = c / 2;
            const int32_t aiChild[4] = {Add(x0, y0, L - 1), Add(x0 + h, y0, L - 1),
                                        Add(x0 + h, y0 + h, L - 1), Add(x0, y0 + h, L - 1)};
            for (int k = 0; k < 4; ++k)
                aryNode[size_t(i)].aiChild[k] = aiChild[k];
        }
        return i;
    }
};

class TerrainResidency : public ::testing::Test
{
protected:
    void Activate(const STree &tree)
    {
        CreateFallbackTextures();
        g_terrainres.BuildTileTable(&tree.data);
        m_terrain.Activate();
    }
    void TearDown() override
    {
        g_terrainres.RemoveFocus(m_idFocus);
        m_terrain.Deactivate();
        g_terrainres.ClearTileTable();
    }
    // Recorded in one frame, resident in the next.
    void MakeResident(std::initializer_list<int32_t> aiNode)
    {
        for (int32_t i : aiNode)
            m_terrain.QueueTileUpload(i);
        m_terrain.CommitTileUploads(nullptr);
        m_terrain.CommitTileUploads(nullptr);
    }
    void FocusAtCell(float x, float y)
    {
        g_terrainres.RemoveFocus(m_idFocus);
        m_idFocus = g_terrainres.AddFocus({x * kflTerrainCell + 1.0f, y * kflTerrainCell + 1.0f, 0, 1});
    }
    std::vector<int32_t> Requested() const
    {
        return {m_terrain.m_aiTileRequested, m_terrain.m_aiTileRequested + m_terrain.m_cTileRequested};
    }

    CTerrain m_terrain;
    int32_t m_idFocus = -1;
};

TEST_F(TerrainResidency, ActivationTakesTheDataAndAsksThePager)
{
    STerrainResources res;
    EXPECT_EQ(res.PopFreeSlot(), 31); // the stack starts full, 31 on top
    STree tree(-1024, -1024, 2);      // 21 nodes
    Activate(tree);
    EXPECT_EQ(g_pterrain, &m_terrain);
    EXPECT_EQ(m_terrain.m_cNode, 21);
    EXPECT_EQ(m_terrain.m_cLevel, 3);
    EXPECT_EQ(m_terrain.m_cPatchLevel, 6); // 2048 / 64 = 2^5
    EXPECT_EQ(m_terrain.m_rcLevel0.xMin, -1024);
    EXPECT_EQ(m_terrain.m_rcLevel0.yMax, 1025);
    EXPECT_EQ(m_terrain.m_fHeightScale, 2.0f);
    EXPECT_EQ(m_terrain.m_fHeightOffset, -5.0f);
    ASSERT_NE(m_terrain.m_preq, nullptr);
    EXPECT_EQ(m_terrain.m_preq->m_class, 3);
    EXPECT_EQ(m_terrain.m_preq->m_fListed, 1);
    EXPECT_EQ(m_terrain.m_preq->m_mode, 1);

    m_terrain.Deactivate();
    EXPECT_EQ(g_pterrain, nullptr);
    EXPECT_EQ(m_terrain.m_preq, nullptr);
}

// The finest resident tile wins, a skip count passes over the finer levels, and cells left of
// the root's corner round down to their tile.
TEST_F(TerrainResidency, FindTileTakesTheFinestResidentLevel)
{
    STree tree(-1024, -1024, 2); // 0 root; 1 its low-x low-y child; 2..5 that child's tiles
    Activate(tree);
    EXPECT_EQ(m_terrain.FindTile(0, 0, nullptr, 0), -1); // nothing resident
    MakeResident({0});
    for (auto [x, y] : {std::pair{-1024, -1024}, {0, 0}, {1023, 1023}})
        EXPECT_EQ(m_terrain.FindTile(x, y, nullptr, 0), 0) << x << "," << y;
    EXPECT_EQ(m_terrain.FindTile(1024, 0, nullptr, 0), -1);
    EXPECT_EQ(m_terrain.FindTile(-1025, 0, nullptr, 0), -1);

    MakeResident({1, 4});
    struct SCase
    {
        int32_t x, y, cSkip, iExpected;
        STerrainTileKey key;
    } acase[] = {
        {-1, -1, 0, 4, {0, 1, 1}}, // node 4: cells [-512, 0)
        {-1, -1, 1, 1, {1, 0, 0}},   {-1, -1, 2, 0, {2, 0, 0}},
        {-1, -1, 3, -1, {}},         {-513, -1, 0, 1, {1, 0, 0}}, // node 5 is not resident
        {100, 100, 0, 0, {2, 0, 0}},
    };
    for (const SCase &c : acase) {
        STerrainTileKey key;
        EXPECT_EQ(m_terrain.FindTile(c.x, c.y, &key, c.cSkip), c.iExpected) << c.x << " skip " << c.cSkip;
        if (c.iExpected >= 0) {
            EXPECT_EQ(key, c.key) << c.x << " skip " << c.cSkip;
            EXPECT_EQ(m_terrain.GetTileKey(c.iExpected), c.key);
        }
    }
    EXPECT_EQ(m_terrain.PTileAt({-10.0f, -10.0f, 0, 1}, 0), nullptr); // resident, but no record
}

// Queued, then recorded into a slot, then resident one frame later; released at any point it
// gives its slot back and leaves no trace in the map. Its pack may spawn only while resident.
TEST_F(TerrainResidency, TilesMoveFromQueueToSlotToResident)
{
    STree tree(0, 0, 1);
    Activate(tree);
    const int32_t cFree = g_terrainres.m_cFreeSlot;
    const int32_t iSlotTop = g_terrainres.m_aiFreeSlot[cFree - 1];
    m_terrain.QueueTileUpload(2);
    m_terrain.QueueTileUpload(2); // once only
    EXPECT_EQ(m_terrain.m_aryUploadQueue, std::vector<int32_t>{2});
    m_terrain.CommitTileUploads(nullptr);
    EXPECT_EQ(m_terrain.m_aryTileSlot[2], iSlotTop);
    EXPECT_EQ(m_terrain.m_aryUploading, std::vector<int32_t>{2});
    EXPECT_FALSE(m_terrain.FTileResident(2));
    EXPECT_FALSE(FEnvironPackReady(2));
    EXPECT_EQ(m_terrain.FindTile(600, 10, nullptr, 0), -1);
    m_terrain.CommitTileUploads(nullptr);
    EXPECT_TRUE(m_terrain.FTileResident(2));
    EXPECT_TRUE(FEnvironPackReady(2));
    EXPECT_EQ(m_terrain.FindTile(600, 10, nullptr, 0), 2);
    EXPECT_EQ(g_terrainres.m_cFreeSlot, cFree - 1);

    m_terrain.ReleaseTile(2);
    EXPECT_EQ(m_terrain.m_aryTileSlot[2], -1);
    EXPECT_FALSE(m_terrain.FTileResident(2));
    EXPECT_FALSE(FEnvironPackReady(2));
    EXPECT_EQ(m_terrain.FindTile(600, 10, nullptr, 0), -1);
    EXPECT_EQ(g_terrainres.m_cFreeSlot, cFree);

    // A pack that unloads the frame after its upload was recorded never becomes resident.
    m_terrain.QueueTileUpload(3);
    m_terrain.CommitTileUploads(nullptr);
    m_terrain.ReleaseTile(3);
    m_terrain.CommitTileUploads(nullptr);
    EXPECT_TRUE(m_terrain.m_mapTile.empty());
    EXPECT_TRUE(m_terrain.m_aryUploading.empty());
    EXPECT_EQ(g_terrainres.m_cFreeSlot, cFree);
}

// A warp's marks hold while a loaded tile is not yet resident, and clear with the commit that
// leaves none waiting.
TEST_F(TerrainResidency, PendingMarksClearOnceEveryLoadedTileIsResident)
{
    STree tree(0, 0, 1);
    Activate(tree);
    m_terrain.MarkAllTilesPending();
    EXPECT_FALSE(m_terrain.FHasPendingTiles()) << "no tile to process";
    m_terrain.QueueTileUpload(1);
    m_terrain.MarkAllTilesPending();
    m_terrain.CommitTileUploads(nullptr);
    EXPECT_TRUE(m_terrain.FHasPendingTiles());
    m_terrain.CommitTileUploads(nullptr);
    EXPECT_FALSE(m_terrain.FHasPendingTiles());
    m_terrain.MarkAllTilesPending();
    EXPECT_TRUE(m_terrain.FHasPendingTiles());
    m_terrain.CommitTileUploads(nullptr);
    EXPECT_FALSE(m_terrain.FHasPendingTiles());
}

// A frame whose recording overflowed drops its GPU work: the terrain's marker goes and the
// tiles recorded in it are recorded again; a frame that did not overflow keeps them.
TEST_F(TerrainResidency, GpuResetRecordsTheFramesUploadsAgain)
{
    for (const bool fBusy : {false, true}) {
        SCOPED_TRACE(fBusy);
        STree tree(0, 0, 1);
        Activate(tree);
        m_terrain.QueueTileUpload(1);
        m_terrain.QueueTileUpload(2);
        m_terrain.CommitTileUploads(nullptr);
        int32_t marker = 0;
        g_terrainres.m_pvGpuMarker = &marker;
        g_terrainres.m_iFrameGpuMarker = 7;
        const int32_t stage = g_renderctx.m_stageOverflow;
        // A frame is busy when a recording overflowed, here the mesh deformer's items.
        const auto FRecover = [](bool fOverflow) {
            g_meshdeformer.m_fOverflow.store(fOverflow ? 1 : 0);
            std::vector<CCommandContext *> aryctx;
            const bool fDropped = g_renderctx.FRecoverFrame(&aryctx, 0);
            g_meshdeformer.m_fOverflow.store(0);
            return fDropped;
        };
        EXPECT_EQ(FRecover(fBusy), fBusy);
        if (!fBusy) {
            EXPECT_EQ(m_terrain.m_aryUploading, (std::vector<int32_t>{1, 2}));
            EXPECT_EQ(g_terrainres.m_pvGpuMarker, &marker);
        } else {
            EXPECT_EQ(g_renderctx.m_stageOverflow, stage + 1);
            EXPECT_EQ(g_renderctx.m_fOverflowLastFrame, 1);
            EXPECT_EQ(g_terrainres.m_pvGpuMarker, nullptr);
            EXPECT_EQ(g_terrainres.m_iFrameGpuMarker, -1);
            EXPECT_TRUE(m_terrain.m_aryUploading.empty());
            EXPECT_EQ(m_terrain.m_aryUploadQueue, (std::vector<int32_t>{2, 1}));
            EXPECT_EQ(m_terrain.m_aryTileSlot[1], -1);
            EXPECT_EQ(m_terrain.m_aryTileSlot[2], -1);
            // The next frame without overflow keeps the stage but not the overflow mark.
            EXPECT_FALSE(FRecover(false));
            EXPECT_EQ(g_renderctx.m_stageOverflow, stage + 1);
            EXPECT_EQ(g_renderctx.m_fOverflowLastFrame, 0);
        }
        m_terrain.CommitTileUploads(nullptr);
        m_terrain.CommitTileUploads(nullptr);
        EXPECT_TRUE(m_terrain.FTileResident(1));
        EXPECT_TRUE(m_terrain.FTileResident(2));
        g_terrainres.m_pvGpuMarker = nullptr;
        m_terrain.Deactivate();
        g_terrainres.ClearTileTable();
    }
}

// The frame's begin clears the terrain's per-frame values and its marker.
TEST_F(TerrainResidency, FrameBeginClearsThePerFrameValues)
{
    int32_t marker = 0;
    g_terrainres.m_abFrame[0] = 3;
    g_terrainres.m_abFrame[STerrainResources::kcbFrame - 1] = 4;
    g_terrainres.m_pvGpuMarker = &marker;
    g_terrainres.m_iFrameGpuMarker = 12;
    g_terrainres.BeginFrame();
    for (uint8_t b : g_terrainres.m_abFrame)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(g_terrainres.m_pvGpuMarker, nullptr);
    EXPECT_EQ(g_terrainres.m_iFrameGpuMarker, -1);
}

// With every slot taken a tile waits in the queue rather than becoming resident without one.
TEST_F(TerrainResidency, ATileWaitsForAFreeSlot)
{
    STree tree(0, 0, 1);
    Activate(tree);
    const int32_t cFree = g_terrainres.m_cFreeSlot;
    g_terrainres.m_cFreeSlot = 0;
    m_terrain.QueueTileUpload(1);
    m_terrain.CommitTileUploads(nullptr);
    EXPECT_EQ(m_terrain.m_aryUploadQueue, std::vector<int32_t>{1});
    EXPECT_TRUE(m_terrain.m_aryUploading.empty());
    g_terrainres.m_cFreeSlot = cFree;
    MakeResident({});
    EXPECT_TRUE(m_terrain.FTileResident(1));
}

// The pack listener drives residency: a tile pack's load queues its tile, its unload frees the
// slot; despawning gives back every slot, and without a terrain no tile pack waits.
TEST_F(TerrainResidency, TilePacksQueueAndReleaseTheirTiles)
{
    STree tree(0, 0, 1);
    Activate(tree);
    const int32_t cFree = g_terrainres.m_cFreeSlot;
    CPack pack(0x7000 + 3, 24);
    ASSERT_EQ(pack.m_wBinding, (2u << 16) | 3u);
    g_terrainres.OnPackStateChanged(&pack, 0, 5);
    EXPECT_EQ(m_terrain.m_aryUploadQueue, std::vector<int32_t>{3});
    MakeResident({});
    EXPECT_TRUE(FEnvironPackReady(3));
    g_terrainres.OnPackStateChanged(&pack, 5, 4);
    EXPECT_FALSE(m_terrain.FTileResident(3));
    EXPECT_EQ(g_terrainres.m_cFreeSlot, cFree);

    MakeResident({0, 1});
    m_terrain.Deactivate();
    EXPECT_EQ(g_terrainres.m_cFreeSlot, cFree);
    EXPECT_TRUE(FEnvironPackReady(3));
    g_terrainres.OnPackStateChanged(&pack, 4, 0);
}

// The request follows the focus's 20,000-unit square, keeping it until the focus is 24 cells
// out; a square that wants the same tiles touches nothing.
TEST_F(TerrainResidency, RequestsFollowTheFocusSquareWithAMargin)
{
    STree tree(0, 0, 2); // 0 root; 1, 6, 11, 16 the level-1 tiles; their level-0 tiles follow each
    Activate(tree);
    FocusAtCell(100, 100);
    m_terrain.UpdateTileRequests();
    const std::vector<int32_t> aryWantedA = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(Requested(), aryWantedA);
    EXPECT_EQ(m_terrain.m_ptTileFocus.x, 0);
    ASSERT_EQ(m_terrain.m_preq->m_aryentry.C(), 6);
    EXPECT_EQ(m_terrain.m_preq->m_aryentry[0].kind, 25);
    EXPECT_EQ(m_terrain.m_preq->m_aryentry[1].kind, 25);
    EXPECT_EQ(m_terrain.m_preq->m_aryentry[2].kind, 24);
    EXPECT_EQ(m_terrain.m_preq->m_aryentry[2].hashPack, 0x7002u);
    EXPECT_EQ(m_terrain.m_preq->m_aryentry[2].stateExpected, 6);

    struct SMove
    {
        float x;
        int32_t squareX;
    } amove[] = {{511, 0}, {536, 0}, {537, 1}, {488, 1}, {487, 0}};
    for (const SMove &move : amove) {
        FocusAtCell(move.x, 100);
        m_terrain.UpdateTileRequests();
        EXPECT_EQ(m_terrain.m_ptTileFocus.x, move.squareX) << move.x;
    }
    EXPECT_EQ(Requested(), aryWantedA);

    g_packpager.m_fDirty = 0;
    FocusAtCell(101, 100);
    m_terrain.UpdateTileRequests();
    EXPECT_EQ(g_packpager.m_fDirty, 0) << "the same tiles leave the request alone";
}

TEST_F(TerrainResidency, AWarpHoldsTheRequests)
{
    STree tree(0, 0, 1);
    Activate(tree);
    FocusAtCell(100, 100);
    g_worldmgr.RaiseWarpCounter();
    m_terrain.UpdateTileRequests();
    EXPECT_EQ(m_terrain.m_cTileRequested, 0);
    EXPECT_FALSE(m_terrain.m_ptTileFocus.FSet());
    g_worldmgr.LowerWarpCounter();
    g_terrainres.BeginFrame();
    EXPECT_EQ(m_terrain.m_cTileRequested, 5);
}

} // namespace

// An upload converts the tile's Height layer into its slot with the terrain's scale and offset,
// copies the heights back, classifies every sample when the program is linked and copies the
// classes back; the CPU heights follow the slot until the tile is released.
TEST_F(TerrainResidency, UploadFillsTheSlotAndCopiesItBack)
{
    g_terrainres.Init();
    for (const bool fProgram : {false, true}) {
        SCOPED_TRACE(fProgram);
        SCsFile *pcsfile = nullptr;
        if (fProgram) {
            pcsfile = static_cast<SCsFile *>(g_aclassrec[kcidCsFile].m_pfnCreate(nullptr));
            pcsfile->m_hashName = 0xa4c3b6c8fe917d20ull;
            pcsfile->m_acThread[0] = 8;
            pcsfile->m_acThread[1] = 8;
            RunHook(pcsfile, kslotActivate);
        }
        auto *prec =
            static_cast<STerrainNodeLoaded *>(g_aclassrec[kcidTerrainNodeLoaded].m_pfnCreate(nullptr));
        {
            STree tree(0, 0, 1);
            Activate(tree);
            g_terrainres.m_aryTile[2].prec = prec;
            ResetUploadRing();
            CCommandContext ctx;
            m_terrain.QueueTileUpload(2);
            m_terrain.CommitTileUploads(&ctx);
            const int32_t iSlot = m_terrain.m_aryTileSlot[2];
            ASSERT_GE(iSlot, 0);
            const STerrainTileSlot &slot = g_terrainres.m_aSlot[iSlot];

            std::vector<gpucmdk> arykind;
            for (const SGpuCommand &cmd : ctx.m_acmd)
                arykind.push_back(cmd.kind);
            const std::vector<gpucmdk> arykindWant =
                fProgram ? std::vector<gpucmdk>{GPUCMDK_Pass, GPUCMDK_CopyToReadback, GPUCMDK_TransitionState,
                                                GPUCMDK_Dispatch, GPUCMDK_CopyToReadback}
                         : std::vector<gpucmdk>{GPUCMDK_Pass, GPUCMDK_CopyToReadback, GPUCMDK_TransitionState,
                                                GPUCMDK_CopyToReadback};
            ASSERT_EQ(arykind, arykindWant);

            const SGpuCommand &cmdConvert = ctx.m_acmd[0];
            EXPECT_EQ(cmdConvert.au[0], kScenePassTextureToBuffer);
            EXPECT_EQ(cmdConvert.apv[0], &prec->m_aviewLayer[TERRAINLAYER_Height]);
            EXPECT_EQ(cmdConvert.apv[1], &slot.bufHeight);
            EXPECT_EQ(cmdConvert.afl[0], 1.0f);
            EXPECT_EQ(cmdConvert.afl[1], 2.0f); // the data's height scale
            EXPECT_EQ(cmdConvert.afl[2], -5.0f);
            EXPECT_EQ(ctx.m_acmd[1].apv[0], &slot.bufHeight);
            EXPECT_EQ(ctx.m_acmd[1].au[0], 513u * 513u * 4u);
            EXPECT_EQ(ctx.m_acmd.back().apv[0], &slot.bufClass);
            EXPECT_EQ(ctx.m_acmd.back().au[0], 513u * 513u);
            if (fProgram) {
                const SGpuCommand &cmdClass = ctx.m_acmd[3];
                EXPECT_EQ(cmdClass.au[0], 513u);
                EXPECT_EQ(cmdClass.au[1], 513u);
                EXPECT_EQ(cmdClass.au[2], 1u);
                ASSERT_EQ(cmdClass.abConst.size(), 220u);
                float aflGrid[4];
                std::memcpy(aflGrid, cmdClass.abConst.data() + 188, sizeof(aflGrid));
                EXPECT_EQ(aflGrid[0], 1.0f / 513);
                EXPECT_EQ(aflGrid[3], 513.0f);
                int32_t iUav = 0;
                std::memcpy(&iUav, cmdClass.abConst.data() + 204, 4);
                EXPECT_EQ(iUav, const_cast<CGpuBuffer &>(slot.bufClass).GetUavIndex());
                // The tile's texture block leads, filled for the classification (option 1): no
                // blend layers and no grass types here, so the black fallback stands in.
                const int32_t iBlack = FallbackTextureBlack().GetSrvIndex();
                int32_t aiWord[4];
                for (int k = 0; k < 4; ++k)
                    std::memcpy(&aiWord[k], cmdClass.abConst.data() + std::array{0, 16, 48, 156}[size_t(k)], 4);
                EXPECT_EQ(aiWord[0], m_terrain.m_bufMaterialTable.GetSrvIndex());
                EXPECT_EQ(aiWord[1], iBlack);
                EXPECT_EQ(aiWord[2], iBlack);
                EXPECT_EQ(aiWord[3], iBlack);
                float flOption = -1.0f;
                std::memcpy(&flOption, cmdClass.abConst.data() + 116, 4);
                EXPECT_EQ(flOption, 0.0f);
            }

            ASSERT_NE(m_terrain.PTileHeights(2), nullptr);
            EXPECT_EQ(m_terrain.PTileHeights(2), slot.bufHeight.PMapped());
            EXPECT_EQ(m_terrain.PTileHeights(1), nullptr);
            EXPECT_EQ(m_terrain.PTileHeights(-1), nullptr);
            m_terrain.ReleaseTile(2);
            EXPECT_EQ(m_terrain.PTileHeights(2), nullptr);
            g_terrainres.m_aryTile[2].prec = nullptr;
            m_terrain.Deactivate();
            g_terrainres.ClearTileTable();
        }
        g_aclassrec[kcidTerrainNodeLoaded].m_pfnDestroy(prec);
        if (pcsfile) {
            RunHook(pcsfile, kslotDeactivate);
            g_aclassrec[kcidCsFile].m_pfnDestroy(pcsfile);
        }
    }
}

// The world spawns its terrain definition as the terrain object, whose world-state refresh
// activates it; destroying it gives back its slots and leaves no terrain active.
TEST_F(TerrainResidency, TheSpawnedDefinitionIsTheActiveTerrain)
{
    auto *pdata = static_cast<STerrainData *>(PvCreateClassInstance(kcidTerrainData, nullptr));
    ASSERT_NE(pdata, nullptr);
    SLoData::AddRef(pdata);
    STree tree(0, 0, 1);
    pdata->m_anode = tree.aryNode.data();
    pdata->m_cNode = int32_t(tree.aryNode.size());
    g_terrainres.BuildTileTable(pdata);

    CLo *plo = PLoSpawnComplete(pdata, nullptr, nullptr, nullptr);
    ASSERT_NE(plo, nullptr);
    ASSERT_EQ(plo->ClassId(), kcidTerrain);
    auto *pterrain = static_cast<CTerrain *>(plo);
    EXPECT_EQ(g_pterrain, pterrain);
    EXPECT_EQ(pterrain->m_cNode, 5);
    EXPECT_NE(pterrain->m_preq, nullptr);
    const int32_t cFree = g_terrainres.m_cFreeSlot;
    pterrain->QueueTileUpload(1);
    pterrain->CommitTileUploads(nullptr);
    EXPECT_EQ(g_terrainres.m_cFreeSlot, cFree - 1);

    CLo::Destroy(plo);
    g_worldmgr.ReleaseDestroyedObjects();
    EXPECT_EQ(g_pterrain, nullptr);
    EXPECT_EQ(g_terrainres.m_cFreeSlot, cFree);
    g_terrainres.ClearTileTable();
    pdata->m_anode = nullptr;
    pdata->m_cNode = 0;
    SLoData::Release(pdata);
}
