#include "ne/cine/polycutplayer.h"
#include "ne/converse/conversepacks.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/core/jobmgr.h"
#include "ne/core/stream.h"
#include "ne/core/vmem.h"
#include "ne/environ/grassparametersdata.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainnodeloaded.h"
#include "ne/environ/terrainresources.h"
#include "ne/file/archivemgr.h"
#include "ne/file/faop.h"
#include "ne/file/streamassetquery.h"
#include "ne/file/texman.h"
#include "ne/file/texman_manifest.h"
#include "ne/file/texman_read.h"
#include "ne/file/texmeshwriter.h"
#include "ne/file/texturestreamprefetch.h"
#include "ne/gfx/gpudevice.h"
#include "ne/object/so.h"
#include "ne/online/hashnames.h"
#include "ne/render/globset.h"
#include "ne/render/graphicssettings.h"
#include "ne/render/meshpart.h"
#include "ne/render/rendersettings.h"
#include "ne/render/shader.h"
#include "ne/render/textureview.h"
#include "ne/script/splicethread.h"
#include "ne/world/proxyfiledata.h"
#include "ne/world/worldmgr.h"
#include "tests/ne/file/installdir.h"
#include "tests/ne/file/packfixture.h"
#include "tests/ne/script/splicetest.h"
#include "tools/sampleworld/sampleworld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

constexpr uint8_t kformatRgba8 = 0; // four bytes a texel

STexmanTextureDesc TextureDesc(uint64_t key, uint16_t cx, uint8_t cLevel, uint8_t grf = 0)
{
    STexmanTextureDesc desc;
    desc.key = key;
    desc.format = kformatRgba8;
    desc.grfConfig = 1;
    desc.dx = desc.dy = cx;
    desc.dz = 1;
    desc.cLevel = cLevel;
    desc.grf = grf;
    return desc;
}

uint64_t CbChain(uint32_t cx, int cLevel)
{
    uint64_t cb = 0;
    for (int i = 0; i < cLevel; ++i)
        cb += uint64_t(std::max(1u, cx >> i)) * std::max(1u, cx >> i) * 4;
    return cb;
}

STexmanMeshDesc MeshDesc(const char *pszName, uint32_t cbData, std::vector<std::pair<uint8_t, int32_t>> asteps)
{
    STexmanMeshDesc desc;
    desc.strName.AssignSz(pszName);
    desc.ibBase = 4096;
    desc.cbData = cbData;
    desc.cStep = int(asteps.size());
    for (size_t i = 0; i < asteps.size(); ++i)
        desc.astep[i] = {asteps[i].first, asteps[i].second};
    STexmanLod lod;
    lod.key = 0x5000;
    lod.ibBlock = 0;
    lod.cBuffer = 1;
    lod.aibBuffer[0] = 16;
    for (int i = 1; i < kcTexmanLodBufferMax; ++i)
        lod.aibBuffer[i] = -1;
    desc.alod.push_back(lod);
    return desc;
}

class TexmanTest : public ::testing::Test
{
protected:
    void SetUp() override { m_texman.Init(); }
    void TearDown() override { m_texman.Shutdown(); }
    CTexman m_texman;
};

TEST_F(TexmanTest, TailSkipFollowsTheLevelRule)
{
    struct SCase
    {
        uint8_t grf;
        int64_t cbTail;
        uint8_t skipTail;
        uint8_t skipCur;
    } acase[] = {
        {0, -1, 4, CTexman::s_skipNone}, // down to 64 x 64 without a tail
        {2, -1, 11, 11},                  // keeps no tail: may drop to nothing
        {0, int64_t(CbChain(1024, 11) - CbChain(1024, 2)), 2, CTexman::s_skipNone},
        {0, 0, 11, 11},
    };
    uint64_t key = 0x100;
    for (const SCase &c : acase) {
        const STexmanTextureDesc desc = TextureDesc(++key, 1024, 11, c.grf);
        CTexman::STexture *ptex = m_texman.RegisterTexture(0x77, desc, 500, c.cbTail);
        ASSERT_NE(ptex, nullptr);
        const uint16_t itex = m_texman.FHasResource(key);
        EXPECT_EQ(ptex->skipTail, c.skipTail) << int(c.grf) << " " << c.cbTail;
        EXPECT_EQ(m_texman.m_astate[itex].skipCur, c.skipCur);
        EXPECT_EQ(m_texman.m_astate[itex].sizeClass, 10);
        EXPECT_EQ(ptex->aib[0], 500u);
        EXPECT_EQ(ptex->IbEnd(), 500u + CbChain(1024, 11));
    }
}

TEST_F(TexmanTest, ChainsPastTheStagingRingDropTopLevels)
{
    const STexmanTextureDesc desc = TextureDesc(0x200, 4096, 13);
    CTexman::STexture *ptex = m_texman.RegisterTexture(0x77, desc, 100, -1);
    ASSERT_NE(ptex, nullptr);
    EXPECT_EQ(ptex->dx, 2048);
    EXPECT_EQ(ptex->dy, 2048);
    EXPECT_EQ(ptex->cLevel, 12);
    EXPECT_EQ(ptex->aib[0], 100u + 4096u * 4096u * 4u);
    EXPECT_LE(ptex->IbEnd() - ptex->aib[0], CTexman::s_cbStagingRing);
}

TEST_F(TexmanTest, TexturesOfAnotherConfigurationAreNotRegistered)
{
    STexmanTextureDesc desc = TextureDesc(0x300, 64, 7);
    desc.grfConfig = 2;
    EXPECT_EQ(m_texman.RegisterTexture(0x77, desc, 0, -1), nullptr);
    EXPECT_EQ(m_texman.FHasResource(0x300), 0);
}

TEST_F(TexmanTest, OwnerRequestsAndReleases)
{
    m_texman.RegisterTexture(0x77, TextureDesc(0x10, 64, 7), 0, -1);
    m_texman.RegisterTexture(0x77, TextureDesc(0x11, 64, 7), 0, -1);
    CTexman::SOwnerTable *powner = nullptr;

    m_texman.Request(~0ull, 3, &powner);
    EXPECT_EQ(powner, nullptr);
    m_texman.Request(0x999, 3, &powner); // unknown: the table exists, empty
    ASSERT_NE(powner, nullptr);
    EXPECT_TRUE(powner->aitem.empty());

    m_texman.Request(0x10, 3, &powner);
    m_texman.Request(0x11, 2, &powner);
    m_texman.Request(0x10, 6, &powner);
    m_texman.Request(0x10, 1, &powner);
    ASSERT_EQ(powner->aitem.size(), 2u);
    EXPECT_EQ(powner->aitem[0].cls, 6);

    m_texman.Release(0x10, &powner); // the last item takes its place
    ASSERT_NE(powner, nullptr);
    ASSERT_EQ(powner->aitem.size(), 1u);
    EXPECT_EQ(powner->aitem[0].key, 0x11u);
    EXPECT_EQ(powner->mpkeyi.at(0x11), 0);
    m_texman.Release(0x11, &powner);
    EXPECT_EQ(powner, nullptr);
    EXPECT_TRUE(m_texman.m_apowner.empty());

    EXPECT_EQ(m_texman.PResourceAt(0), nullptr);
    EXPECT_EQ(m_texman.FHasResource(0x12345), 0);
}

// A shutdown frees the tables its owners still hold; their pointers must not outlive it, or
// the owner's own free later releases the memory a second time.
TEST_F(TexmanTest, ShutdownClearsTheOwnersPointersToItsTables)
{
    m_texman.RegisterTexture(0x77, TextureDesc(0x10, 64, 7), 0, -1);
    CTexman::SOwnerTable *apowner[2] = {};
    m_texman.Request(0x10, 3, &apowner[0]);
    m_texman.Request(0x10, 3, &apowner[1]);
    ASSERT_NE(apowner[0], nullptr);
    ASSERT_NE(apowner[1], nullptr);
    m_texman.Shutdown();
    EXPECT_EQ(apowner[0], nullptr);
    EXPECT_EQ(apowner[1], nullptr);
    m_texman.FreeOwnerTable(&apowner[0]); // after the shutdown: nothing left to free

    // Restarted, the same owner gets a fresh table.
    m_texman.Init();
    m_texman.RegisterTexture(0x77, TextureDesc(0x10, 64, 7), 0, -1);
    m_texman.Request(0x10, 3, &apowner[0]);
    ASSERT_NE(apowner[0], nullptr);
    EXPECT_EQ(m_texman.m_apowner.size(), 1u);
    m_texman.FreeOwnerTable(&apowner[0]);
    EXPECT_TRUE(m_texman.m_apowner.empty());
}

// A view outside the streamed textures is settled; a streamed one once it is at the skip its
// quality setting forces for its class.
TEST_F(TexmanTest, AViewIsSettledAtItsForcedSkip)
{
    m_texman.m_quality = 0; // classes above size class 10 drop 2 levels
    m_texman.RegisterTexture(0x77, TextureDesc(0x20, 2048, 12), 0, -1);
    const uint16_t itex = m_texman.FHasResource(0x20);
    CTextureView viewOther;
    EXPECT_TRUE(m_texman.FViewSettled(&viewOther));
    EXPECT_TRUE(m_texman.FViewSettled(&m_texman.m_aview[0]));
    m_texman.m_astate[itex].cls = 4;
    const std::pair<uint8_t, bool> askip[] = {
        {CTexman::s_skipNone, false}, {0, false}, {2, true}, {3, false}};
    for (const auto &[skip, fSettled] : askip) {
        m_texman.m_astate[itex].skipCur = skip;
        EXPECT_EQ(m_texman.FViewSettled(&m_texman.m_aview[itex]), fSettled) << int(skip);
    }
    CTextureView *pview = nullptr;
    CTexman::STexture *ptex = nullptr;
    CTexman::STextureParams *pparams = &m_texman.m_aparams.emplace_back();
    EXPECT_TRUE(m_texman.FFindLoaded(0x20, &pview, &ptex, &pparams));
    EXPECT_EQ(pview, &m_texman.m_aview[itex]);
    EXPECT_EQ(ptex, &m_texman.m_atex[itex]);
    EXPECT_EQ(pparams, nullptr); // no points: no parameter block
    EXPECT_FALSE(m_texman.FFindLoaded(0x21, &pview, nullptr, nullptr));
}

// A manifest path past 255 characters is refused, not cut to a name that might exist.
TEST_F(TexmanTest, AManifestPathPast255CharactersIsNotRead)
{
    const std::string strPack(250, 'p');
    m_texman.PManifestForLevel(0x1234, strPack.c_str());
    EXPECT_EQ(m_texman.m_preads->CActive(), 0);
    EXPECT_FALSE(m_texman.FManifestReadPending());
}

TEST_F(TexmanTest, MeshStepsCollapseByPage)
{
    const uint16_t imesh = m_texman.MeshIndex(0x88, "rock.mesh");
    ASSERT_NE(imesh, 0);
    m_texman.RegisterMesh(imesh, MeshDesc("rock.mesh", 200000, {{200, 0}, {100, 10000}, {50, 60000}, {0, 200000}}));
    const CTexman::SMesh &mesh = m_texman.m_amesh[imesh];
    EXPECT_EQ(mesh.aibStepEnd[0], 4096u);
    EXPECT_EQ(mesh.aibStepEnd[1], 4096u + 60000u); // 10,000 and 60,000 both need one page
    EXPECT_EQ(mesh.aThreshold[1], 50);
    EXPECT_EQ(mesh.aibStepEnd[2], 4096u + 200000u);
    EXPECT_EQ(mesh.aThreshold[2], 0);
    EXPECT_EQ(m_texman.m_ameshstate[imesh].thresholdBase, 200);
    EXPECT_NE(mesh.pbBase, nullptr);
    int j = 0;
    EXPECT_EQ(m_texman.CbMeshPrefix(mesh, 120, &j), 0x10000u);
    EXPECT_EQ(j, 1);
    EXPECT_EQ(m_texman.CbMeshPrefix(mesh, 0, &j), 0x40000u);
    // The same short name finds the same mesh.
    EXPECT_EQ(m_texman.MeshIndex(0x89, "rock.other"), imesh);
}

TEST_F(TexmanTest, ProxyPartsBindToTheirMeshesLodAndLetGoWhenUnloaded)
{
    const uint16_t imesh = m_texman.MeshIndex(0x88, "rock.mesh");
    ASSERT_NE(imesh, 0);
    m_texman.RegisterMesh(imesh, MeshDesc("rock.mesh", 200000, {{200, 0}, {0, 200000}}));
    const uint8_t *pbBase = m_texman.m_amesh[imesh].pbBase;
    ASSERT_NE(pbBase, nullptr);

    // The proxy's mesh table: the registered short name and one nobody registered.
    const uint64_t ahashMesh[] = {uint64_t(HashName("rock")), 0x1234};
    enum { kBound, kLodOnly, kNoMesh, kUnknownMesh, kOtherLod, kPastTable, kBigView, kcPart };
    CTexman::SMeshPart apart[kcPart];
    for (CTexman::SMeshPart &part : apart) {
        part.imesh = 0;
        part.keyLod = 0x5000;
        part.threshold = 255;
        part.cIndex = 30;
        part.drawWord = 0xAB000000u;
    }
    apart[kLodOnly].keyLod = 200; // not streamed: never bound
    apart[kNoMesh].imesh = CTexman::SMeshPart::s_imeshNone;
    apart[kUnknownMesh].imesh = 1;
    apart[kOtherLod].keyLod = 0x6000;
    apart[kPastTable].imesh = 7;
    // GPU views over the bound buffers: the first page of the mesh is resident; the big view
    // would reach past it into reserved address space.
    CMeshPart views;
    views.m_asrc[0] = {nullptr, 4, 4};
    apart[kBound].pviews = &views;
    CMeshPart viewsBig;
    viewsBig.m_asrc[0] = {nullptr, 4, 0x10000};
    apart[kBigView].pviews = &viewsBig;
    ASSERT_TRUE(FCommitPages(m_texman.m_amesh[imesh].pbBase, CTexman::s_cbPage));
    m_texman.m_amesh[imesh].cbResident = CTexman::s_cbPage;
    SProxyFileData proxy;
    proxy.m_ahashMesh = ahashMesh;
    proxy.m_cMesh = 2;
    proxy.m_apart = apart;
    proxy.m_cPart = kcPart;
    m_texman.RegisterProxyMeshes(&proxy);
    EXPECT_EQ(views.m_asrc[0].m_pv, pbBase + 16);
    EXPECT_TRUE(views.m_abuf[0].FHasResource());
    EXPECT_EQ(apart[kBigView].grf & CTexman::s_fPartNotResident, 0);
    EXPECT_EQ(viewsBig.m_asrc[0].m_pv, nullptr);
    EXPECT_FALSE(viewsBig.m_abuf[0].FHasResource());

    std::vector<uint16_t> aidSlot;
    for (const CTexman::SMeshPart &part : apart) {
        EXPECT_NE(part.idSlot, 0);
        aidSlot.push_back(part.idSlot);
    }
    std::sort(aidSlot.begin(), aidSlot.end());
    EXPECT_EQ(std::unique(aidSlot.begin(), aidSlot.end()), aidSlot.end());
    EXPECT_EQ(apart[kBound].imesh, imesh);
    EXPECT_EQ(apart[kBound].pbData, pbBase);
    EXPECT_EQ(apart[kBound].apbBuffer[0], pbBase + 16);
    EXPECT_EQ(apart[kBound].apbBuffer[1], nullptr);
    // The mesh is at its base level (200), below the part's threshold: drawable.
    EXPECT_EQ(apart[kBound].grf & CTexman::s_fPartNotResident, 0);
    EXPECT_EQ(apart[kBound].drawWord, 0xAB00000Au);
    EXPECT_EQ(apart[kLodOnly].imesh, imesh);
    EXPECT_EQ(apart[kLodOnly].pbData, nullptr);
    EXPECT_EQ(apart[kNoMesh].imesh, 0);
    EXPECT_EQ(apart[kUnknownMesh].imesh, 0);
    EXPECT_EQ(apart[kPastTable].imesh, 0);
    for (int i : {kUnknownMesh, kOtherLod, kPastTable}) {
        EXPECT_EQ(apart[i].pbData, nullptr) << i;
        EXPECT_NE(apart[i].grf & CTexman::s_fPartNotResident, 0) << i;
        EXPECT_EQ(apart[i].drawWord, 0xAB000000u) << i;
    }
    EXPECT_EQ(m_texman.m_amesh[imesh].apartUser,
              (std::vector<CTexman::SMeshPart *>{&apart[kBound], &apart[kOtherLod], &apart[kBigView]}));

    // A new description moves the mesh: its users are bound again over the new range.
    m_texman.RegisterMesh(imesh, MeshDesc("rock.mesh", 300000, {{200, 0}, {0, 300000}}));
    const uint8_t *pbMoved = m_texman.m_amesh[imesh].pbBase;
    EXPECT_EQ(apart[kBound].pbData, pbMoved);
    EXPECT_NE(apart[kBound].grf & CTexman::s_fPartNotResident, 0);
    EXPECT_FALSE(views.m_abuf[0].FHasResource());

    m_texman.UnregisterProxyMeshes(&proxy);
    EXPECT_TRUE(m_texman.m_amesh[imesh].apartUser.empty());
    for (const CTexman::SMeshPart &part : apart) {
        EXPECT_EQ(part.imesh, CTexman::SMeshPart::s_imeshNone);
        EXPECT_EQ(part.idSlot, 0);
    }
    EXPECT_EQ(apart[kBound].pbData, nullptr);
    EXPECT_NE(apart[kBound].grf & CTexman::s_fPartNotResident, 0);
    EXPECT_EQ(apart[kBound].drawWord, 0xAB000000u);
    // The slot ids went back to the list.
    const uint16_t idAgain = CTexman::TakeId(&m_texman.m_idlPartSlot);
    EXPECT_TRUE(std::binary_search(aidSlot.begin(), aidSlot.end(), idAgain));
}

TEST_F(TexmanTest, PartGroupsResolveFromSlotsAndNamesToSetsAndMeshes)
{
    constexpr uint16_t kEmpty = STexmanPartTable::s_laneEmpty;
    const uint16_t imesh = m_texman.MeshIndex(0x88, "rock.mesh");
    SShader shaderA;
    shaderA.m_idSet = 0x4007;
    SShader shaderNoSet;
    const SShader *apshader[] = {&shaderA, &shaderNoSet, nullptr};
    const uint64_t ahashMesh[] = {0x999, uint64_t(HashName("rock"))};
    uint16_t aimesh[2] = {77, 77};
    STexmanPartGroup agroup[2] = {};
    agroup[0].aidSet[0] = 0;
    agroup[0].aidSet[1] = 1;
    agroup[0].aidSet[2] = kEmpty;
    agroup[0].aidSet[3] = 2;
    agroup[0].aimesh[0] = 1;
    agroup[0].aimesh[1] = 0;
    agroup[0].aimesh[2] = kEmpty;
    agroup[0].aimesh[3] = 1;
    for (int lane = 0; lane < 4; ++lane) {
        agroup[1].aidSet[lane] = uint16_t(9 + lane); // past the shader table
        agroup[1].aimesh[lane] = uint16_t(5 + lane); // past the name table
    }
    STexmanPartTable parts{0, agroup, 2};
    STexmanModelData model{ahashMesh, aimesh, 2, apshader, 3, &parts};
    m_texman.ResolveModelParts(&model);
    EXPECT_EQ(aimesh[0], 0);
    EXPECT_EQ(aimesh[1], imesh);
    EXPECT_EQ(parts.fResolved, 1);
    const uint16_t aidSetWant[4] = {0x4007, 0, 0, 0};
    const uint16_t aimeshWant[4] = {imesh, 0, 0, imesh};
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(agroup[0].aidSet[lane], aidSetWant[lane]) << lane;
        EXPECT_EQ(agroup[0].aimesh[lane], aimeshWant[lane]) << lane;
        EXPECT_EQ(agroup[1].aidSet[lane], 0) << lane;
        EXPECT_EQ(agroup[1].aimesh[lane], 0) << lane;
    }
    // A resolved table holds ids now: a second resolution leaves them.
    m_texman.ResolveModelParts(&model);
    EXPECT_EQ(agroup[0].aidSet[0], 0x4007);

    // Terrain nodes: layer numbers below 257, grass types 257 to 304; meshes never.
    STerrainLayer alayer[2];
    alayer[0].m_idSet = 0x11;
    alayer[1].m_idSet = 0x12;
    STerrainData terrain;
    terrain.m_alayer = alayer;
    terrain.m_cLayer = 2;
    SGrassParametersData grass;
    grass.m_idSet = 0x21;
    const STerrainData *pterrainWas = g_terrainres.m_pdataTerrain;
    g_terrainres.m_pdataTerrain = &terrain;
    g_apgrassType[3] = &grass;
    struct SCase
    {
        uint16_t n;
        uint16_t idSet;
    } acase[] = {{1, 0x12}, {2, 0}, {kEmpty, 0}, {256, 0}, {257 + 3, 0x21}, {257, 0}, {304, 0}, {305, 0}};
    STexmanPartGroup agroupNode[2] = {};
    for (size_t i = 0; i < std::size(acase); ++i) {
        agroupNode[i / 4].aidSet[i % 4] = acase[i].n;
        agroupNode[i / 4].aimesh[i % 4] = 1;
    }
    STerrainNodeLoaded node;
    node.m_parts = {0, agroupNode, 2};
    m_texman.ResolveTerrainNodeParts(&node);
    for (size_t i = 0; i < std::size(acase); ++i) {
        EXPECT_EQ(agroupNode[i / 4].aidSet[i % 4], acase[i].idSet) << acase[i].n;
        EXPECT_EQ(agroupNode[i / 4].aimesh[i % 4], 0) << acase[i].n;
    }
    EXPECT_EQ(node.m_parts.fResolved, 1);
    g_apgrassType[3] = nullptr;
    // Without a terrain the layers give nothing.
    g_terrainres.m_pdataTerrain = nullptr;
    agroupNode[0].aidSet[0] = 1;
    node.m_parts.fResolved = 0;
    m_texman.ResolveTerrainNodeParts(&node);
    EXPECT_EQ(agroupNode[0].aidSet[0], 0);
    g_terrainres.m_pdataTerrain = pterrainWas;
}

TEST_F(TexmanTest, ParameterBlocksKeepThePointsAndTheirLuminance)
{
    STexmanTextureDesc descRed = TextureDesc(0x310, 64, 7, 1);
    STexmanTextureDesc descGreen = TextureDesc(0x311, 64, 7, 1);
    for (int k = 0; k < 9; ++k) {
        descRed.aafl[k][0] = float(k + 1);
        descGreen.aafl[k][1] = float(k + 1);
    }
    const STexmanTextureDesc descDark = TextureDesc(0x312, 64, 7, 1);
    CTexman::STexture *ptexRed = m_texman.RegisterTexture(0x77, descRed, 0, -1);
    CTexman::STexture *ptexGreen = m_texman.RegisterTexture(0x77, descGreen, 0, -1);
    CTexman::STexture *ptexDark = m_texman.RegisterTexture(0x77, descDark, 0, -1);
    ASSERT_TRUE(ptexRed && ptexGreen && ptexDark);
    ASSERT_GE(ptexRed->iParams, 0);
    const CTexman::STextureParams &red = m_texman.m_aparams[size_t(ptexRed->iParams)];
    const CTexman::STextureParams &green = m_texman.m_aparams[size_t(ptexGreen->iParams)];
    const CTexman::STextureParams &dark = m_texman.m_aparams[size_t(ptexDark->iParams)];
    EXPECT_EQ(red.aaflPoint[4][0], 5.0f);
    EXPECT_EQ(red.aaflPoint[4][1], 0.0f);
    // The same coefficients in red and in green differ by the channels' luminance weights.
    int cNonZero = 0;
    for (int i = 0; i < 9; ++i) {
        if (std::fabs(red.aflDerived[i]) < 1e-6f)
            continue;
        ++cNonZero;
        EXPECT_NEAR(red.aflDerived[i] / green.aflDerived[i], 0.2126f / 0.7152f, 1e-4f) << i;
    }
    EXPECT_GT(cNonZero, 0);
    // All dark: the fourth derived value is never 0.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(dark.aflDerived[i], i == 3 ? 1e-10f : 0.0f) << i;
    // Registering again refills the same block.
    const int16_t iParams = ptexRed->iParams;
    EXPECT_EQ(m_texman.RegisterTexture(0x77, descRed, 0, -1)->iParams, iParams);
}

TEST_F(TexmanTest, MeshTableRefusesThe3201stMesh)
{
    char szName[32];
    for (int i = 1; i < CTexman::s_cMeshMax; ++i) {
        std::snprintf(szName, sizeof(szName), "m%d", i);
        ASSERT_NE(m_texman.MeshIndex(uint64_t(i), szName), 0) << i;
    }
    EXPECT_EQ(m_texman.MeshIndex(0x9999, "one_too_many"), 0);
    EXPECT_EQ(m_texman.m_amesh.size(), size_t(CTexman::s_cMeshMax));
    EXPECT_EQ(m_texman.MeshIndex(0x9999, std::string(128, 'x').c_str()), 0);
}

TEST_F(TexmanTest, MaterialSetIdsCarryTheirPage)
{
    uint16_t id = 0;
    for (int i = 0; i < 5; ++i)
        id = m_texman.TakeMaterialSetId(2);
    EXPECT_EQ(id, 0x8005);
    EXPECT_GT(m_texman.m_amatset.size(), size_t(0x8005));
    m_texman.ReturnMaterialSetId(id);
    EXPECT_EQ(m_texman.TakeMaterialSetId(2), 0x8005);
    // A page holds ids 1 to 16,383; the next is refused.
    for (int i = 0; i < CTexman::s_cMaterialSetPerPage; ++i)
        ASSERT_NE(m_texman.TakeMaterialSetId(1), 0) << i;
    EXPECT_EQ(m_texman.TakeMaterialSetId(1), 0);
}

// Ids come in blocks of 1,024 pushed so that the smallest new one goes first; a list that
// cannot create enough below its limit gives none.
TEST_F(TexmanTest, IdListsRefillInBlocksSmallestFirst)
{
    CTexman::SIdList idl;
    std::vector<uint16_t> aid(1500);
    ASSERT_TRUE(m_texman.TakeIds(&idl, 1500, aid.data()));
    EXPECT_EQ(aid[0], 1);
    EXPECT_EQ(aid[1499], 1500);
    EXPECT_EQ(idl.cCreated, 2048u);
    EXPECT_EQ(idl.aid.size(), 548u);
    ASSERT_TRUE(m_texman.TakeIds(&idl, 600, aid.data()));
    EXPECT_EQ(aid[0], 2049); // the new block's smallest, then on up
    EXPECT_EQ(idl.cCreated, 3072u);
    EXPECT_EQ(idl.cFreeLowest, 548u);

    CTexman::SIdList idlSmall;
    idlSmall.idLimit = 1500;
    EXPECT_FALSE(m_texman.TakeIds(&idlSmall, 1501, aid.data()));
    EXPECT_TRUE(idlSmall.aid.empty());
    ASSERT_TRUE(m_texman.TakeIds(&idlSmall, 1500, aid.data()));
    EXPECT_EQ(aid[1499], 1500);
}

// The budget test of a load: headroom for it plus 25 MiB, and once something was uploaded this
// step, at most 25 MiB and 483 uploads in all.
TEST_F(TexmanTest, ALoadIsReservedWithinTheHeadroomAndTheUploadLimits)
{
    m_texman.RegisterTexture(0x77, TextureDesc(0xD5, 256, 9), 0, -1);
    const uint16_t itex = m_texman.FHasResource(0xD5);
    CTexman::STexture &tex = m_texman.m_atex[itex];
    const uint32_t cbTail = tex.CbSkip(tex.skipTail);
    const uint64_t cbNeeded = tex.CbSkip(0);
    constexpr uint64_t kcbBig = 1ull << 32;
    struct SCase
    {
        int32_t cUpload;
        uint64_t cbUpload;
        uint64_t cbHeadroom;
        bool fGpu;
        bool fOk;
    } acase[] = {
        {0, kcbBig, kcbBig, true, true}, // nothing uploaded yet this step
        {1, CTexman::s_cbUploadMax - cbTail, kcbBig, true, true},
        {1, CTexman::s_cbUploadMax - cbTail + 1, kcbBig, true, false},
        {482, 0, kcbBig, true, true},
        {483, 0, kcbBig, true, false},
        {0, 0, cbNeeded + CTexman::s_cbUploadMax, true, true},
        {0, 0, cbNeeded + CTexman::s_cbUploadMax - 1, true, false},
        {0, 0, kcbBig, false, false}, // no GPU texture to re-create
    };
    for (const SCase &c : acase) {
        if (c.fGpu)
            m_texman.RecreateTexture(itex, tex.skipTail);
        else
            m_texman.ResetToDefault(itex);
        m_texman.UnlinkResident(itex);
        tex.cbResident = cbTail;
        m_texman.m_cbResident = 1000 + cbTail;
        m_texman.m_cUpload = c.cUpload;
        m_texman.m_cbUpload = c.cbUpload;
        m_texman.m_cbHeadroom = c.cbHeadroom;
        const bool fOk = m_texman.FReserveTextureLoad(itex, tex.skipTail, 0);
        EXPECT_EQ(fOk, c.fOk) << c.cUpload << " " << c.cbUpload << " " << c.cbHeadroom;
        if (!fOk) {
            EXPECT_EQ(m_texman.m_cUpload, c.cUpload);
            EXPECT_EQ(m_texman.m_cbHeadroom, c.cbHeadroom);
            continue;
        }
        EXPECT_EQ(m_texman.m_cUpload, c.cUpload + 1);
        EXPECT_EQ(m_texman.m_cbUpload, c.cbUpload + cbTail);
        EXPECT_EQ(tex.cbResident, cbNeeded);
        EXPECT_EQ(m_texman.m_cbResident, 1000 + cbNeeded);
        EXPECT_EQ(m_texman.m_cbHeadroom, c.cbHeadroom - cbNeeded);
        EXPECT_EQ(m_texman.m_atex[0].iPrev, itex); // in front of the divider
    }
}

TEST_F(TexmanTest, StagingRingRefusesAWrappedGapTooSmall)
{
    const uint64_t cbRing = CTexman::s_cbStagingRing;
    uint8_t *pbA = m_texman.PbTakeRingBlock(cbRing / 4);
    uint8_t *pbB = m_texman.PbTakeRingBlock(cbRing / 2);
    ASSERT_NE(pbA, nullptr);
    ASSERT_NE(pbB, nullptr);
    EXPECT_EQ(pbB, pbA + cbRing / 4);
    m_texman.FreeRingBlock(pbA);
    uint8_t *pbC = m_texman.PbTakeRingBlock(cbRing / 4 - 64);
    ASSERT_EQ(pbC, pbB + cbRing / 2); // after the last live block
    // 64 bytes left at the end: the next block wraps to the start, before B.
    uint8_t *pbD = m_texman.PbTakeRingBlock(cbRing / 8);
    ASSERT_EQ(pbD, pbA);
    // Wrapped: only the gap up to B counts, though the ring holds more free bytes in all.
    EXPECT_EQ(m_texman.PbTakeRingBlock(cbRing / 8 + 32), nullptr);
    EXPECT_EQ(m_texman.PbTakeRingBlock(cbRing / 8), pbD + cbRing / 8);
}

TEST_F(TexmanTest, PressureRisesOnlyPastTheMargin)
{
    m_texman.m_cbBudget = 0x40000000;
    m_texman.m_pressure = 5;
    m_texman.m_fPressure = true;
    m_texman.m_cbWanted = m_texman.m_cbBudget - CTexman::s_cbPressureMargin;
    m_texman.StepTextures();
    EXPECT_EQ(m_texman.m_pressure, 4);
    EXPECT_FALSE(m_texman.m_fPressure);
    m_texman.m_cbWanted += 1;
    m_texman.StepTextures();
    EXPECT_EQ(m_texman.m_pressure, 5);
    EXPECT_TRUE(m_texman.m_fPressure);
}

// While the world layer publishes its state and a second view is permitted, a falling pressure
// stops at 6.
TEST_F(TexmanTest, APublishedWorldStateHoldsThePressureWithASecondView)
{
    const int iState = 0;
    struct SCase
    {
        bool fPublished;
        bool fPermit;
        uint16_t pressure;
    } acase[] = {{true, true, 6}, {true, false, 2}, {false, true, 2}};
    for (const SCase &c : acase) {
        m_texman.m_cbBudget = 0x40000000;
        m_texman.m_cbWanted = 0;
        m_texman.m_pressure = 3;
        m_texman.m_fSecondViewPermit = c.fPermit;
        g_worldmgr.m_pvPublishedState = c.fPublished ? &iState : nullptr;
        m_texman.StepTextures();
        EXPECT_EQ(m_texman.m_pressure, c.pressure) << c.fPublished << c.fPermit;
    }
    g_worldmgr.m_pvPublishedState = nullptr;
}

TEST(TexmanFlush, TheRenderFrameEndArmsAPendingFlush)
{
    const bool fFlushWas = g_texman.m_fFlush;
    g_texman.m_fFlush = false;
    g_texman.m_fFlushPending = true;
    RenderFrameEnd();
    EXPECT_TRUE(g_texman.m_fFlush);
    EXPECT_FALSE(g_texman.m_fFlushPending);
    g_texman.m_fFlush = fFlushWas;
}

TEST_F(TexmanTest, FlushStaysArmedAfterABudgetCut)
{
    m_texman.NoteMemoryPressure(m_texman.m_cbBudgetStartup / 2);
    EXPECT_FALSE(m_texman.m_fFlush);
    m_texman.ArmFlush();
    EXPECT_TRUE(m_texman.m_fFlush);
    m_texman.ArmFlush();
    m_texman.Step();
    m_texman.Step();
    EXPECT_TRUE(m_texman.m_fFlush);
}

// A texture whose bytes exceed what is left of the load budget stops all loading for the step,
// the first-load list included.
TEST_F(TexmanTest, ALoadPastTheBudgetStopsTheFirstLoadsToo)
{
    const uint64_t hashName = RegisterHashName("budget_big.xtbs", true);
    CTexman::STexture *ptexBig = m_texman.RegisterTexture(hashName, TextureDesc(0xB1, 2048, 12), 0,
                                                          int64_t(CbChain(2048, 12) - CbChain(2048, 5)));
    const uint16_t itexBig = m_texman.FHasResource(ptexBig->key);
    m_texman.m_astate[itexBig].skipCur = ptexBig->skipTail; // the tail is in
    m_texman.m_astate[itexBig].desiredSize = m_texman.m_astate[itexBig].sizeClass;
    m_texman.RegisterTexture(RegisterHashName("budget_small.xtbs", true), TextureDesc(0xB2, 64, 7), 0, -1);
    const uint16_t itexSmall = m_texman.FHasResource(0xB2);
    m_texman.m_astate[itexSmall].desiredSize = m_texman.m_astate[itexSmall].sizeClass;
    ASSERT_EQ(m_texman.m_astate[itexSmall].skipCur, CTexman::s_skipNone);
    const uint64_t cbBig = ptexBig->CbSkip(0);
    ASSERT_GT(cbBig, 16ull << 20);

    struct SCase
    {
        uint64_t cbBudget; // load budget: budget - 30 MiB + 5 MiB
        bool fStop;
    } acase[] = {{64ull << 20, false}, {40ull << 20, true}};
    for (const SCase &c : acase) {
        m_texman.m_cbBudget = c.cbBudget;
        m_texman.m_cbWanted = m_texman.m_cbWantedBeyond = 0;
        m_texman.m_cbRequested = 0;
        m_texman.m_atex[itexSmall].grf = 0;
        m_texman.m_aLoad = {{itexBig, 1.0f}};
        m_texman.m_aitexFirstLoad = {itexSmall};
        m_texman.StepTextures();
        EXPECT_EQ(m_texman.m_fStop, c.fStop) << c.cbBudget;
        // The first load was tried (its read started or its file refused) only without the stop.
        EXPECT_EQ(m_texman.m_atex[itexSmall].grf != 0, !c.fStop) << c.cbBudget;
        EXPECT_GE(m_texman.m_cbRequested, cbBig);
    }
}

// A first load the upload limits refuse leaves the texture showing the default texture.
TEST_F(TexmanTest, ARefusedFirstLoadKeepsTheDefaultTexture)
{
    m_texman.RegisterTexture(RegisterHashName("first_refused.xtbs", true), TextureDesc(0xB3, 64, 7), 0, -1);
    const uint16_t itex = m_texman.FHasResource(0xB3);
    m_texman.m_astate[itex].desiredSize = m_texman.m_astate[itex].sizeClass;
    m_texman.m_cbBudget = 1ull << 32;
    m_texman.m_cbWanted = m_texman.m_cbWantedBeyond = 0;
    m_texman.m_aitexFirstLoad = {itex};
    m_texman.m_cUpload = CTexman::s_cUploadMax; // this step's uploads are used up
    m_texman.StepTextures();
    EXPECT_FALSE(m_texman.m_atex[itex].grf & CTexman::s_fReading);
    EXPECT_EQ(m_texman.m_astate[itex].skipCur, CTexman::s_skipNone);
    EXPECT_EQ(m_texman.m_aview[itex].PTexture(), DefaultTextureView(0).PTexture());
    EXPECT_TRUE(m_texman.m_aringblock.empty());
}

// Evictions bring the head of the unload list down to its targets while the room left is short
// of what is wanted beyond the resident, or always once a flush is armed.
TEST_F(TexmanTest, EvictionsDropToTheTargetWhenShortOrFlushing)
{
    CTexman::STexture *ptex = m_texman.RegisterTexture(0x77, TextureDesc(0xE1, 256, 9), 0, -1);
    const uint16_t itex = m_texman.FHasResource(ptex->key);
    m_texman.RegisterTexture(0x77, TextureDesc(0xE2, 256, 9, 2), 0, -1); // keeps no tail
    const uint16_t itexNoTail = m_texman.FHasResource(0xE2);
    struct SCase
    {
        uint64_t cbWantedBeyond;
        bool fFlush;
        bool fEvicted;
    } acase[] = {{1ull << 40, false, true}, {0, false, false}, {0, true, true}};
    for (const SCase &c : acase) {
        for (uint16_t i : {itex, itexNoTail}) {
            m_texman.RecreateTexture(i, 0);
            CGpuTexture *pgpu = m_texman.m_aview[i].PTexture();
            for (uint32_t ib = 0; ib < pgpu->m_cbCpu; ++ib)
                pgpu->m_pbCpu[ib] = uint8_t(ib * 3 + 1);
            CTexman::STexture &tex = m_texman.m_atex[i];
            m_texman.m_cbResident += tex.CbSkip(0) - tex.cbResident;
            tex.cbResident = tex.CbSkip(0);
            m_texman.m_astate[i].desiredSize = 6; // 64 x 64 wanted: skip 2, the tail
        }
        const uint64_t cbResidentBefore = m_texman.m_cbResident;
        m_texman.m_cbBudget = 8ull << 30;
        m_texman.m_cbWantedBeyond = c.cbWantedBeyond;
        m_texman.m_fFlush = c.fFlush;
        m_texman.m_aUnload = {{itex, 1.0f}, {itexNoTail, 2.0f}};
        m_texman.StepTextures();
        if (!c.fEvicted) {
            EXPECT_EQ(m_texman.m_astate[itex].skipCur, 0);
            EXPECT_EQ(m_texman.m_cbResident, cbResidentBefore);
            continue;
        }
        EXPECT_EQ(m_texman.m_astate[itex].skipCur, 2);
        EXPECT_EQ(m_texman.m_atex[itex].cbResident, ptex->CbSkip(2));
        ASSERT_NE(m_texman.m_aview[itex].PTexture(), nullptr);
        const CGpuTexture *pgpu = m_texman.m_aview[itex].PTexture();
        EXPECT_EQ(pgpu->m_cbCpu, ptex->CbSkip(2));
        // The levels kept keep their contents.
        const uint32_t ibKept = ptex->aib[2] - ptex->aib[0];
        for (uint32_t ib = 0; ib < pgpu->m_cbCpu; ib += 97)
            ASSERT_EQ(pgpu->m_pbCpu[ib], uint8_t((ib + ibKept) * 3 + 1)) << ib;
        // The texture without a tail keeps levels 2 on as well; both hold less in all.
        EXPECT_EQ(m_texman.m_astate[itexNoTail].skipCur, 2);
        EXPECT_EQ(m_texman.m_cbResident, cbResidentBefore - 2 * (ptex->CbSkip(0) - ptex->CbSkip(2)));
    }
    // A target holding no bytes (a short chain that keeps no tail, wanted by nobody) leaves the
    // default texture.
    m_texman.RegisterTexture(0x77, TextureDesc(0xE3, 256, 5, 2), 0, -1);
    const uint16_t itexShort = m_texman.FHasResource(0xE3);
    m_texman.RecreateTexture(itexShort, 0);
    m_texman.m_atex[itexShort].cbResident = m_texman.m_atex[itexShort].CbSkip(0);
    m_texman.m_cbResident += m_texman.m_atex[itexShort].cbResident;
    m_texman.LinkResident(itexShort);
    m_texman.m_fFlush = true;
    m_texman.m_aUnload = {{itexShort, 2.0f}};
    m_texman.StepTextures();
    EXPECT_EQ(m_texman.m_atex[itexShort].cbResident, 0u);
    EXPECT_EQ(m_texman.m_astate[itexShort].skipCur, 5);
    EXPECT_EQ(m_texman.m_aview[itexShort].PTexture(), DefaultTextureView(0).PTexture());
    EXPECT_FALSE(m_texman.FResidentLinked(itexShort));
}

// Mesh evictions drop a mesh to the prefix of its wanted level while the pool is short; a mesh
// wanted finer than its last step ends the walk.
TEST_F(TexmanTest, MeshEvictionsDropToTheWantedPrefix)
{
    const uint16_t imesh = m_texman.MeshIndex(0x8A, "evict.mesh");
    m_texman.RegisterMesh(imesh, MeshDesc("evict.mesh", 300000, {{200, 0}, {120, 80000}, {0, 300000}}));
    CTexman::SMesh &mesh = m_texman.m_amesh[imesh];
    CTexman::SMeshState &state = m_texman.m_ameshstate[imesh];
    struct SCase
    {
        uint8_t levelWanted;
        uint32_t cPageKept;
        uint8_t levelCur;
        uint8_t thresholdLast;
    } acase[] = {{150, 2, 120, 200}, {254, 0, 200, 200}, {50, 5, 0, 120}};
    for (const SCase &c : acase) {
        // Fully resident: five pages, at level 0.
        while (mesh.aipage.size() < 5) {
            mesh.aipage.push_back(m_texman.m_aipageFree.back());
            m_texman.m_aipageFree.pop_back();
        }
        m_texman.m_cbMeshFree -= 5 * CTexman::s_cbPage - mesh.cbResident;
        mesh.cbResident = 5 * CTexman::s_cbPage;
        state.levelCur = 0;
        state.thresholdLast = 120;
        m_texman.m_alevelPublished[imesh] = 0;
        state.levelWanted = c.levelWanted;
        const uint64_t cbFree = m_texman.m_cbMeshFree;
        const size_t cReturn = m_texman.m_aipageReturn.size();
        m_texman.m_cbMeshToAdd = cbFree + 1;
        m_texman.m_aMeshUnload = {{imesh, 1.0f}};
        m_texman.StepMeshes();
        EXPECT_EQ(mesh.cbResident, c.cPageKept * CTexman::s_cbPage) << int(c.levelWanted);
        EXPECT_EQ(mesh.aipage.size(), c.cPageKept);
        EXPECT_EQ(m_texman.m_aipageReturn.size() - cReturn, 5 - c.cPageKept);
        EXPECT_EQ(m_texman.m_cbMeshFree - cbFree, (5 - c.cPageKept) * CTexman::s_cbPage);
        EXPECT_EQ(state.levelCur, c.levelCur);
        EXPECT_EQ(state.thresholdLast, c.thresholdLast);
        EXPECT_EQ(m_texman.m_alevelPublished[imesh], c.levelCur);
    }
}

// A cached file stays open five steps after its last read; at most 32 expired handles go to
// the closing thread in one step, the rest in the next.
TEST_F(TexmanTest, ExpiredFileHandlesCloseOnTheirThread32AStep)
{
    const std::string strPath = qmtest::CleanArchiveFolder() + "/handles.bin";
    qmtest::WriteFile(strPath, "texture bytes");
    CTexmanReadSet &reads = *m_texman.m_preads;
    for (uint64_t hash = 1; hash <= 40; ++hash) {
        CFaFile *pfile = nullptr;
        ASSERT_EQ(
            g_famgr.OpenFile(&pfile, true, strPath.c_str(), 0, kgrfFaPermRead, -1, -1, nullptr, nullptr),
            FASTK_Ok);
        reads.m_mphashhandle[hash] = {pfile, CTexmanReadSet::s_ttlHandle};
    }
    auto closed = [&reads] {
        std::lock_guard<std::mutex> lock(reads.m_mutex);
        return reads.m_cClosed;
    };
    auto waitClosed = [&](int c) {
        for (int i = 0; i < 20000 && closed() < c; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        return closed();
    };
    for (int i = 0; i < CTexmanReadSet::s_ttlHandle; ++i)
        reads.AgeFileHandles();
    EXPECT_EQ(reads.m_mphashhandle.size(), 40u);
    reads.AgeFileHandles();
    EXPECT_EQ(reads.m_mphashhandle.size(), 8u);
    EXPECT_EQ(waitClosed(32), 32);
    reads.AgeFileHandles();
    EXPECT_TRUE(reads.m_mphashhandle.empty());
    EXPECT_EQ(waitClosed(40), 40);
}

// The flag of a step's frame parity is 0 while the step runs and 1 once it is done; the other
// parity's flag keeps the last step's 1.
TEST_F(TexmanTest, FrameParityFlagsMarkEachFinishedStep)
{
    uint32_t *apw[2] = {m_texman.m_apwParity[0], m_texman.m_apwParity[1]};
    ASSERT_NE(apw[0], nullptr);
    ASSERT_NE(apw[0], apw[1]);
    for (int i = 0; i < 3; ++i) {
        m_texman.BeginStep();
        const uint32_t parity = m_texman.m_frame & 1;
        EXPECT_EQ(*apw[parity], 0u);
        EXPECT_EQ(*apw[parity ^ 1], i == 0 ? 0u : 1u);
        m_texman.m_aringcounts.push_back({0, 0, 0});
        m_texman.Step();
        EXPECT_EQ(*apw[(m_texman.m_frame & 1)], 1u);
    }
}

TEST_F(TexmanTest, EachStepTakesTheBudgetAndCapsOfTheQualitySetting)
{
    const int32_t qualityWas = g_graphicssettings.m_textureQuality;
    for (int32_t quality : {0, 3}) {
        g_graphicssettings.m_textureQuality = quality;
        m_texman.Step();
        EXPECT_EQ(m_texman.m_cbBudget, CbTextureBudgetFromQuality(quality));
        EXPECT_EQ(m_texman.QualityDrop(4), quality == 0 ? 2 : 0);
    }
    g_graphicssettings.m_textureQuality = qualityWas;
}

// A manifest of two textures (one without a tail) and one mesh; with fBig a third texture
// whose whole chain is inline takes it past one read chunk.
std::vector<uint8_t> SampleManifest(bool fBig = false)
{
    std::vector<STexmanWriterTexture> atex(2);
    atex[0].strName = "rock_d.xtbs";
    atex[0].desc = TextureDesc(0xA1, 256, 9);
    atex[0].ibData = kibTexmanBundleMips;
    const uint64_t cbTail = CbChain(256, 9) - CbChain(256, 2); // 64 x 64 down
    for (uint64_t i = 0; i < cbTail; ++i)
        atex[0].abTail.push_back(uint8_t(i * 7));
    atex[1].strName = "rock_n.xtbs";
    atex[1].desc = TextureDesc(0xA2, 128, 8);
    atex[1].ibData = kibTexmanBundleMips;
    if (fBig) {
        STexmanTextureDesc desc = TextureDesc(0xA3, 1024, 11);
        std::vector<uint8_t> abMips(CbChain(1024, 11));
        for (size_t ib = 0; ib < abMips.size(); ++ib)
            abMips[ib] = uint8_t(ib * 5 + ib / 1021);
        atex.push_back({"rock_big.xtbs", desc, kibTexmanBundleMips, abMips});
    }
    std::vector<STexmanMeshDesc> amesh = {MeshDesc("rock.smbs", 100000, {{100, 0}, {0, 100000}})};
    return WriteTexmanManifest(atex, amesh);
}

struct SRecords
{
    std::vector<std::tuple<uint64_t, uint8_t, uint8_t, uint32_t, uint32_t>> atex;
    std::vector<std::tuple<uint64_t, uint32_t, uint8_t>> amesh;
    bool operator==(const SRecords &) const = default;
};

SRecords Records(const CTexman &texman)
{
    SRecords rec;
    for (size_t i = 1; i < texman.m_atex.size(); ++i) {
        const CTexman::STexture &tex = texman.m_atex[i];
        rec.atex.emplace_back(tex.key, tex.skipTail, texman.m_astate[i].skipCur, tex.cbResident, tex.IbEnd());
    }
    for (size_t i = 1; i < texman.m_amesh.size(); ++i)
        rec.amesh.emplace_back(texman.m_amesh[i].hashName, texman.m_amesh[i].cbReserved, texman.m_amesh[i].cStep);
    return rec;
}

TEST(TexmanManifest, ChunkSizesRegisterTheSameRecords)
{
    const std::vector<uint8_t> ab = SampleManifest(true);
    ASSERT_GT(ab.size(), CTexmanReadSet::s_cbChunk * 5);
    SRecords recFirst;
    for (uint64_t cbChunk : {uint64_t(1), uint64_t(7), uint64_t(1000), uint64_t(4096), uint64_t(0x100000)}) {
        CTexman texman;
        texman.Init();
        CTexmanManifestParser parser;
        parser.Reset(ab.size(), 10);
        int result = CTexmanManifestParser::kresultMore;
        for (uint64_t ib = 0; ib < ab.size() && result == CTexmanManifestParser::kresultMore; ib += cbChunk) {
            parser.Feed(ab.data() + ib, std::min<uint64_t>(cbChunk, ab.size() - ib));
            result = parser.Step(&texman);
        }
        ASSERT_EQ(result, CTexmanManifestParser::kresultDone) << cbChunk;
        const SRecords rec = Records(texman);
        ASSERT_EQ(rec.atex.size(), 3u);
        ASSERT_EQ(rec.amesh.size(), 1u);
        // The tail is resident at once; the texture without one shows the default texture.
        const uint16_t itex = texman.FHasResource(0xA1);
        EXPECT_EQ(texman.m_astate[itex].skipCur, 2);
        ASSERT_NE(texman.m_aview[itex].PTexture(), nullptr);
        EXPECT_EQ(texman.m_aview[itex].PTexture()->m_pbCpu[7], uint8_t(7 * 7));
        EXPECT_EQ(texman.m_aview[texman.FHasResource(0xA2)].PTexture(), nullptr);
        EXPECT_EQ(texman.m_cbResident, CbChain(256, 9) - CbChain(256, 2) + CbChain(1024, 11));
        const CGpuTexture *pgpuBig = texman.m_aview[texman.FHasResource(0xA3)].PTexture();
        ASSERT_NE(pgpuBig, nullptr);
        EXPECT_EQ(pgpuBig->m_pbCpu[CbChain(1024, 11) - 1],
                  uint8_t((CbChain(1024, 11) - 1) * 5 + (CbChain(1024, 11) - 1) / 1021));
        if (recFirst.atex.empty())
            recFirst = rec;
        EXPECT_EQ(rec, recFirst) << cbChunk;
        texman.Shutdown();
    }
}

TEST(TexmanManifest, DamagedManifestsFailAndKeepWhatWasRegistered)
{
    const std::vector<uint8_t> abGood = SampleManifest();
    struct SCase
    {
        const char *pszWhat;
        size_t ib;
        uint8_t b;
    } acase[] = {
        {"version", 4, 2},
        {"target", 5, 5},
        {"texture count past the bytes left", 35, 0x7f},
        {"format above 23", 40 + 4 + 11 + 16 + 8 + 1, 24}, // first record: name, id, key, type
        {"level count above 16", 40 + 4 + 11 + 16 + 8 + 10, 17},
    };
    for (const SCase &c : acase) {
        std::vector<uint8_t> ab = abGood;
        ab[c.ib] = c.b;
        CTexman texman;
        texman.Init();
        CTexmanManifestParser parser;
        parser.Reset(ab.size(), 10);
        parser.Feed(ab.data(), ab.size());
        EXPECT_EQ(parser.Step(&texman), CTexmanManifestParser::kresultFailed) << c.pszWhat;
        texman.Shutdown();
    }

    // A tail end past the file fails after the meshes were registered: they stay.
    STexmanManifest man;
    ASSERT_TRUE(FReadTexmanManifest(abGood.data(), abGood.size(), &man));
    std::vector<uint8_t> ab = abGood;
    const uint32_t ibTailEndBad = uint32_t(ab.size());
    std::memcpy(&ab[man.atex[0].ibTail - 4], &ibTailEndBad, 4);
    CTexman texman;
    texman.Init();
    CTexmanManifestParser parser;
    parser.Reset(ab.size(), 10);
    parser.Feed(ab.data(), ab.size());
    EXPECT_EQ(parser.Step(&texman), CTexmanManifestParser::kresultFailed);
    EXPECT_EQ(texman.m_amesh.size(), 2u);
    EXPECT_NE(texman.m_amesh[1].pbBase, nullptr);
    texman.Shutdown();
}

TEST(TexmanManifest, NewerStampsWinOverOlderManifests)
{
    const std::vector<uint8_t> ab = SampleManifest();
    CTexman texman;
    texman.Init();
    auto parse = [&](int64_t stamp) {
        CTexmanManifestParser parser;
        parser.Reset(ab.size(), stamp);
        parser.Feed(ab.data(), ab.size());
        return parser.Step(&texman);
    };
    ASSERT_EQ(parse(20), CTexmanManifestParser::kresultDone);
    const uint64_t hash = RegisterHashName("rock_d.xtbs", true);
    EXPECT_EQ(texman.m_mphashstamp.at(hash), 20);
    ASSERT_EQ(parse(10), CTexmanManifestParser::kresultDone);
    EXPECT_EQ(texman.m_mphashstamp.at(hash), 20);
    texman.Shutdown();
}

} // namespace

namespace {

// The sample world's archive, mounted for one test.
class CSampleArchive
{
public:
    CSampleArchive()
    {
        qmtest::EnsurePackMemory();
        const std::string strFolder = qmtest::CleanArchiveFolder();
        std::string strError;
        EXPECT_TRUE(sampleworld::FWriteSampleWorld(strFolder, &strError)) << strError;
        EXPECT_EQ(g_famgr.MountArchive(&m_parchive, true, (strFolder + "/gapack_world.tbarc").c_str(), 0, -1,
                                       nullptr, nullptr),
                  0);
    }
    ~CSampleArchive()
    {
        if (m_parchive) {
            g_famgr.UnmountArchive(m_parchive, true);
            ReleaseUnderOwnerLock(m_parchive);
        }
    }
    CFaArchive *m_parchive = nullptr;
};

// Polls until the manager has no manifest read left.
bool FManifestsRead(CTexman *ptexman)
{
    for (int i = 0; i < 20000 && ptexman->FManifestReadPending(); ++i) {
        ptexman->PollReads();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return !ptexman->FManifestReadPending();
}

TEST(TexmanStreaming, SampleWorldTexturesReachTheirTargetsWithinTheBudget)
{
    CSampleArchive archive;
    ASSERT_NE(archive.m_parchive, nullptr);
    // The mip copies run on this thread first, then as jobs of the workers.
    for (int iPass = 0; iPass < 2; ++iPass) {
        if (iPass == 1)
            PJobManager()->StartWorkers(7);
        CTexman texman;
        texman.Init();
        const char *pszPack = sampleworld::g_asamplepack[sampleworld::kiSamplePackSpawning].pszName;
        const uint64_t hashPack = uint64_t(HashName(pszPack));
        texman.PManifestForLevel(hashPack, pszPack);
        texman.PManifestForLevel(hashPack, pszPack); // still active: no second read
        EXPECT_EQ(texman.m_preads->CActive(), 1);
        ASSERT_TRUE(FManifestsRead(&texman));

        // The tails (64 x 64 down) are resident once the manifest is read.
        CTexman::SOwnerTable *powner = nullptr;
        for (int i = 0; i < sampleworld::kcSampleTexture; ++i) {
            const uint16_t itex = texman.FHasResource(sampleworld::kkeySampleTextureFirst + uint64_t(i));
            ASSERT_NE(itex, 0) << i;
            EXPECT_EQ(texman.m_astate[itex].skipCur, 3);
            texman.Request(sampleworld::kkeySampleTextureFirst + uint64_t(i), 3, &powner);
        }
        EXPECT_EQ(texman.m_amesh.size(), 2u);
        EXPECT_FALSE(texman.FOwnerTexturesReady(powner));

        int cStep = 0;
        for (; cStep < 20000 && !texman.FOwnerTexturesReady(powner); ++cStep) {
            texman.Step();
            EXPECT_LE(texman.m_cUpload, CTexman::s_cUploadMax);
            EXPECT_LE(texman.m_cbResident, texman.m_cbBudget);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_TRUE(texman.FOwnerTexturesReady(powner)) << cStep;
        for (int i = 0; i < sampleworld::kcSampleTexture; ++i) {
            const uint16_t itex = texman.FHasResource(sampleworld::kkeySampleTextureFirst + uint64_t(i));
            EXPECT_EQ(texman.m_astate[itex].skipCur, 0);
            const CGpuTexture *pgpu = texman.m_aview[itex].PTexture();
            ASSERT_NE(pgpu, nullptr);
            const std::vector<uint8_t> abMips = sampleworld::SampleTextureMips(i);
            ASSERT_EQ(pgpu->m_cbCpu, abMips.size());
            EXPECT_TRUE(std::equal(abMips.begin(), abMips.end(), pgpu->m_pbCpu)) << i;
            EXPECT_EQ(texman.m_atex[itex].cbResident, abMips.size());
        }
        texman.FreeOwnerTable(&powner);
        texman.Shutdown();
    }
}

// Asks for a mesh level and runs the mesh step and its reads to their end.
void LoadMeshLevel(CTexman *ptexman, uint16_t imesh, uint8_t level)
{
    ptexman->m_ameshstate[imesh].levelWanted = level;
    ptexman->m_ameshstate[imesh].priority = 1.0f;
    ptexman->JobMeshes();
    ptexman->StepMeshes();
    ptexman->RunCommands();
    for (int i = 0; i < 20000 && (ptexman->m_amesh[imesh].grf & CTexman::s_fReading); ++i) {
        ptexman->PollReads();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Polls until the manager has no read left.
bool FReadsDone(CTexman *ptexman)
{
    for (int i = 0; i < 20000 && ptexman->m_preads->CActive() > 0; ++i) {
        ptexman->PollReads();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return ptexman->m_preads->CActive() == 0;
}

// A texture or mesh data file registers what it describes from its start alone, once per stamp;
// a damaged start is refused.
TEST(TexmanStreaming, BundlesRegisterFromTheStartOfTheirDataFiles)
{
    CSampleArchive archive;
    ASSERT_NE(archive.m_parchive, nullptr);
    CTexman texman;
    texman.Init();
    const uint64_t hashTex = RegisterHashName("sample_0.xtbs", true);
    const CStr strTex = CArchiveMgr::JoinPath(5, "bitmaps/sample_0.xtbs", nullptr);
    ASSERT_TRUE(
        texman.m_preads->StartRead(&texman, kreadkTexmanTextureHead, hashTex, strTex.Psz(), STexmanRead()));
    ASSERT_TRUE(FReadsDone(&texman));
    const uint16_t itex = texman.FHasResource(sampleworld::kkeySampleTextureFirst);
    ASSERT_NE(itex, 0);
    const CTexman::STexture &tex = texman.m_atex[itex];
    EXPECT_EQ(tex.hashName, hashTex);
    EXPECT_EQ(tex.aib[0], kibTexmanBundleMips);
    EXPECT_EQ(tex.skipTail, 3); // 64 x 64 without tail data
    EXPECT_EQ(texman.m_astate[itex].skipCur, CTexman::s_skipNone);
    EXPECT_EQ(tex.IbEnd() - tex.aib[0], sampleworld::SampleTextureMips(0).size());
    // The same file again: not newer, so nothing is registered anew.
    texman.m_astate[itex].skipCur = 7;
    ASSERT_TRUE(
        texman.m_preads->StartRead(&texman, kreadkTexmanTextureHead, hashTex, strTex.Psz(), STexmanRead()));
    ASSERT_TRUE(FReadsDone(&texman));
    EXPECT_EQ(texman.m_astate[itex].skipCur, 7);

    const uint64_t hashMesh = RegisterHashName("sample_mesh.smbs", true);
    const CStr strMesh = CArchiveMgr::JoinPath(5, "meshes/sample_mesh.smbs", nullptr);
    ASSERT_TRUE(
        texman.m_preads->StartRead(&texman, kreadkTexmanMeshHead, hashMesh, strMesh.Psz(), STexmanRead()));
    ASSERT_TRUE(FReadsDone(&texman));
    const uint16_t imesh = texman.MeshIndex(hashMesh, "sample_mesh.smbs");
    ASSERT_NE(imesh, 0);
    EXPECT_EQ(texman.m_amesh[imesh].cbReserved, sampleworld::kcbSampleMesh);
    EXPECT_EQ(texman.m_amesh[imesh].aibStepEnd[0], 4096u);
    EXPECT_EQ(texman.m_ameshstate[imesh].thresholdBase, 200);
    ASSERT_EQ(texman.m_amesh[imesh].alod.size(), 1u);

    // Damaged starts: another code, a data offset past the bytes read.
    std::vector<uint8_t> ab = sampleworld::SampleStreamedFiles()[1].second;
    ASSERT_EQ(ab.size(), kibTexmanBundleMips + sampleworld::SampleTextureMips(0).size());
    struct SCase
    {
        size_t ib;
        uint8_t b;
        int32_t cbRead;
        bool fOk;
    } acase[] = {{0, 'X', 1024, true}, {0, 'Y', 1024, false}, {0, 'X', 1000, false}};
    for (const SCase &c : acase) {
        std::vector<uint8_t> abCase = ab;
        abCase[c.ib] = c.b;
        CMemInStream stream(kgrfStreamDefault);
        stream.SetBlock(uint64_t(c.cbRead), abCase.data(), false, 0);
        EXPECT_EQ(texman.ReadTextureBundle(hashTex, stream, c.cbRead), c.fOk) << c.cbRead;
    }
    texman.Shutdown();
}

// A manifest of several chunks streams through the reader's three buffers with every tail
// whole, and a second manifest waits to be opened until the first is parsed.
TEST(TexmanStreaming, ManifestsOfManyChunksReadOneAtATime)
{
    constexpr int kcTex = 3; // 512 x 512, whole chains inline: about 4 MiB
    std::vector<STexmanWriterTexture> atex(kcTex);
    for (int i = 0; i < kcTex; ++i) {
        atex[size_t(i)].strName = "big_" + std::to_string(i) + ".xtbs";
        atex[size_t(i)].desc = TextureDesc(0xF00 + uint64_t(i), 512, 10);
        atex[size_t(i)].ibData = kibTexmanBundleMips;
        atex[size_t(i)].abTail.resize(CbChain(512, 10));
        for (size_t ib = 0; ib < atex[size_t(i)].abTail.size(); ++ib)
            atex[size_t(i)].abTail[ib] = uint8_t(ib * 13 + ib / 511 + uint64_t(i));
    }
    std::vector<STexmanWriterTexture> atexSmall = {atex[0]};
    atexSmall[0].strName = "small_0.xtbs";
    atexSmall[0].desc.key = 0xF10;
    const std::vector<uint8_t> abBig = WriteTexmanManifest(atex, {});
    const std::vector<uint8_t> abSmall = WriteTexmanManifest(atexSmall, {});
    ASSERT_GT(abBig.size(), 3 * CTexmanReadSet::s_cbChunk);
    qmtest::EnsurePackMemory();
    qmtest::CMountedPacks archive("gapack_bigman.tbarc",
                                  {{"bigman.texmeshman", std::string(abBig.begin(), abBig.end())},
                                   {"smallman.texmeshman", std::string(abSmall.begin(), abSmall.end())}});
    ASSERT_EQ(archive.m_status, 0);

    CTexman texman;
    texman.Init();
    texman.PManifestForLevel(uint64_t(HashName("bigman")), "bigman");
    CTexmanReadSet &reads = *texman.m_preads;
    for (int i = 0; i < 20000 && reads.m_apread[0]->state == kreadsTexmanOpening; ++i) {
        texman.PollReads();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_EQ(reads.m_apread[0]->state, kreadsTexmanReading);
    texman.PManifestForLevel(uint64_t(HashName("smallman")), "smallman");
    ASSERT_EQ(reads.CActive(), 2);
    EXPECT_EQ(reads.m_apread[1]->state, kreadsTexmanOpening);
    ASSERT_TRUE(FManifestsRead(&texman));

    for (int i = 0; i <= kcTex; ++i) {
        const STexmanWriterTexture &rec = i < kcTex ? atex[size_t(i)] : atexSmall[0];
        const uint16_t itex = texman.FHasResource(rec.desc.key);
        ASSERT_NE(itex, 0) << i;
        EXPECT_EQ(texman.m_astate[itex].skipCur, 0) << i;
        const CGpuTexture *pgpu = texman.m_aview[itex].PTexture();
        ASSERT_NE(pgpu, nullptr) << i;
        ASSERT_EQ(pgpu->m_cbCpu, rec.abTail.size());
        EXPECT_TRUE(std::equal(rec.abTail.begin(), rec.abTail.end(), pgpu->m_pbCpu)) << i;
    }
    texman.Shutdown();
}

TEST(TexmanStreaming, MeshesGrowInPlaceStepByStep)
{
    CSampleArchive archive;
    ASSERT_NE(archive.m_parchive, nullptr);
    CTexman texman;
    texman.Init();
    const char *pszPack = sampleworld::g_asamplepack[sampleworld::kiSamplePackSpawning].pszName;
    texman.PManifestForLevel(uint64_t(HashName(pszPack)), pszPack);
    ASSERT_TRUE(FManifestsRead(&texman));
    ASSERT_EQ(texman.m_amesh.size(), 2u);
    const uint16_t imesh = 1;
    const CTexman::SMesh &mesh = texman.m_amesh[imesh];
    const CTexman::SMeshState &state = texman.m_ameshstate[imesh];
    EXPECT_EQ(state.levelCur, 200);
    const size_t cPageFree = texman.m_aipageFree.size();

    // Parts drawable below their thresholds, and one whose LOD the mesh lacks.
    CTexman::SMeshPart apart[3];
    const uint64_t akeyLod[3] = {0x1000, 0x1000, 0x2000};
    const uint8_t athreshold[3] = {150, 50, 150};
    for (int i = 0; i < 3; ++i) {
        apart[i].keyLod = akeyLod[i];
        apart[i].threshold = athreshold[i];
        apart[i].cIndex = 300;
        apart[i].drawWord = 0xAB000000u;
        texman.m_amesh[imesh].apartUser.push_back(&apart[i]);
        texman.BindMeshPart(&apart[i], imesh);
    }
    auto drawable = [&apart] {
        std::vector<bool> af;
        for (const CTexman::SMeshPart &part : apart) {
            const bool f = !(part.grf & CTexman::s_fPartNotResident);
            EXPECT_EQ(part.drawWord, f ? 0xAB000064u : 0xAB000000u);
            af.push_back(f);
        }
        return af;
    };

    LoadMeshLevel(&texman, imesh, 120); // the first step: 70,000 bytes in two pages
    ASSERT_FALSE(mesh.grf & CTexman::s_fFailed);
    EXPECT_EQ(state.levelCur, 100);
    EXPECT_EQ(mesh.cbResident, 2 * CTexman::s_cbPage);
    EXPECT_EQ(mesh.aipage.size(), 2u);
    EXPECT_EQ(drawable(), (std::vector<bool>{true, false, false}));
    LoadMeshLevel(&texman, imesh, 0); // the rest, after what is resident
    EXPECT_EQ(drawable(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(state.levelCur, 0);
    EXPECT_EQ(mesh.cbResident, 4 * CTexman::s_cbPage);
    EXPECT_EQ(texman.m_aipageFree.size(), cPageFree - 4);
    for (uint32_t ib = 0; ib < sampleworld::kcbSampleMesh; ib += 997)
        ASSERT_EQ(mesh.pbBase[ib], uint8_t(ib * 7 + 3)) << ib;

    // A failed read gives back exactly the pages beyond what the current level needs.
    texman.m_ameshstate[imesh].levelCur = 100;
    texman.MeshReadDone(imesh, 1, 1);
    EXPECT_EQ(mesh.cbResident, 2 * CTexman::s_cbPage);
    EXPECT_EQ(mesh.aipage.size(), 2u);
    EXPECT_EQ(texman.m_aipageReturn.size(), 2u);
    EXPECT_TRUE(mesh.grf & CTexman::s_fFailed);
    EXPECT_EQ(mesh.cDecommitPending, 1);
    texman.ClearFailedMarks();
    EXPECT_FALSE(mesh.grf & CTexman::s_fFailed);
    // A mesh with decommits pending is not loaded until they are carried out.
    LoadMeshLevel(&texman, imesh, 0);
    EXPECT_EQ(mesh.cbResident, 2 * CTexman::s_cbPage);
    texman.Step();
    texman.Step();
    EXPECT_EQ(mesh.cDecommitPending, 0);
    EXPECT_EQ(texman.m_aipageFree.size(), cPageFree - 2);
    texman.Shutdown();
}

} // namespace

namespace {

TEST(TexmanJobs, LevelsComeFromTheFloatBits)
{
    const std::pair<float, int32_t> alevel[] = {{1.0f, 0}, {2.0f, 8}, {1.5f, 5}, {512.0f, 72}, {0.5f, -8}};
    for (const auto &[x, level] : alevel)
        EXPECT_EQ(TexmanLevel(x), level) << x;
    const std::pair<float, uint8_t> amesh[] = {{0.0f, 0}, {1280000.0f, 254}, {320000.0f, 127}, {1e9f, 254}};
    for (const auto &[d, level] : amesh)
        EXPECT_EQ(TexmanMeshLevel(d), level) << d;
}

// A scene of textured, meshed instances over a few material sets.
struct SJobScene
{
    std::vector<CTexman::SMaterialTexture> amt;
    std::vector<STexmanPartGroup> agroup;
    std::vector<STexmanGroupBounds> abounds;
    STexmanStreamDesc adesc[3];
    std::vector<int32_t> aiPos;

    void Build(CTexman *ptexman, int cInst)
    {
        constexpr int kcSet = 6;
        amt.resize(kcSet);
        std::vector<uint16_t> aidSet;
        for (int i = 0; i < kcSet; ++i) {
            CTexman::STexture *ptex =
                ptexman->RegisterTexture(0x77, TextureDesc(0x900 + uint64_t(i), uint16_t(256 << (i % 3)), 9 + i % 3), 0, -1);
            amt[size_t(i)] = {ptexman->FHasResource(ptex->key), int16_t(i % 2 ? -4 : 0)};
            const uint16_t idSet = ptexman->TakeMaterialSetId(i % 4);
            ptexman->m_amatset[idSet] = {&amt[size_t(i)], 1};
            aidSet.push_back(idSet);
        }
        const uint16_t imesh = ptexman->MeshIndex(0x99, "job_mesh");
        ptexman->RegisterMesh(imesh, MeshDesc("job_mesh", 300000, {{200, 0}, {120, 80000}, {0, 300000}}));
        agroup.resize(3);
        abounds.resize(3);
        for (int g = 0; g < 3; ++g) {
            for (int lane = 0; lane < 4; ++lane) {
                agroup[size_t(g)].aflDensity[lane] = 0.5f + float(lane);
                agroup[size_t(g)].aflArea[lane] = 1.0f + float(g);
                agroup[size_t(g)].aflDistMin[lane] = 0.1f;
                agroup[size_t(g)].aidSet[lane] = aidSet[size_t((g * 4 + lane) % kcSet)];
                agroup[size_t(g)].aimesh[lane] = lane == 1 ? imesh : 0;
                STexmanGroupBounds &b = abounds[size_t(g)];
                b.aflMinX[lane] = b.aflMinY[lane] = b.aflMinZ[lane] = -1.0f - float(lane);
                b.aflMaxX[lane] = b.aflMaxY[lane] = b.aflMaxZ[lane] = 1.0f + float(lane);
            }
        }
        for (int k = 0; k < 3; ++k)
            adesc[k] = {uint8_t(k), agroup.data(), abounds.data(), 3};
        aiPos.assign(size_t(cInst), -1);
        for (int i = 0; i < cInst; ++i) {
            CTexman::SInstance inst;
            inst.pdesc = &adesc[i % 3 == 2 && i % 7 ? 0 : i % 3];
            inst.cls = uint8_t(i % 6);
            inst.scale = 1.0f + float(i % 3) * 0.5f;
            inst.grf = uint8_t(i % 11 == 0 ? 2 : i % 5 == 0 ? 4 : 0);
            inst.aflXform[12] = float((i * 37) % 400) - 200.0f;
            inst.aflXform[13] = float((i * 53) % 300) - 150.0f;
            inst.aflXform[14] = float(i % 17);
            ptexman->AddInstance(0, &aiPos[size_t(i)], inst);
        }
    }
};

struct SJobResult
{
    std::vector<std::tuple<uint8_t, uint8_t>> atex; // desired size, class
    std::vector<float> aflTex;
    std::vector<uint8_t> amesh;
    std::vector<float> aflMesh;
};

SJobResult Result(const CTexman &texman)
{
    SJobResult res;
    for (size_t i = 1; i < texman.m_astate.size(); ++i) {
        res.atex.emplace_back(texman.m_astate[i].desiredSize, texman.m_astate[i].cls);
        res.aflTex.push_back(texman.m_astate[i].priority);
    }
    for (size_t i = 1; i < texman.m_ameshstate.size(); ++i) {
        res.amesh.push_back(texman.m_ameshstate[i].levelWanted);
        res.aflMesh.push_back(texman.m_ameshstate[i].priority);
    }
    return res;
}

TEST(TexmanJobs, WorkersAgreeWithOneThreadMeasuringEverything)
{
    PJobManager()->StartWorkers(7);
    CTexman texman;
    texman.Init();
    SJobScene scene;
    scene.Build(&texman, 300);
    // Several frames, the view and some instances moving in between, each measured by the
    // workers and then by every job on this thread.
    for (int iFrame = 0; iFrame < 8; ++iFrame) {
        texman.m_aflPosMain[0] = 10.0f + 40.0f * float(iFrame);
        for (size_t i = size_t(iFrame); i < texman.m_ainst.size(); i += 9)
            texman.m_ainst[i].aflXform[13] += 25.0f;
        texman.m_fJobsInline = false;
        texman.SubmitJobs();
        texman.FinishJobs();
        const SJobResult resJobs = Result(texman);
        texman.m_fJobsInline = true;
        texman.SubmitJobs();
        const SJobResult resOne = Result(texman);

        EXPECT_EQ(resJobs.atex, resOne.atex) << iFrame;
        EXPECT_EQ(resJobs.amesh, resOne.amesh) << iFrame;
        ASSERT_EQ(resJobs.aflTex.size(), resOne.aflTex.size());
        // The measure jobs sum in a timing-dependent order: equal within float rounding.
        for (size_t i = 0; i < resJobs.aflTex.size(); ++i)
            EXPECT_NEAR(resJobs.aflTex[i], resOne.aflTex[i], 1e-4f * std::max(1.0f, std::fabs(resOne.aflTex[i])));
        for (size_t i = 0; i < resJobs.aflMesh.size(); ++i)
            EXPECT_NEAR(resJobs.aflMesh[i], resOne.aflMesh[i], 1e-4f * std::max(1.0f, std::fabs(resOne.aflMesh[i])));
        // Something was measured at all.
        EXPECT_NE(std::count(resOne.amesh.begin(), resOne.amesh.end(), CTexman::s_levelUnseen),
                  long(resOne.amesh.size()));
    }
    texman.Shutdown();
}

TEST(TexmanJobs, QualityCapsTheLevelsOfClassesThreeToFive)
{
    CTexman texman;
    texman.Init();
    texman.m_quality = 0;
    CTexman::STexture *ptex = texman.RegisterTexture(0x77, TextureDesc(0xC4, 1024, 11), 0, -1);
    CTexman::SMaterialTexture mt{texman.FHasResource(ptex->key), 0};
    const uint16_t idSet = texman.TakeMaterialSetId(0);
    texman.m_amatset[idSet] = {&mt, 1};
    STexmanPartGroup group = {};
    group.aflDensity[0] = 1e6f; // as near and as dense as it gets
    group.aflArea[0] = 1.0f;
    group.aidSet[0] = idSet;
    STexmanGroupBounds bounds = {};
    const STexmanStreamDesc adesc[] = {{0, &group, &bounds, 1}, {2, &group, &bounds, 1}};
    struct SCase
    {
        uint8_t cls;
        int iDesc;
        uint8_t desired;
    } acase[] = {
        {4, 0, 9},  // 72 eighths: 2^9
        {4, 1, 9},  // fixed priority, capped alike
        {6, 1, 10}, // other classes: up to the size class
        {3, 0, 9},
    };
    for (const SCase &c : acase) {
        int32_t iPos = -1;
        CTexman::SInstance inst;
        inst.pdesc = &adesc[c.iDesc];
        inst.cls = c.cls;
        texman.AddInstance(0, &iPos, inst);
        texman.SubmitJobs();
        texman.FinishJobs();
        EXPECT_EQ(texman.m_astate[mt.itex].desiredSize, c.desired) << int(c.cls) << " " << c.iDesc;
        texman.RemoveInstance(&iPos);
        EXPECT_EQ(iPos, -1);
    }
    texman.Shutdown();
}

TEST(TexmanJobs, RemovingAnInstanceMovesTheLastIntoItsPlace)
{
    CTexman texman;
    texman.Init();
    int32_t aiPos[3] = {-1, -1, -1};
    for (int32_t &iPos : aiPos)
        texman.AddInstance(0, &iPos, CTexman::SInstance());
    texman.RemoveInstance(&aiPos[0]);
    EXPECT_EQ(aiPos[0], -1);
    EXPECT_EQ(aiPos[2], 0);
    EXPECT_EQ(texman.m_ainst.size(), 2u);
    texman.RemoveInstance(&aiPos[1]); // the last: only the count shrinks
    EXPECT_EQ(aiPos[2], 0);
    EXPECT_EQ(texman.m_ainst.size(), 1u);
    texman.Shutdown();
}

// A model of six parts in two groups, its parts drawing with two shaders.
struct SPoseScene
{
    STexmanPartGroup agroup[2] = {};
    STexmanGroupBounds abounds[2] = {};
    STexmanStreamDesc desc = {0, agroup, abounds, 2};
    SShader ashader[2];
    SGlobSetPart apart[6];
    SGlobSetModel model = {};
    SGlobSetDef def;
    CSo so;
    CGlobSet *ppose = nullptr;

    SPoseScene()
    {
        for (int k = 0; k < 6; ++k) {
            STexmanPartGroup &g = agroup[k / 4];
            g.aflDensity[k % 4] = float(k + 1);
            g.aflArea[k % 4] = 1.0f;
            g.aidSet[k % 4] = uint16_t(100 + k);
            g.aimesh[k % 4] = uint16_t(k % 2);
            abounds[k / 4].aflMaxX[k % 4] = float(k + 1);
            apart[k].pshader = &ashader[k % 2];
        }
        ashader[0].m_idSet = 7;
        ashader[1].m_idSet = 9;
        model.pstreamdesc = &desc;
        model.apart = apart;
        model.cPart = 6;
        def.m_pstreamdesc = &desc;
        ppose = CGlobSet::Create(&def, &so, 0);
        ppose->m_pmodel = &model;
        so.m_pModelInstance = ppose;
    }
    ~SPoseScene()
    {
        so.m_pModelInstance = nullptr;
        CGlobSet::Delete(ppose);
    }
};

TEST(TexmanInstances, PosesFollowTheirPinsAndFlags)
{
    CTexman texman;
    texman.Init();
    SPoseScene scene;
    texman.AddPoseInstance(&scene.so);
    ASSERT_EQ(scene.ppose->m_iQueue, 0);
    EXPECT_EQ(texman.m_ainst[0].pdesc, &scene.desc);
    struct SCase
    {
        uint8_t bDisplay;
        uint8_t bDisplay2;
        int quality;
        uint8_t cls;
        uint8_t grf;
    } acase[] = {
        {0, 0, 2, 1, 0},                                          // the object's own class
        {0, 64, 2, 4, 1 | 8},                                     // one pin: fixed, no cap
        {0, 64 | kfDisplay2FullMeshDetail, 2, 4, 1 | 2 | 8},      // and full mesh detail
        {kfDisplayStreamPriorityEff, 0, 2, 5, 1},                 // class 5
        {kfDisplayStreamHoldEff | kfDisplayHighDetail, 0, 2, 4, 1}, // no cap only above quality 2
        {kfDisplayStreamHoldEff | kfDisplayHighDetail, 0, 3, 4, 1 | 8},
    };
    for (const SCase &c : acase) {
        scene.ppose->m_bDisplay = c.bDisplay;
        scene.ppose->m_bDisplay2 = c.bDisplay2;
        texman.m_quality = c.quality;
        EXPECT_EQ(texman.UpdateInstance(scene.ppose), 1);
        EXPECT_EQ(texman.m_ainst[0].cls, c.cls) << int(c.bDisplay) << " " << int(c.bDisplay2);
        EXPECT_EQ(texman.m_ainst[0].grf, c.grf) << int(c.bDisplay) << " " << int(c.bDisplay2);
    }
    texman.RemovePoseInstance(&scene.so);
    EXPECT_EQ(scene.ppose->m_iQueue, -1);
    EXPECT_TRUE(texman.m_ainst.empty());

    // A model without a streaming description is not instanced.
    scene.def.m_pstreamdesc = nullptr;
    scene.model.pstreamdesc = nullptr;
    scene.ppose->m_pstreamdesc = nullptr;
    texman.AddPoseInstance(&scene.so);
    EXPECT_EQ(scene.ppose->m_iQueue, -1);
    texman.Shutdown();
}

TEST(TexmanInstances, PrivateCopiesRebuildFromTheVisibleParts)
{
    CTexman texman;
    texman.Init();
    SPoseScene scene;
    texman.AddPoseInstance(&scene.so);

    // A material change on a shared description copies the groups, keeps the bounds shared.
    scene.ashader[1].m_idSet = 11;
    EXPECT_EQ(texman.SetInstancePartMaterial(scene.ppose, 5), 11);
    const STexmanStreamDesc *pcopy = scene.ppose->m_pstreamdesc;
    ASSERT_NE(pcopy, &scene.desc);
    EXPECT_EQ(pcopy->abounds, scene.abounds);
    EXPECT_EQ(pcopy->agroup[1].aidSet[1], 11);
    EXPECT_EQ(scene.agroup[1].aidSet[1], 105); // the model's own stays
    texman.DropInstanceCopy(scene.ppose);
    EXPECT_EQ(scene.ppose->m_pstreamdesc, &scene.desc);
    EXPECT_EQ(texman.m_acopyFree.size(), 1u);

    // A unique copy rebuilds at the next snapshot, packing the parts that are not hidden.
    texman.MakeInstanceUnique(scene.ppose);
    EXPECT_TRUE(scene.ppose->m_bDisplay & kfDisplayStreamPrivate);
    pcopy = scene.ppose->m_pstreamdesc;
    ASSERT_NE(pcopy->abounds, scene.abounds);
    scene.apart[0].grf = kfGlobSetPartHidden;
    scene.apart[3].grf = kfGlobSetPartHidden;
    texman.SubmitJobs();
    texman.FinishJobs();
    EXPECT_EQ(pcopy->cGroup, 1);
    EXPECT_FALSE(scene.ppose->m_bDisplay & kfDisplayStreamRebuild);
    EXPECT_EQ(texman.m_ainst[0].fRebuild, 0);
    const uint16_t aidSet[4] = {pcopy->agroup[0].aidSet[0], pcopy->agroup[0].aidSet[1], pcopy->agroup[0].aidSet[2],
                                pcopy->agroup[0].aidSet[3]};
    EXPECT_EQ(std::vector<uint16_t>(aidSet, aidSet + 4), (std::vector<uint16_t>{11, 7, 7, 11})); // parts 1, 2, 4, 5
    EXPECT_EQ(pcopy->agroup[0].aflDensity[2], 5.0f);
    EXPECT_EQ(pcopy->abounds[0].aflMaxX[3], 6.0f);

    // With a private copy a material change only asks for the rebuild.
    scene.ashader[0].m_idSet = 13;
    texman.SetInstancePartMaterial(scene.ppose, 2);
    EXPECT_EQ(pcopy->agroup[0].aidSet[1], 7);
    EXPECT_EQ(texman.m_ainst[0].fRebuild, 1);
    texman.SubmitJobs();
    texman.FinishJobs();
    EXPECT_EQ(pcopy->agroup[0].aidSet[1], 13);
    texman.DropInstanceCopy(scene.ppose);
    texman.Step(); // frees the copies
    EXPECT_TRUE(texman.m_acopyFree.empty());
    texman.RemovePoseInstance(&scene.so);
    texman.Shutdown();
}

// Every part box grows by the box enclosing the attachments that are not excluded, on a private
// copy; with none left the copy has no groups.
TEST(TexmanInstances, AttachmentsMoveEveryPartBoxOut)
{
    CTexman texman;
    texman.Init();
    SPoseScene scene;
    texman.AddPoseInstance(&scene.so);
    const auto box = [](float x0, float y0, float z0, float x1, float y1, float z1) {
        return SAabb{{x0, y0, z0, 0}, {x1, y1, z1, 0}};
    };
    scene.so.m_aryattachment = {{1, box(-1, -2, -3, 1, 2, 3), 0},
                                {2, box(-10, 0, 0, 0, 0, 5), 0},
                                {3, box(-100, -100, -100, 100, 100, 100), kfSoAttachmentExcluded}};
    texman.ExpandInstanceBounds(&scene.so);
    const STexmanStreamDesc *pcopy = scene.ppose->m_pstreamdesc;
    ASSERT_NE(pcopy, &scene.desc);
    ASSERT_NE(pcopy->abounds, scene.abounds);
    EXPECT_EQ(texman.m_ainst[0].pdesc, pcopy);
    EXPECT_EQ(pcopy->cGroup, 2);
    const STexmanGroupBounds &b = pcopy->abounds[1]; // part 5, lane 1: shared box (0..6, 0, 0)
    EXPECT_EQ(std::vector<float>(
                  {b.aflMinX[1], b.aflMinY[1], b.aflMinZ[1], b.aflMaxX[1], b.aflMaxY[1], b.aflMaxZ[1]}),
              std::vector<float>({-10, -2, -3, 7, 2, 5}));
    EXPECT_EQ(scene.abounds[1].aflMaxX[1], 6.0f); // the model's own stay

    scene.so.m_aryattachment.resize(0);
    scene.so.m_aryattachment.push_back({3, box(-1, -1, -1, 1, 1, 1), kfSoAttachmentExcluded});
    texman.ExpandInstanceBounds(&scene.so);
    EXPECT_EQ(scene.ppose->m_pstreamdesc, pcopy);
    EXPECT_EQ(pcopy->cGroup, 0);
    EXPECT_EQ(pcopy->abounds[1].aflMaxX[1], 0.0f);
    texman.DropInstanceCopy(scene.ppose);
    texman.Step();
    texman.RemovePoseInstance(&scene.so);
    texman.Shutdown();
}

TEST(TexmanInstances, AnOwnersPinnedInstanceIsMeasuredAtItsClassWhateverItsDistance)
{
    CTexman texman;
    texman.Init();
    CTexman::STexture *ptex = texman.RegisterTexture(0x77, TextureDesc(0xD1, 512, 10), 0, -1);
    CTexman::SMaterialTexture mt{texman.FHasResource(ptex->key), 0};
    const uint16_t idSet = texman.TakeMaterialSetId(0);
    texman.m_amatset[idSet] = {&mt, 1};
    STexmanPartGroup group = {};
    group.aflArea[0] = 1.0f;
    group.aidSet[0] = idSet;
    STexmanGroupBounds bounds = {};
    const STexmanStreamDesc desc = {1, &group, &bounds, 1};
    CTexman::SInstance inst;
    inst.pdesc = &desc;
    inst.aflXform[12] = 1e7f; // far beyond any view
    CTexman::SOwnerTable *powner = nullptr;
    texman.Request(0xD1, 0, &powner); // creates the table
    ASSERT_NE(powner, nullptr);
    powner->apinned.push_back({&inst, 6});
    texman.SubmitJobs();
    texman.FinishJobs();
    ASSERT_EQ(texman.m_ainstSnap.size(), 1u);
    EXPECT_EQ(texman.m_ainstSnap[0].grf & 1, 1);
    EXPECT_EQ(texman.m_astate[mt.itex].cls, 6);
    EXPECT_EQ(texman.m_astate[mt.itex].desiredSize, 9); // the fixed level caps at the size class
    texman.FreeOwnerTable(&powner);
    texman.Shutdown();
}

// An object on the object list wants its material's textures by its distance from the main
// view, at class 3 at least; nearer than the near distance counts as at it.
TEST(TexmanInstances, ObjectsOnTheObjectListWantDetailByTheirDistance)
{
    CTexman texman;
    texman.Init();
    SPoseScene scene;
    CTexman::STexture *ptex = texman.RegisterTexture(0x77, TextureDesc(0xD2, 1024, 11), 0, -1);
    CTexman::SMaterialTexture mt{texman.FHasResource(ptex->key), 0};
    const uint16_t idSet = texman.TakeMaterialSetId(0);
    texman.m_amatset[idSet] = {&mt, 1};
    scene.ashader[0].m_idSet = idSet;
    texman.AddObject(&scene.so);
    const float k1 = 1.0f / std::tan(texman.m_fovMain / 2);
    struct SCase
    {
        float dist;
        float distMeasured; // the near distance of pressure 0 is 3
        uint8_t desired;
    } acase[] = {{10.0f, 10.0f, 7}, {1000.0f, 1000.0f, 1}, {1.0f, 3.0f, 9}};
    for (const SCase &c : acase) {
        scene.so.SetPosWorld({c.dist, 0.0f, 0.0f, 1.0f});
        texman.m_fJobsInline = true;
        texman.SubmitJobs();
        const CTexman::STextureState &state = texman.m_astate[mt.itex];
        const float S = k1 / c.distMeasured;
        EXPECT_EQ(state.desiredSize, c.desired) << c.dist;
        EXPECT_EQ((TexmanLevel(float(texman.m_cyRenderHalf) * S) + 7) >> 3, c.desired) << c.dist;
        EXPECT_EQ(state.cls, 3);
        EXPECT_NEAR(state.priority, S * S, 1e-6f);
    }
    texman.RemoveObject(&scene.so);
    texman.SubmitJobs();
    EXPECT_EQ(texman.m_astate[mt.itex].desiredSize, 0);
    texman.Shutdown();
}

TEST(TexmanViews, TheSecondViewComesFromCinematicsThenPrefetchPoints)
{
    CTexman texman;
    texman.Init();
    texman.UpdateViews();
    EXPECT_FALSE(texman.m_fSecondView);
    EXPECT_EQ(texman.m_fovMain, 1.0f);
    EXPECT_EQ(texman.m_fovSecond, 1.0f);
    EXPECT_EQ(texman.m_scaleSecond, texman.m_scaleMain);

    auto *ppointOld = new CTextureStreamPrefetch({1, 2, 3, 1}, 0.5f, 0);
    auto *ppointNew = new CTextureStreamPrefetch({4, 5, 6, 1}, 0.7f, 1);
    texman.UpdateViews();
    EXPECT_TRUE(texman.m_fSecondView);
    EXPECT_EQ(texman.m_aflPosSecond[0], 4.0f);
    EXPECT_EQ(texman.m_fovSecond, 0.7f);
    delete ppointNew; // the previous point takes over
    texman.UpdateViews();
    EXPECT_EQ(texman.m_aflPosSecond[0], 1.0f);
    EXPECT_EQ(texman.m_fovSecond, 0.5f);

    // A cinematic comes before the points: its next cut when near, else its first camera.
    CPolycut polycut;
    polycut.m_state = 2;
    polycut.m_aflPosCameraFirst[0] = 20.0f;
    polycut.m_fovCameraFirst = 0.3f;
    polycut.m_tElapsed = 5.0f;
    polycut.m_tCutNext = 16.0f;
    polycut.m_aflPosCutNext[0] = 30.0f;
    polycut.m_fovCutNext = 0.4f;
    polycut.m_fSecondViewPermit = false;
    g_polycutplayer.m_ppolycutCurrent = &polycut;
    g_pPolycutPlaying = &polycut;
    texman.UpdateViews();
    EXPECT_EQ(texman.m_aflPosSecond[0], 20.0f); // the cut is 11 away
    EXPECT_FALSE(texman.m_fSecondViewPermit);
    polycut.m_tCutNext = 15.0f;
    texman.UpdateViews();
    EXPECT_EQ(texman.m_aflPosSecond[0], 30.0f);
    EXPECT_EQ(texman.m_fovSecond, 0.4f);
    g_polycutplayer.m_ppolycutCurrent = nullptr;
    g_pPolycutPlaying = nullptr;
    delete ppointOld;
    texman.UpdateViews();
    EXPECT_FALSE(texman.m_fSecondView);
    EXPECT_TRUE(texman.m_fSecondViewPermit);
    texman.Shutdown();
}

TEST(TexmanMaterialSets, HooksBindKnownKeysAndStandInsForTheRest)
{
    CTexman texman;
    texman.Init();
    STexmanTextureDesc descKnown = TextureDesc(0xE1, 256, 9);
    descKnown.kind = 1;
    descKnown.format = 7; // converted for plain slots
    texman.RegisterTexture(0x77, descKnown, 0, -1);
    const uint16_t itex = texman.FHasResource(0xE1);

    // Page 2 hands out id 5 after four others.
    for (int i = 0; i < 4; ++i)
        texman.TakeMaterialSetId(2);
    CTextureView viewPrebound;
    SShaderTextureSlot aslot[4];
    aslot[0].key = 0xE1;
    aslot[0].kindExpected = 0;
    aslot[1].key = 0xBAD;
    aslot[1].kindDefault = 3;
    aslot[2].pviewPrebound = &viewPrebound;
    const CTextureView viewUntouched;
    aslot[3].pview = &viewUntouched; // key -1: left alone
    STexmanMaterialTexture amt[4] = {{99, 0}, {99, 0}, {99, 0}, {99, 0}};
    SShader shader;
    shader.m_aslot = aslot;
    shader.m_cSlot = 4;
    shader.m_amt = amt;
    shader.m_cmt = 4;
    shader.m_pageStream = 2;
    texman.RegisterShaderTextures(&shader);
    EXPECT_EQ(shader.m_idSet, 0x8005);
    EXPECT_EQ(texman.m_amatset[0x8005].pmt, amt);
    EXPECT_EQ(amt[0].itex, itex);
    EXPECT_EQ(aslot[0].pview, texman.PResourceAt(itex));
    EXPECT_EQ(aslot[0].fConvert, 1);
    EXPECT_EQ(amt[1].itex, 0);
    EXPECT_EQ(aslot[1].pview, &DefaultTextureView(3));
    EXPECT_EQ(aslot[2].pview, &viewPrebound);
    EXPECT_EQ(aslot[3].pview, &viewUntouched);
    EXPECT_EQ(amt[3].itex, 99);
    texman.UnregisterShaderTextures(&shader);
    EXPECT_EQ(shader.m_idSet, 0);
    EXPECT_EQ(texman.m_amatset[0x8005].c, 0);
    EXPECT_EQ(texman.TakeMaterialSetId(2), 0x8005); // back on its page

    STexmanMaterialTexture amtLayer[8];
    STerrainLayer layer;
    layer.m_amt = amtLayer;
    layer.m_cmt = 8;
    layer.m_akey[1] = 0xE1;
    layer.m_akey[2] = 0xBAD;
    STerrainData terrain;
    terrain.m_alayer = &layer;
    terrain.m_cLayer = 1;
    texman.RegisterTerrainLayers(&terrain);
    EXPECT_EQ(layer.m_idSet >> 14, 0);
    EXPECT_EQ(layer.m_apview[0], &DefaultTextureView(0));
    EXPECT_EQ(layer.m_apview[1], texman.PResourceAt(itex));
    EXPECT_EQ(amtLayer[1].itex, itex);
    EXPECT_EQ(layer.m_apview[2], &DefaultTextureView(2));
    texman.UnregisterTerrainLayers(&terrain);
    EXPECT_EQ(layer.m_idSet, 0);

    STexmanMaterialTexture amtGrass[4];
    SGrassParametersData grass;
    grass.m_amt = amtGrass;
    grass.m_cmt = 4;
    grass.m_akey[0] = 0xBAD;
    grass.m_akey[3] = 0xE1;
    int iSlotOwner = 0;
    grass.m_pvSlot = &iSlotOwner;
    grass.m_iSlot = 3;
    texman.RegisterGrassTextures(&grass);
    EXPECT_EQ(grass.m_apview[0], nullptr);
    EXPECT_EQ(grass.m_apview[3], texman.PResourceAt(itex));
    texman.UnregisterGrassTextures(&grass);
    EXPECT_EQ(grass.m_pvSlot, nullptr);
    EXPECT_EQ(grass.m_iSlot, -1);
    EXPECT_EQ(grass.m_idSet, 0);
    texman.Shutdown();
}

TEST(TexmanMaterialSets, AMaterialIsResidentAtASkipOrAtItsForcedOne)
{
    CTexman texman;
    texman.Init();
    texman.m_quality = 0; // size cap 10, forced drop 2
    texman.RegisterTexture(0x77, TextureDesc(0xF1, 2048, 12), 0, -1);
    texman.RegisterTexture(0x77, TextureDesc(0xF2, 256, 9), 0, -1);
    STexmanMaterialTexture amt[2] = {{texman.FHasResource(0xF1), 0}, {texman.FHasResource(0xF2), 0}};
    SShader shader;
    shader.m_idSet = texman.TakeMaterialSetId(0);
    texman.m_amatset[shader.m_idSet] = {amt, 2};
    texman.m_astate[amt[0].itex].skipCur = 2;
    texman.m_astate[amt[1].itex].skipCur = 1;
    const std::pair<uint8_t, bool> acase[] = {{0, false}, {1, true}, {3, true}};
    for (const auto &[skip, fResident] : acase)
        EXPECT_EQ(texman.FMaterialResident(&shader, skip), fResident) << int(skip);
    texman.m_astate[amt[0].itex].skipCur = 3;
    EXPECT_FALSE(texman.FMaterialResident(&shader, 1));
    texman.Shutdown();
}

TEST(TexmanQueries, AddingWalksTheAttachedObjectsAndCountsEachObjectOnce)
{
    g_texman.Init();
    g_texman.RegisterTexture(0x77, TextureDesc(0xA1, 256, 9), 0, -1);
    g_texman.RegisterTexture(0x77, TextureDesc(0xA2, 256, 9), 0, -1);
    STexmanMaterialTexture amt0[1] = {{g_texman.FHasResource(0xA1), 0}};
    STexmanMaterialTexture amt1[2] = {{g_texman.FHasResource(0xA2), 0}, {g_texman.FHasResource(0xA1), 0}};
    SPoseScene parent, child;
    for (SPoseScene *pscene : {&parent, &child}) {
        pscene->ashader[0].m_idSet = g_texman.TakeMaterialSetId(0);
        g_texman.m_amatset[pscene->ashader[0].m_idSet] = {amt0, 1};
        pscene->ashader[1].m_idSet = g_texman.TakeMaterialSetId(0);
        g_texman.m_amatset[pscene->ashader[1].m_idSet] = {amt1, 2};
    }
    parent.so.m_lolistChild.m_ploFirst = parent.so.m_lolistChild.m_ploLast = &child.so;

    auto *pquery = new CStreamAssetQuery;
    CBasic *pbasic = nullptr;
    TakeObjectRef(&pbasic, pquery);
    pquery->AddObjectAndChildren(&parent.so, 1, 0, 0);
    // Two textures and one mesh, each once for the whole walk.
    EXPECT_EQ(pquery->m_aitex.size(), 2u);
    EXPECT_EQ(pquery->m_aimesh, std::vector<uint16_t>{1});
    EXPECT_FALSE(pquery->m_fTexturesSatisfied); // nothing resident yet
    pquery->AddObjectAndChildren(&parent.so, 1, 0, 0);
    EXPECT_EQ(pquery->m_aitex.size(), 4u); // listed twice
    EXPECT_EQ(pquery->m_aploShown.m_c, 1);
    EXPECT_EQ(parent.ppose->m_bDisplay & kfDisplayStreamHoldMask, 0x08); // raised once
    EXPECT_EQ(child.ppose->m_bDisplay & kfDisplayStreamHoldMask, 0);

    pquery->AddPhotoFocusAndChildren(&parent.so);
    EXPECT_EQ(pquery->m_aploPinned.m_c, 2); // the child is pinned with its parent
    EXPECT_EQ(parent.ppose->m_bDisplay2, 64);
    EXPECT_EQ(child.ppose->m_bDisplay2, 64);

    // Triggered, it takes no more objects and cannot be cleared.
    pquery->Trigger();
    EXPECT_TRUE(pquery->m_fTriggered);
    pquery->AddObjectAndChildren(&child.so, 1, 0, 0);
    pquery->Clear();
    EXPECT_EQ(pquery->m_aploShown.m_c, 1);
    pquery->m_fTriggered = 0;
    g_texman.m_apquery.clear();
    CBasic *pbasicManager = pquery;
    DropObjectRef(&pbasicManager); // the manager's reference, as the step would drop it
    pquery->Clear();
    EXPECT_EQ(pquery->m_aploShown.m_c, 0);
    EXPECT_EQ(parent.ppose->m_bDisplay & kfDisplayStreamHoldMask, 0);
    EXPECT_EQ(parent.ppose->m_bDisplay2, 0);
    EXPECT_EQ(child.ppose->m_bDisplay2, 0);
    EXPECT_TRUE(pquery->m_aitex.empty());
    EXPECT_TRUE(pquery->FSatisfied());

    // An empty query is satisfied and does not enter the manager's list.
    pquery->Trigger();
    EXPECT_FALSE(pquery->m_fTriggered);
    EXPECT_TRUE(pquery->m_waitable.FPoll());
    parent.so.m_lolistChild.m_ploFirst = parent.so.m_lolistChild.m_ploLast = nullptr;
    DropObjectRef(&pbasic);
    g_texman.Shutdown();
}

TEST(TexmanReads, ContentNotYetInstalledFailsUntilItsGroupArrives)
{
    g_texman.Init();
    CTexman::STexture *ptex = g_texman.RegisterTexture(0x5151, TextureDesc(0xC1, 64, 7), 0, -1);
    const uint16_t itex = g_texman.FHasResource(ptex->key);
    constexpr uint8_t kgroup = 7;
    SetContentGroupOfFile(0x5151, kgroup);
    SetContentGroupInstalled(kgroup, false);
    STexmanRead req;
    req.itex = itex;
    EXPECT_FALSE(g_texman.m_preads->StartRead(&g_texman, kreadkTexmanTextureMips, 0x5151, "bitmaps/x", req));
    EXPECT_EQ(g_texman.m_preads->CActive(), 0);
    // What failed meanwhile is tried again once the group is in.
    g_texman.m_atex[itex].grf |= CTexman::s_fFailed;
    g_texman.m_aitexFailed.push_back(itex);
    SetContentGroupInstalled(kgroup, true);
    EXPECT_FALSE(g_texman.m_atex[itex].grf & CTexman::s_fFailed);
    EXPECT_TRUE(g_texman.m_aitexFailed.empty());
    SetContentGroupOfFile(0x5151, 255);
    g_texman.Shutdown();
}

TEST(TexmanReads, ReleasedGpuTexturesWaitForTheDeviceToRetireThem)
{
    CTexman texman;
    texman.Init();
    texman.RegisterTexture(0x77, TextureDesc(0xC2, 64, 7), 0, -1);
    const uint16_t itex = texman.FHasResource(0xC2);
    texman.RecreateTexture(itex, 0);
    CGpuTexture *pgpu = texman.m_aview[itex].PTexture();
    ASSERT_NE(pgpu, nullptr);
    const size_t cDeferred = g_device.m_adeferred.size();
    texman.ResetToDefault(itex);
    EXPECT_EQ(texman.m_aview[itex].PTexture(), DefaultTextureView(0).PTexture());
    ASSERT_EQ(g_device.m_adeferred.size(), cDeferred + 1);
    EXPECT_EQ(g_device.m_adeferred.back().ptex, pgpu);
    texman.Step(); // without a copy queue nothing holds it back
    EXPECT_EQ(g_device.m_adeferred.size(), 0u);
    texman.Shutdown();
}

} // namespace

namespace {

int s_cResumed = 0;
CStreamAssetQuery *s_pquery = nullptr;

void ThunkWaitQuery(void *, void *, uint32_t)
{
    s_pquery->WaitUntilSatisfied();
}

void ThunkResumed(void *, void *, uint32_t)
{
    ++s_cResumed;
}

CSpliceWaitable s_waitableParked;

void ThunkParked(void *, void *, uint32_t)
{
    RunWithCurrentSpliceThread(&s_waitableParked);
}

TEST(TexmanQueries, AScriptWaitingUntilSatisfiedResumesOnceTheTexturesAreIn)
{
    CSampleArchive archive;
    ASSERT_NE(archive.m_parchive, nullptr);
    g_texman.Init();
    const char *pszPack = sampleworld::g_asamplepack[sampleworld::kiSamplePackSpawning].pszName;
    g_texman.PManifestForLevel(uint64_t(HashName(pszPack)), pszPack);
    ASSERT_TRUE(FManifestsRead(&g_texman));
    std::vector<uint16_t> aitex;
    for (int i = 0; i < sampleworld::kcSampleTexture; ++i)
        aitex.push_back(g_texman.FHasResource(sampleworld::kkeySampleTextureFirst + uint64_t(i)));

    // Resident already at the tail: trigger does nothing and the wait is over at once.
    auto *pqueryTail = new CStreamAssetQuery;
    CBasic *pbasicTail = nullptr;
    TakeObjectRef(&pbasicTail, pqueryTail);
    EXPECT_TRUE(pqueryTail->m_waitable.FPoll()); // not triggered
    pqueryTail->AddIndexes(aitex, 3, {}, 0);
    pqueryTail->Trigger();
    EXPECT_FALSE(pqueryTail->m_fTriggered);
    EXPECT_TRUE(g_texman.m_apquery.empty());

    auto *pquery = new CStreamAssetQuery;
    CBasic *pbasic = nullptr;
    TakeObjectRef(&pbasic, pquery);
    pquery->AddIndexes(aitex, 0, {}, 0);
    EXPECT_FALSE(pquery->FSatisfied());
    pquery->Trigger();
    ASSERT_EQ(g_texman.m_apquery.size(), 1u);

    s_pquery = pquery;
    s_cResumed = 0;
    CSpliceAsmImage image;
    const SSpliceAsmThunk athunk[] = {{"wait", reinterpret_cast<const void *>(&ThunkWaitQuery)},
                                      {"mark", reinterpret_cast<const void *>(&ThunkResumed)},
                                      {"park", reinterpret_cast<const void *>(&ThunkParked)}};
    splicetest::Assemble("gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &wait\n"
                         "gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &mark\n"
                         "again:\n gcall x=0 y=0\n .align 8\n .u32 0\n .u64 &park\n br yz=@again\n",
                         &image, athunk, 3);
    CSpliceThread *pthread = splicetest::PRun(image, nullptr, 0);
    EXPECT_EQ(pthread->m_waitKind, kSpliceWaitWaitable);
    EXPECT_EQ(s_cResumed, 0);

    CTexman::SOwnerTable *powner = nullptr;
    for (int i = 0; i < sampleworld::kcSampleTexture; ++i)
        g_texman.Request(sampleworld::kkeySampleTextureFirst + uint64_t(i), 3, &powner);
    for (int i = 0; i < 20000 && pquery->m_fTriggered; ++i) {
        g_texman.Step();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_FALSE(pquery->m_fTriggered);
    EXPECT_TRUE(pquery->FSatisfied());
    // The frame's thread tick runs the resumed script on.
    for (STickClock &clk : g_frameclock.m_aclk)
        clk = STickClock{1000, 1.0f / 30, 0, 1};
    ResumeSpliceThreadsTick();
    EXPECT_EQ(s_cResumed, 1);
    EXPECT_TRUE(g_texman.m_apquery.empty());
    for (uint16_t itex : aitex)
        EXPECT_EQ(g_texman.m_astate[itex].skipCur, 0);

    pthread->Abort();
    pthread->Release();
    DropObjectRef(&pbasic);
    DropObjectRef(&pbasicTail);
    g_texman.FreeOwnerTable(&powner);
    g_texman.Shutdown();
}

} // namespace
