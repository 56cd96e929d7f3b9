#include "ne/cine/polycutplayer.h"
#include "ne/environ/framecut.h"
#include "ne/environ/registeredobjects.h"
#include "ne/environ/renderparams.h"
#include "ne/environ/worldenvironment.h"
#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/file/texmeshformat.h"
#include "ne/object/so.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "ne/render/textureview.h"
#include "ne/ui/uipreload.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A world object spawned from a definition the test fills in.
struct WorldEnvironmentTest : testing::Test
{
    SWorldData *pdata = static_cast<SWorldData *>(PvCreateClassInstance(kcidWorldData, nullptr));

    WorldEnvironmentTest()
    {
        SLoData::AddRef(pdata);
        // Every texture field "not given".
        for (uint64_t *phash : {&pdata->m_hashSnowWetness, &pdata->m_hashSnowWetness2,
                                &pdata->m_ahashGlobal[0], &pdata->m_ahashGlobal[1], &pdata->m_hashProbe,
                                &pdata->m_hashGlobal240, &pdata->m_hashGlobal368})
            *phash = ~0ull;
        for (uint64_t &hash : pdata->m_ahashGroundImpact)
            hash = ~0ull;
        for (uint64_t &hash : pdata->m_ahashBlood)
            hash = ~0ull;
        for (uint64_t &hash : pdata->m_ahashSnow)
            hash = ~0ull;
    }
    ~WorldEnvironmentTest() override { SLoData::Release(pdata); }

    CWorld *PSpawn()
    {
        CLo *plo = PLoSpawnComplete(pdata, nullptr, nullptr, nullptr);
        return plo && plo->ClassId() == kcidWorld ? static_cast<CWorld *>(plo) : nullptr;
    }
    static void Despawn(CWorld *pworld)
    {
        CLo::Destroy(pworld);
        g_worldmgr.ReleaseDestroyedObjects();
    }
};

TEST_F(WorldEnvironmentTest, DefinitionWithoutHashesChangesNothing)
{
    ASSERT_NE(pdata, nullptr);
    SWorldEnvironment envBefore = g_worldenvironment;
    CWorld *pworld = PSpawn();
    ASSERT_NE(pworld, nullptr);
    pworld->ApplyEnvironment();
    EXPECT_EQ(std::memcmp(&envBefore, &g_worldenvironment, sizeof(envBefore)), 0);
    Despawn(pworld);
    EXPECT_EQ(std::memcmp(&envBefore, &g_worldenvironment, sizeof(envBefore)), 0);
}

TEST_F(WorldEnvironmentTest, AppliesAndWithdrawsWhatItsDefinitionNames)
{
    // Three streamed textures the manager knows by key.
    g_texman.Init();
    const uint64_t keyProbe = 0x1234, keyShared = 0x55, keyOverride = 0x77;
    for (uint64_t key : {keyProbe, keyShared, keyOverride}) {
        STexmanTextureDesc desc;
        desc.key = key;
        desc.grfConfig = 1;
        desc.dx = desc.dy = 64;
        desc.dz = 1;
        desc.cLevel = 7;
        ASSERT_NE(g_texman.RegisterTexture(0x66, desc, 0, -1), nullptr);
    }
    CTextureView *pviewProbe = g_texman.PFindResource(keyProbe);
    CTextureView *pviewShared = g_texman.PFindResource(keyShared);
    CTextureView *pviewOverride = g_texman.PFindResource(keyOverride);
    ASSERT_NE(pviewProbe, nullptr);
    pdata->m_hashProbe = keyProbe;
    const SWorldSharedTexture ashared[] = {{2, 0, keyShared}, {4, 0, 0x999}};
    pdata->m_ashared = ashared;
    pdata->m_cShared = 2;
    pdata->m_ahashBlood[1] = 0xb100d;
    const uint64_t ahashOverride[] = {keyOverride, 0x888};
    pdata->m_alistOverride[1] = {ahashOverride, 2, 0};
    pdata->m_cWave = 3;
    pdata->m_aviewWave[1].m_cx = 256;
    pdata->m_aviewWave[1].m_ptex = reinterpret_cast<CGpuTexture *>(0x10); // pack bytes, not a texture
    const uint64_t ahashUi[] = {0x0A11, 0x0A12, 0x0A11};
    pdata->m_listUi = {ahashUi, 3, 0};
    CPack pack(0x5454, 3);
    pdata->m_ppackOwner = &pack;
    SRenderParamRow arow[1];
    arow[0].iRow = RTWK_Exposure;
    arow[0].value.fl = -2.0f;
    arow[0].mode = RTWEAKBLEND_Lerp;
    arow[0].fSet = 1;
    pdata->m_arowPolycut1 = arow;
    pdata->m_cRowPolycut1 = 1;
    g_polycutParamBlocks[1].m_arow[RTWK_MidGrey].fSet = 1; // set before the world

    CWorld *pworld = PSpawn();
    ASSERT_NE(pworld, nullptr);
    pworld->ApplyEnvironment();
    const SWorldEnvironment &env = g_worldenvironment;
    EXPECT_EQ(env.presProbe, pviewProbe);
    EXPECT_EQ(env.apresShared[2], pviewShared);
    EXPECT_EQ(env.apresShared[4], nullptr); // names no texture
    EXPECT_EQ(env.ahashBlood[1], 0xb100dull);
    EXPECT_EQ(env.ahashBlood[0], ~0ull);
    ASSERT_NE(env.aviewWave[1].PTexture(), nullptr);
    EXPECT_STREQ(env.aviewWave[1].PTexture()->m_pszDebugName, "Wave Normal");
    EXPECT_EQ(env.aviewWave[1].m_cx, 256);
    EXPECT_STREQ(env.aviewWave[2].PTexture()->m_pszDebugName, "Wave Gloss");
    // Found textures are requested for the definition's pack; unknown hashes are not.
    ASSERT_NE(pack.m_ptexowner, nullptr);
    std::vector<uint64_t> akeyRequested;
    for (const STexmanOwnerItem &item : pack.m_ptexowner->aitem) {
        akeyRequested.push_back(item.key);
        EXPECT_EQ(item.cls, 9);
    }
    std::sort(akeyRequested.begin(), akeyRequested.end());
    EXPECT_EQ(akeyRequested, (std::vector<uint64_t>{keyShared, keyOverride, keyProbe}));
    const std::vector<uint64_t> &ahashPreload = UiPreloadHashes();
    EXPECT_EQ(std::count(ahashPreload.begin(), ahashPreload.end(), 0x0A11ull), 1);
    EXPECT_EQ(std::count(ahashPreload.begin(), ahashPreload.end(), 0x0A12ull), 1);
    CTextureView *pres = nullptr;
    EXPECT_TRUE(FindEffectTextureOverride2(keyOverride, &pres));
    EXPECT_EQ(pres, pviewOverride);
    EXPECT_FALSE(FindEffectTextureOverride2(0x888, &pres));
    EXPECT_FALSE(FindEffectTextureOverride(keyOverride, &pres));
    EXPECT_EQ(pres, nullptr);
    EXPECT_EQ(g_polycutParamBlocks[1].m_arow[RTWK_MidGrey].fSet, 0);
    EXPECT_EQ(g_polycutParamBlocks[1].m_arow[RTWK_Exposure].value.fl, -2.0f);

    Despawn(pworld);
    EXPECT_EQ(env.presProbe, nullptr);
    EXPECT_EQ(env.apresShared[2], nullptr);
    EXPECT_EQ(env.ahashBlood[1], ~0ull);
    EXPECT_EQ(env.cWave, 0);
    EXPECT_EQ(env.aviewWave[1].PTexture(), nullptr);
    EXPECT_EQ(env.aviewWave[1].m_cx, 0);
    EXPECT_FALSE(FindEffectTextureOverride2(keyOverride, &pres));
    EXPECT_EQ(g_texman.PFindResource(~0ull), nullptr);
    EXPECT_EQ(g_texman.PFindResource(0x999), nullptr);
    pdata->m_ppackOwner = nullptr; // the pack goes first
    g_texman.Shutdown();
}

TEST(RegisteredObjects, SlotsHoldLiveBlockObjectsOnly)
{
    EXPECT_EQ(PRegisteredObject(60), nullptr);
    EXPECT_EQ(PRegisteredObject(-1), nullptr);
    CPack packBlock(0x5151, 4), packWorld(0x5252, 3);
    SLoData dataBlock, dataWorld, dataLoose;
    dataBlock.m_ppackOwner = &packBlock;
    dataWorld.m_ppackOwner = &packWorld;
    CXo xoKept;
    xoKept.m_pdata = &dataBlock;
    RegisterObject(&xoKept, 59);
    RegisterObject(&xoKept, -1); // refused, not a wild write
    RegisterObject(&xoKept, 60);
    {
        auto pxo = std::make_unique<CXo>();
        pxo->m_pdata = &dataBlock;
        RegisterObject(pxo.get(), 3);
        EXPECT_EQ(PRegisteredObject(3), pxo.get());
        pxo->m_pdata = nullptr;
    }
    EXPECT_EQ(PRegisteredObject(3), nullptr); // its object died
    EXPECT_EQ(PRegisteredObject(59), &xoKept);
    // Objects not placed from a block's data leave the slot as it is.
    for (SLoData *pdata : {&dataWorld, &dataLoose, static_cast<SLoData *>(nullptr)}) {
        CXo xoOther;
        xoOther.m_pdata = pdata;
        RegisterObject(&xoOther, 59);
        EXPECT_EQ(PRegisteredObject(59), &xoKept);
        xoOther.m_pdata = nullptr;
    }
    RegisterObject(nullptr, 59);
    EXPECT_EQ(PRegisteredObject(59), nullptr);
    xoKept.m_pdata = nullptr;
}

TEST(FrameCut, CutShowsOnlyInAPresentedWorldUntilCleared)
{
    const uint8_t bModeSaved = g_worldmgr.m_bPresentationMode;
    const struct
    {
        uint8_t bMode;
        bool fCut;
    } acase[] = {{0, false}, {1, false}, {2, true}};
    for (const auto &c : acase) {
        g_worldmgr.m_bPresentationMode = c.bMode;
        SetFrameCutFlag();
        EXPECT_EQ(FIsFrameCut(), c.fCut) << int(c.bMode);
        ClearFrameCutFlag(); // the frame's end
        EXPECT_FALSE(FIsFrameCut());
    }
    g_worldmgr.m_bPresentationMode = bModeSaved;
}

} // namespace

namespace {

// The world definition's PostLoad hook asks for its probe texture on behalf of
// the pack that holds it, under request class 9; a definition made at run time
// (no pack) asks for nothing.
TEST(WorldData, PostLoadRequestsTheProbeTextureForItsPack)
{
    constexpr uint64_t khashProbe = 0x7E57'0B0E'0000'0001ull;
    g_texman.TextureIndex(khashProbe + 1); // takes index 0, which reads as unknown, if free
    g_texman.TextureIndex(khashProbe);
    ASSERT_NE(g_texman.FHasResource(khashProbe), 0);
    PfnLoadHook pfnPostLoad = PfnHookOfSlot(&g_aclassrec[kcidWorldData], kslotPostLoad);
    ASSERT_NE(pfnPostLoad, nullptr);

    SWorldData dataLoose;
    dataLoose.m_cid = kcidWorldData;
    dataLoose.m_hashProbe = khashProbe;
    pfnPostLoad(&dataLoose); // no owner: nothing to hold the request

    CPack pack(0x5353, 3);
    SWorldData data;
    data.m_cid = kcidWorldData;
    data.m_hashProbe = khashProbe;
    data.m_ppackOwner = &pack;
    pfnPostLoad(&data);
    ASSERT_NE(pack.m_ptexowner, nullptr);
    ASSERT_EQ(pack.m_ptexowner->aitem.size(), 1u);
    EXPECT_EQ(pack.m_ptexowner->aitem[0].key, khashProbe);
    EXPECT_EQ(pack.m_ptexowner->aitem[0].cls, 9);
}

} // namespace
