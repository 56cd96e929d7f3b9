#include "ne/object/lodata.h"
#include "ne/profile/gearmgr.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadable.h"
#include "ne/reflect/loadhooks.h"
#include "ne/sound/soundinfo.h"
#include "ne/ui/tbdbdata.h"
#include "ne/world/worldmgr.h"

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
                pload->m_ppackOwner = reinterpret_cast<CPack *>(this);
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
    EXPECT_EQ(pdataHero->m_ppackOwner, reinterpret_cast<CPack *>(&pack));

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

} // namespace
