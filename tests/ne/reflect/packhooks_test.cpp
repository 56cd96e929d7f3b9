#include "ne/environ/grassparametersdata.h"
#include "ne/environ/terraindata.h"
#include "ne/environ/terrainresources.h"
#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/object/lodata.h"
#include "ne/profile/gearmgr.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadable.h"
#include "ne/reflect/loadhooks.h"
#include "ne/render/shader.h"
#include "ne/sound/soundinfo.h"
#include "ne/ui/tbdbdata.h"
#include "ne/world/worldmgr.h"

#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kcidFxFile = 705;     // defines PostLoad and Deactivate
constexpr int32_t kcidTbdb = 702;       // defines Activate and Deactivate
constexpr int32_t kcidHeroData = 725;   // inherits the solid objects' and definitions' hooks
constexpr int32_t kcidLootTable = 1045; // defines Activate, Deactivate after its parent's
constexpr int32_t kcidApUiData = 1220;  // four defaults

using HookCall = std::pair<int32_t, int>; // class id, hook slot

// A small pack for the tests: groups of data objects with their active and
// linked marks, driven through the three states in which a pack calls hooks.
class TestPack
{
public:
    std::vector<std::vector<SLoadable *>> m_vecgroup;
    std::vector<bool> m_vecfActive, m_vecfLinked;
    std::vector<HookCall> m_veccall;
    CPack m_pack{0x7E57, 9}; // the owner the hooks see

    void Add(std::vector<int32_t> veccid)
    {
        std::vector<SLoadable *> group;
        for (int32_t cid : veccid)
            group.push_back(static_cast<SLoadable *>(g_aclassrec[cid].m_pfnCreate(nullptr)));
        m_vecgroup.push_back(group);
        m_vecfActive.push_back(false);
        m_vecfLinked.push_back(false);
    }

    void RunHook(SLoadable *pload, int slot, bool fSkipDefault)
    {
        PfnLoadHook pfn = PfnHookOfSlot(&g_aclassrec[pload->m_cid], slot);
        if (fSkipDefault && pfn == LoadHookDefault)
            return;
        m_veccall.emplace_back(pload->m_cid, slot);
        pfn(pload);
    }

    void EnterPostLoad()
    {
        for (size_t i = 0; i < m_vecgroup.size(); ++i) {
            if (m_vecfActive[i])
                continue;
            for (SLoadable *pload : m_vecgroup[i]) {
                pload->m_ppackOwner = &m_pack;
                RunHook(pload, kslotPostLoad, true);
            }
        }
    }

    void EnterActive()
    {
        for (size_t i = 0; i < m_vecgroup.size(); ++i) {
            if (m_vecfActive[i])
                continue;
            m_vecfActive[i] = true;
            for (SLoadable *pload : m_vecgroup[i])
                RunHook(pload, kslotActivate, false);
        }
        for (size_t i = 0; i < m_vecgroup.size(); ++i) {
            if (m_vecfLinked[i])
                continue;
            m_vecfLinked[i] = true;
            for (SLoadable *pload : m_vecgroup[i]) {
                if (pload->m_cid >= kcidLoData && pload->m_cid <= kcidLoDataLast)
                    SDefinitionNode::LinkIntoTypeList(static_cast<SLoData *>(pload));
            }
        }
    }

    void EnterUnload()
    {
        for (size_t i = 0; i < m_vecgroup.size(); ++i) {
            if (!m_vecfLinked[i])
                continue;
            m_vecfLinked[i] = false;
            for (SLoadable *pload : m_vecgroup[i])
                RunHook(pload, kslotUnlink, true);
        }
        for (size_t i = 0; i < m_vecgroup.size(); ++i) {
            if (!m_vecfActive[i])
                continue;
            m_vecfActive[i] = false;
            for (SLoadable *pload : m_vecgroup[i])
                RunHook(pload, kslotDeactivate, true);
        }
    }

    ~TestPack()
    {
        for (const std::vector<SLoadable *> &group : m_vecgroup) {
            for (SLoadable *pload : group)
                g_aclassrec[pload->m_cid].m_pfnDestroy(pload);
        }
    }
};

TEST(PackHooks, PackRunsHooksInOrderSkippingDefaults)
{
    TestPack pack;
    pack.Add({kcidFxFile, kcidHeroData, kcidTbdb});
    pack.Add({kcidApUiData, kcidLootTable});
    SLoData *pdataHero = static_cast<SLoData *>(pack.m_vecgroup[0][1]);
    SLoData *pdataLoot = static_cast<SLoData *>(pack.m_vecgroup[1][1]);
    auto *ptbdb = static_cast<STbdbData *>(pack.m_vecgroup[0][2]);

    pack.EnterPostLoad();
    EXPECT_EQ(pack.m_veccall,
              (std::vector<HookCall>{{kcidFxFile, kslotPostLoad}, {kcidHeroData, kslotPostLoad}}));
    EXPECT_EQ(pdataHero->m_ppackOwner, &pack.m_pack);

    pack.m_veccall.clear();
    pack.EnterActive();
    EXPECT_EQ(pack.m_veccall, (std::vector<HookCall>{{kcidFxFile, kslotActivate},
                                                     {kcidHeroData, kslotActivate},
                                                     {kcidTbdb, kslotActivate},
                                                     {kcidApUiData, kslotActivate},
                                                     {kcidLootTable, kslotActivate}}));
    EXPECT_EQ(g_apTbdbData.C(), 1);
    EXPECT_EQ(g_worldmgr.PDefinitionListOfType(kcidHeroData)->m_pdataFirst, pdataHero);
    EXPECT_EQ(g_worldmgr.PDefinitionListOfType(kcidLootTable)->m_pdataLast, pdataLoot);
    EXPECT_EQ(g_worldmgr.PDefinitionListOfType(kcidApUiData)->m_pdataFirst, nullptr); // not a definition

    pdataHero->m_iSlot = 5;
    pdataLoot->m_iSlot = 6;
    pack.m_veccall.clear();
    pack.EnterUnload();
    EXPECT_EQ(pack.m_veccall, (std::vector<HookCall>{{kcidHeroData, kslotUnlink},
                                                     {kcidLootTable, kslotUnlink},
                                                     {kcidFxFile, kslotDeactivate},
                                                     {kcidHeroData, kslotDeactivate},
                                                     {kcidTbdb, kslotDeactivate},
                                                     {kcidLootTable, kslotDeactivate}}));
    EXPECT_EQ(g_worldmgr.PDefinitionListOfType(kcidHeroData)->m_pdataFirst, nullptr);
    EXPECT_EQ(g_worldmgr.PDefinitionListOfType(kcidLootTable)->m_pdataLast, nullptr);
    EXPECT_EQ(pdataHero->m_iSlot, -1);
    EXPECT_EQ(pdataLoot->m_iSlot, -1);
    EXPECT_EQ(g_apTbdbData.C(), 0);

    // A pack-owned object outlives its last release.
    SLoData::AddRef(ptbdb);
    SLoData::Release(ptbdb);
    EXPECT_EQ(ptbdb->m_cid, kcidTbdb);
}

// The loot table's Deactivate runs its parent's, which resets the slot pair;
// the experience table's replaces it and leaves the pair alone.
TEST(PackHooks, ExperienceTableKeepsItsSlotPairWhereTheLootTableResetsIt)
{
    constexpr int32_t kcidExperienceTable = 1048;
    TestPack pack;
    pack.Add({kcidLootTable, kcidExperienceTable});
    pack.EnterPostLoad();
    pack.EnterActive();
    int slot = 0;
    for (SLoadable *pload : pack.m_vecgroup[0]) {
        auto *pdata = static_cast<SLoData *>(pload);
        pdata->m_pvSlot = &slot;
        pdata->m_iSlot = 3;
    }
    pack.EnterUnload();
    auto *pdataLoot = static_cast<SLoData *>(pack.m_vecgroup[0][0]);
    auto *pdataExperience = static_cast<SLoData *>(pack.m_vecgroup[0][1]);
    EXPECT_EQ(pdataLoot->m_pvSlot, nullptr);
    EXPECT_EQ(pdataLoot->m_iSlot, -1);
    EXPECT_EQ(pdataExperience->m_pvSlot, &slot);
    EXPECT_EQ(pdataExperience->m_iSlot, 3);
    EXPECT_EQ(g_worldmgr.PDefinitionListOfType(kcidExperienceTable)->m_pdataFirst,
              nullptr); // unlinked all the same
}

TEST(PackHooks, DefinitionListKeepsLoadOrderAndUnlinksFromTheMiddle)
{
    SLoData adata[3];
    for (SLoData &data : adata) {
        data.m_cid = kcidHeroData;
        SDefinitionNode::LinkIntoTypeList(&data);
    }
    SDefinitionList *plist = g_worldmgr.PDefinitionListOfType(kcidHeroData);
    SDefinitionNode::Unlink(&adata[1]);
    EXPECT_EQ(plist->m_pdataFirst, &adata[0]);
    EXPECT_EQ(adata[0].m_pdataNext, &adata[2]);
    EXPECT_EQ(adata[2].m_pdataPrev, &adata[0]);
    SDefinitionNode::Unlink(&adata[1]); // not in the list: nothing changes
    EXPECT_EQ(plist->m_pdataFirst, &adata[0]);
    SDefinitionNode::Unlink(&adata[0]);
    SDefinitionNode::Unlink(&adata[2]);
    EXPECT_EQ(plist->m_pdataFirst, nullptr);
    EXPECT_EQ(plist->m_pdataLast, nullptr);
}

// A walk over a definition list goes on past definitions unlinked under it:
// the one it stands on, the one after it, and ones it has already passed.
TEST(PackHooks, DefinitionWalkSurvivesUnlinksUnderIt)
{
    SLoData adata[4];
    for (SLoData &data : adata) {
        data.m_cid = kcidHeroData;
        SDefinitionNode::LinkIntoTypeList(&data);
    }
    SDefinitionList *plist = g_worldmgr.PDefinitionListOfType(kcidHeroData);
    std::vector<SLoData *> vecpdataSeen;
    {
        SDefinitionNode::CIter iter(plist);
        while (SLoData *pdata = iter.PNext()) {
            vecpdataSeen.push_back(pdata);
            if (pdata == &adata[0]) {
                SDefinitionNode::Unlink(&adata[0]); // the current one
                SDefinitionNode::Unlink(&adata[1]); // the next one
            }
            if (pdata == &adata[3])
                SDefinitionNode::Unlink(&adata[2]); // one passed already
        }
    }
    EXPECT_EQ(vecpdataSeen, (std::vector<SLoData *>{&adata[0], &adata[2], &adata[3]}));
    EXPECT_EQ(plist->m_pdataFirst, &adata[3]);
    EXPECT_EQ(plist->m_pdataLast, &adata[3]);
    EXPECT_TRUE(SDefinitionNode::s_curchain.FEmpty());
    SDefinitionNode::Unlink(&adata[3]);
}

// The gear table and the current sound information follow the packs that
// hold their definitions; unloading an older sound table leaves a newer one
// current.
TEST(PackHooks, GearAndSoundInfoFollowTheirPacks)
{
    TestPack packOld, packNew;
    packOld.Add({kcidGearData, kcidSoundInfoData});
    packNew.Add({kcidSoundInfoData});
    auto *pgear = static_cast<SGearData *>(packOld.m_vecgroup[0][0]);
    pgear->m_geark = 17;
    const SLoadable *psoundinfoOld = packOld.m_vecgroup[0][1];
    const SLoadable *psoundinfoNew = packNew.m_vecgroup[0][0];

    packOld.EnterPostLoad();
    packOld.EnterActive();
    EXPECT_EQ(g_gearmgr.PSlotHead(17), pgear);
    EXPECT_EQ(g_psoundinfo, psoundinfoOld);
    packNew.EnterPostLoad();
    packNew.EnterActive();
    EXPECT_EQ(g_psoundinfo, psoundinfoNew);

    packOld.EnterUnload();
    EXPECT_EQ(g_gearmgr.PSlotHead(17), nullptr);
    EXPECT_EQ(g_psoundinfo, psoundinfoNew);
    packNew.EnterUnload();
    EXPECT_EQ(g_psoundinfo, nullptr);
}

// A material's constructor leaves everything after the header zero but the words at 24 and 144;
// the user-interface material adds its blend mode and two floats.
TEST(PackHooks, MaterialsStartZeroedButForTheirTwoMarks)
{
    for (int32_t cid : {kcidShader, kcidShaderUI}) {
        auto *pshader = static_cast<SShader *>(g_aclassrec[cid].m_pfnCreate(nullptr));
        ASSERT_NE(pshader, nullptr);
        EXPECT_EQ(pshader->m_cid, cid);
        const auto *pb = reinterpret_cast<const unsigned char *>(pshader);
        for (uint32_t ib = 24; ib < sizeof(SShader); ib += 8) {
            uint64_t qw;
            std::memcpy(&qw, pb + ib, 8);
            EXPECT_EQ(qw, ib == 24 || ib == 144 ? ~0ull : 0ull) << cid << " at " << ib;
        }
        if (cid == kcidShaderUI) {
            const auto *pui = static_cast<const SShaderUI *>(pshader);
            EXPECT_EQ(pui->m_blendmodeUi, 0);
            EXPECT_EQ(pui->m_flUiA, 1.0f);
            EXPECT_EQ(pui->m_flUiB, 0.0f);
        }
        g_aclassrec[cid].m_pfnDestroy(pshader);
    }
}

// Materials, terrain materials and grass types hold their streaming material sets exactly while
// their pack is loaded; the terrain's tile table follows its data.
TEST(PackHooks, MaterialSetsFollowTheirOwnersPacks)
{
    g_texman.Init();
    const uint16_t itex = g_texman.TextureIndex(0xE1);

    TestPack pack;
    pack.Add({kcidShader, kcidShaderUI, kcidTerrainData, kcidGrassParametersData});
    auto *pshader = static_cast<SShader *>(pack.m_vecgroup[0][0]);
    auto *pshaderUi = static_cast<SShader *>(pack.m_vecgroup[0][1]);
    auto *pterrain = static_cast<STerrainData *>(pack.m_vecgroup[0][2]);
    auto *pgrass = static_cast<SGrassParametersData *>(pack.m_vecgroup[0][3]);

    SShaderTextureSlot aslot[2];
    aslot[0].key = 0xE1;
    aslot[1].key = 0xBAD;
    STexmanMaterialTexture amt[2] = {};
    for (SShader *p : {pshader, pshaderUi}) {
        p->m_aslot = aslot;
        p->m_cSlot = 2;
        p->m_amt = amt;
        p->m_cmt = 2;
    }
    pshaderUi->m_pageStream = 3;
    STerrainLayer layer;
    STexmanMaterialTexture amtLayer[8] = {};
    layer.m_amt = amtLayer;
    layer.m_cmt = 8;
    layer.m_akey[0] = 0xE1;
    STerrainNode anode[1] = {{0, 0, 513, 513, 0x7100, nullptr, 0, {-1, -1, -1, -1}, 0}};
    pterrain->m_alayer = &layer;
    pterrain->m_cLayer = 1;
    pterrain->m_anode = anode;
    pterrain->m_cNode = 1;
    STexmanMaterialTexture amtGrass[4] = {};
    pgrass->m_amt = amtGrass;
    pgrass->m_cmt = 4;
    pgrass->m_akey[2] = 0xE1;

    pack.EnterPostLoad(); // materials bind on load, the others on activation
    EXPECT_NE(pshader->m_idSet, 0);
    EXPECT_EQ(pshader->m_idSet >> 14, 0);
    EXPECT_EQ(pshaderUi->m_idSet >> 14, 3);
    EXPECT_EQ(amt[0].itex, itex);
    EXPECT_EQ(aslot[0].pview, g_texman.PResourceAt(itex));
    EXPECT_EQ(layer.m_idSet, 0);
    EXPECT_EQ(pgrass->m_idSet, 0);

    pack.EnterActive();
    EXPECT_NE(layer.m_idSet, 0);
    EXPECT_EQ(layer.m_apview[0], g_texman.PResourceAt(itex));
    EXPECT_NE(pgrass->m_idSet, 0);
    EXPECT_EQ(pgrass->m_apview[2], g_texman.PResourceAt(itex));
    EXPECT_EQ(g_texman.m_amatset[pgrass->m_idSet].pmt, amtGrass);
    EXPECT_EQ(g_terrainres.m_pdataTerrain, pterrain);
    EXPECT_EQ(g_terrainres.FindNodeByPackHash(0x7100), 0);

    const uint16_t idGrass = pgrass->m_idSet;
    pack.EnterUnload();
    for (uint16_t id : {pshader->m_idSet, pshaderUi->m_idSet, layer.m_idSet, pgrass->m_idSet})
        EXPECT_EQ(id, 0);
    EXPECT_EQ(g_texman.m_amatset[idGrass].pmt, nullptr);
    EXPECT_EQ(g_terrainres.m_pdataTerrain, nullptr);
    EXPECT_EQ(g_terrainres.FindNodeByPackHash(0x7100), -1);
    g_texman.Shutdown();
}

} // namespace
