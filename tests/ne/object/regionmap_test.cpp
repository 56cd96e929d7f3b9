#include "ne/file/texman.h"
#include "ne/object/objectimposters.h"
#include "ne/object/regionmap.h"
#include "ne/render/globset.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

// Region maps and imposters objects over a model of two named groups: group 0 holds globs 0..1
// and removed-group bit 0, group 1 globs 2..3 and bit 1.
struct SRegionMapFixture : SWorldObjectsFixture
{
    SRegionMapFixture()
    {
        m_agroup[0].m_globs = {0, 2};
        m_agroup[0].m_bits = {0, 1};
        m_agroup[1].m_globs = {2, 4};
        m_agroup[1].m_bits = {1, 2};
    }
    ~SRegionMapFixture() override
    {
        DestroyAll();
        g_worldmgr.m_worldStateMode = 0;
    }

    // An object of the class that cidData names, whose definition lists `centry` entries.
    CSo *PSpawnWithList(int32_t cidData, uint64_t nameid, int32_t centry)
    {
        SSoData *pdata = static_cast<SSoData *>(PvCreateClassInstance(cidData, nullptr));
        pdata->m_nameid = nameid;
        pdata->m_pglobsetdef = &m_globsetdef;
        pdata->m_agroup = m_agroup;
        pdata->m_cGroup = 2;
        if (cidData == kcidRegionMapData) {
            static_cast<SRegionMapData *>(pdata)->m_agroupws = m_aentry;
            static_cast<SRegionMapData *>(pdata)->m_cgroupws = centry;
        } else {
            static_cast<SObjectImpostersData *>(pdata)->m_agroupws = m_aentry;
            static_cast<SObjectImpostersData *>(pdata)->m_cgroupws = centry;
        }
        CLo *plo = PLoSpawnComplete(pdata, nullptr, nullptr, nullptr);
        m_aploTop.push_back(plo);
        return static_cast<CSo *>(plo);
    }

    void Destroy(CLo *plo)
    {
        std::erase(m_aploTop, plo);
        CLo::Destroy(plo);
        g_worldmgr.ReleaseDestroyedObjects();
    }

    // Group 0 follows world-state flag 2; group 1 names no flag; the last entry names a group
    // the table lacks and must change nothing.
    SGroupWorldState m_aentry[3] = {{0, 2}, {1, -1}, {7, 2}};
    SGroupRecord m_agroup[2];
    STexmanPartGroup m_groupStream = {};
    STexmanStreamDesc m_streamdesc = {1, &m_groupStream, nullptr, 1};
    SGlobSetDef m_globsetdef = {0, 0, &m_streamdesc};
};

} // namespace

TEST_F(SRegionMapFixture, ModelGroupsFollowTheirWorldStateFlagThroughTheWorldsRefresh)
{
    const struct
    {
        int32_t cidData;
        int32_t cidObject;
    } acase[] = {{kcidRegionMapData, kcidRegionMap}, {kcidObjectImpostersData, kcidObjectImposters}};
    for (const auto &c : acase) {
        SCOPED_TRACE(c.cidObject);
        g_worldmgr.m_worldStateMode = 0;
        CSo *pso = PSpawnWithList(c.cidData, 0x93, 3);
        ASSERT_EQ(pso->ClassId(), c.cidObject);
        const CGlobSet *pinst = pso->m_pModelInstance;
        ASSERT_NE(pinst, nullptr);

        // Spawned in mode 0, where flag 2 is set: group 0 is out, group 1 stays in.
        EXPECT_TRUE(pinst->FIsGlobHidden(0));
        EXPECT_TRUE(pinst->FIsGlobHidden(1));
        EXPECT_FALSE(pinst->FIsGlobHidden(2));
        EXPECT_EQ(pso->m_agrfRemovedGroups[0], 0x1u);

        g_worldmgr.m_worldStateMode = 2;
        g_worldmgr.RefreshWorldState();
        EXPECT_FALSE(pinst->FIsGlobHidden(0));
        EXPECT_FALSE(pinst->FIsGlobHidden(1));
        EXPECT_EQ(pso->m_agrfRemovedGroups[0], 0x0u);

        g_worldmgr.m_worldStateMode = 3;
        g_worldmgr.RefreshWorldState();
        EXPECT_TRUE(pinst->FIsGlobHidden(1));
        EXPECT_FALSE(pinst->FIsGlobHidden(3));
        EXPECT_EQ(pso->m_agrfRemovedGroups[0], 0x1u);
        Destroy(pso);
    }
}

TEST_F(SRegionMapFixture, OnlyObjectsWithAListWatchTheWorldStateUntilDespawn)
{
    CWorldStateWatcher &watcher = g_worldmgr.m_worldstatewatcher;
    const int cBefore = watcher.C();
    CSo *psoMap = PSpawnWithList(kcidRegionMapData, 0x93, 1);
    CSo *psoImp = PSpawnWithList(kcidObjectImpostersData, 0x94, 2);
    CSo *psoBare = PSpawnWithList(kcidObjectImpostersData, 0x95, 0);
    EXPECT_TRUE(watcher.FIsRegistered(psoMap));
    EXPECT_TRUE(watcher.FIsRegistered(psoImp));
    EXPECT_FALSE(watcher.FIsRegistered(psoBare));

    // Further refreshes apply the list again without listing the object twice.
    g_worldmgr.RefreshWorldState();
    EXPECT_EQ(watcher.C(), cBefore + 2);

    Destroy(psoMap);
    Destroy(psoImp);
    Destroy(psoBare);
    EXPECT_EQ(watcher.C(), cBefore);
}

TEST_F(SRegionMapFixture, CurrentRegionMapIsTheLatestSpawnedUntilItDespawns)
{
    EXPECT_EQ(PRegionMapCurrent(), nullptr);
    CSo *psoFirst = PSpawnWithList(kcidRegionMapData, 0x93, 0);
    EXPECT_EQ(PRegionMapCurrent(), psoFirst);
    CSo *psoSecond = PSpawnWithList(kcidRegionMapData, 0x94, 0);
    EXPECT_EQ(PRegionMapCurrent(), psoSecond);

    // The older map leaving does not take the role from the newer one.
    Destroy(psoFirst);
    EXPECT_EQ(PRegionMapCurrent(), psoSecond);
    Destroy(psoSecond);
    EXPECT_EQ(PRegionMapCurrent(), nullptr);

    // Imposters objects never take the role.
    PSpawnWithList(kcidObjectImpostersData, 0x95, 0);
    EXPECT_EQ(PRegionMapCurrent(), nullptr);
}
