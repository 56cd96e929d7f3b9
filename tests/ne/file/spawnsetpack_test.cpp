#include "ne/core/hashname.h"
#include "ne/core/slotheap.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/object/lo.h"
#include "ne/object/sodata.h"
#include "ne/world/loary.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxyfiledata.h"
#include "ne/world/proxysite.h"
#include "ne/world/slotheaps.h"
#include "ne/world/spawnaction.h"
#include "ne/world/spawner.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"
#include "tests/ne/file/packfixture.h"
#include "tools/worldkit/spawnsetkit.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int16_t kkindSpawnSet = 9;

// Loads one pack written from a spawn-set description, spawns it, and unloads it again.
class SpawnSetPack : public ::testing::Test
{
protected:
    SpawnSetPack() { qmtest::EnsurePackMemory(); }
    ~SpawnSetPack() override { g_packpagepools.RunDeferredReleases(); }

    CPack *PLoad(const std::string &strName, const worldkit::SSpawnSetDesc &desc)
    {
        m_ppacks = std::make_unique<qmtest::CMountedPacks>(
            "gapack_" + std::to_string(++s_cArchive) + ".tbarc",
            std::vector<std::pair<std::string, std::string>>{
                {strName + ".xpps",
                 qmtest::PackBytes(worldkit::SpawnSetPack(desc, kkindSpawnSet, strName + "/set"))}});
        CPack *ppack = PPackFindOrCreate(&g_packset, strName.c_str(), kkindSpawnSet);
        EXPECT_EQ(qmtest::LoadPackTo(ppack, kstatePackSpawned), CPackTicket::kResultReached);
        return ppack;
    }

    void Unload(CPack *ppack)
    {
        EXPECT_EQ(qmtest::LoadPackTo(ppack, kstatePackUnloaded), CPackTicket::kResultReached);
        g_worldmgr.ReleaseDestroyedObjects();
        g_packpagepools.RunDeferredReleases();
        CBasic *pbasic = ppack;
        DropObjectRef(&pbasic);
    }

    static inline int s_cArchive = 0;
    std::unique_ptr<qmtest::CMountedPacks> m_ppacks;
};

} // namespace

TEST_F(SpawnSetPack, LoaderSpawnsTheFixtureTreeAndItsRangesThenGivesTheSetBack)
{
    const int cUsed = g_slotheapSpawnSet.m_cSlotUsed;
    worldkit::SSpawnSetDesc desc = worldkit::TreeFixture(3, 2, kcidSoData);
    desc.aobj[3].cid = worldkit::kcidNoData;
    desc.cId = 5;
    CPack *ppack = PLoad("wktree", desc);
    CSpawnSet *pset = ppack->m_pspawnset;
    ASSERT_NE(pset, nullptr);
    EXPECT_EQ(pset->m_ppack, ppack);
    ASSERT_EQ(pset->m_approxy.C(), 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(pset->m_approxy[i], nullptr) << i;
    EXPECT_EQ(pset->m_approxy[2]->m_pspawnOwner, pset->m_approxy[0]);
    EXPECT_EQ(PObjectDefinitionClass(ppack), pset->m_approxy[0]);
    ASSERT_EQ(pset->m_aplo.C(), 6);
    EXPECT_EQ(pset->m_aplo[3], nullptr) << "the record without data keeps its index";
    for (int i : {0, 1, 2, 4, 5}) {
        ASSERT_NE(pset->m_aplo[i], nullptr) << i;
        EXPECT_FALSE(pset->m_aplo[i]->FHeld()) << i;
    }
    EXPECT_EQ(pset->m_aplo[5]->m_pParent, pset->m_aplo[4]);
    EXPECT_EQ(pset->IndexOfLocalId(4), 4);
    EXPECT_EQ(pset->m_idBase, 0);
    EXPECT_EQ(pset->m_idNext, 5);
    EXPECT_EQ(pset->m_iIndexNextA, 6);

    // The node's proxy-file data: its objects' definitions by index and by name.
    const SProxyFileData *pdata = reinterpret_cast<const SProxyFileData *>(pset->m_approxy[0]->m_pdata);
    ASSERT_NE(pdata, nullptr);
    EXPECT_EQ(pdata->m_cSlot, 2);
    EXPECT_EQ(pdata->PDefinitionAt(1), pset->m_aplo[1]->m_pdata);
    EXPECT_EQ(pdata->PDefinitionAt(2), nullptr);
    EXPECT_EQ(pdata->m_dir.m_c, 2) << "the stored end became the count";
    EXPECT_EQ(pdata->m_dir.PFind(0x2001), pset->m_aplo[1]->m_pdata);
    // The last node's name table ends the pack's data; its end must still become its count.
    const SProxyFileData *pdataLast = reinterpret_cast<const SProxyFileData *>(pset->m_approxy[2]->m_pdata);
    ASSERT_NE(pdataLast, nullptr);
    EXPECT_EQ(pdataLast->m_dir.m_c, 2);
    EXPECT_EQ(pdataLast->m_dir.PFind(0x2005), pset->m_aplo[5]->m_pdata);
    Unload(ppack);
    EXPECT_EQ(g_slotheapSpawnSet.m_cSlotUsed, cUsed) << "the set died with its last node";
}

TEST_F(SpawnSetPack, DamagedDefinitionsAreRefusedAndTheirPacksSpawnNoSet)
{
    for (int i = 1; i < worldkit::kcFault; ++i) {
        const worldkit::EFault fault = worldkit::EFault(i);
        SCOPED_TRACE(worldkit::PszFault(fault));
        worldkit::SSpawnSetDesc desc = worldkit::TreeFixture(3, 2, kcidSoData);
        worldkit::ApplyFault(&desc, fault);
        CPack *ppack = PLoad(std::string("wkfault") + worldkit::PszFault(fault), desc);
        if (worldkit::FDirectoryFault(fault)) {
            // The set is sound; the damaged name table is emptied when its data loads.
            ASSERT_NE(ppack->m_pspawnset, nullptr);
            const SLoData *pdata = ppack->m_pspawnset->m_approxy[0]->m_pdata;
            EXPECT_EQ(reinterpret_cast<const SProxyFileData *>(pdata)->m_dir.m_c, 0);
        } else {
            EXPECT_EQ(ppack->m_pspawnset, nullptr);
        }
        Unload(ppack);
    }
}

TEST_F(SpawnSetPack, SiteActionsAndArrayLinksLoadAtTheirPlacesInThePack)
{
    worldkit::SSpawnSetDesc desc = worldkit::TreeFixture(2, 2, kcidSoData);
    worldkit::AddSiteDefinition(&desc, 2);
    desc.aobj.back().aaction[1] = {0x3001, 0x7, kcidSo, {0x51, 0x52}, false};
    worldkit::AddArrayDefinition(&desc);
    desc.aobj.back().aiArrayLink[1] = -1;
    CPack *ppack = PLoad("wksitearray", desc);
    CSpawnSet *pset = ppack->m_pspawnset;
    ASSERT_NE(pset, nullptr);
    ASSERT_EQ(pset->m_aplo.C(), 6);

    const auto *psite = reinterpret_cast<const SProxySiteData *>(pset->m_aplo[4]->m_pdata);
    ASSERT_EQ(psite->m_cid, kcidProxySiteData);
    ASSERT_EQ(psite->m_caction, 2);
    EXPECT_EQ(psite->m_aaction[0].m_nameid, -1);
    EXPECT_NE(psite->m_aaction[0].m_phandler, nullptr);
    EXPECT_EQ(psite->m_aaction[0].m_phandler->m_pfnMember, nullptr) << "an empty handler";
    const SSpawnAction &action = psite->m_aaction[1];
    EXPECT_EQ(action.m_nameid, 0x3001);
    EXPECT_EQ(action.m_keySub, 0x7);
    EXPECT_EQ(action.m_cid, kcidSo);
    ASSERT_EQ(action.m_ctag, 2);
    EXPECT_EQ(action.m_atag[1], 0x52);
    EXPECT_EQ(action.m_phandler, nullptr);

    ASSERT_EQ(pset->m_aplo[5]->ClassId(), kcidLoAry);
    const CLoAry *pary = static_cast<const CLoAry *>(pset->m_aplo[5]);
    ASSERT_EQ(pary->Count(), 4);
    EXPECT_EQ(pary->PAt(0), pset->m_aplo[0]);
    EXPECT_EQ(pary->PAt(1), nullptr);
    EXPECT_EQ(pary->PAt(3), pset->m_aplo[3]);
    Unload(ppack);
}
