#include "ne/coop/replicationkind.h"
#include "ne/core/frameclock.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/object/lo.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"

#include <gtest/gtest.h>

namespace {

// A spawned group of two nodes (the root standing for its first object) and three members:
// an anchor (a plain object or a spawner), a second member and a loose one.
struct ReplicationKindSpawned : testing::Test
{
    ReplicationKindSpawned()
    {
        m_pset = new CSpawnSet;
        m_pset->AddRef();
        for (CProxyFile *pproxy : {&m_proxyRoot, &m_proxyInner}) {
            pproxy->m_pspawnset = m_pset;
            m_pset->m_approxy.Append(pproxy);
        }
        m_proxyRoot.m_grfNode = kfProxyStandsForObject;
        ++m_proxyRoot.refcount; // the fixture's: objects that take the node as owner never free it
        m_site.m_pdata = &m_sitedata;
        for (CLo *plo : {static_cast<CLo *>(&m_loAnchor), static_cast<CLo *>(&m_site), &m_loMember})
            plo->m_pspawnOwner = &m_proxyRoot;
        m_loAnchor.m_iGroupMember = m_site.m_iGroupMember = 0;
        m_loMember.m_iGroupMember = 2;
        m_pset->m_aplo.Append(&m_loAnchor);
        m_pset->m_aplo.Append(nullptr);
        m_pset->m_aplo.Append(&m_loMember);
    }
    ~ReplicationKindSpawned() override
    {
        for (CLo *plo : {static_cast<CLo *>(&m_loAnchor), static_cast<CLo *>(&m_site), &m_loMember})
            plo->m_pspawnOwner = nullptr;
        m_site.m_pdata = nullptr;
        m_pset->m_approxy.Free();
        m_pset->m_aplo.Free();
        m_proxyRoot.m_pspawnset = m_proxyInner.m_pspawnset = nullptr;
        CSpawnSet::Release(m_pset);
    }
    int Decide(CLo *plo, int32_t kindData)
    {
        plo->m_replicationMode = kindData;
        DecideReplicationKind(plo);
        return plo->m_replicationMode;
    }

    CSpawnSet *m_pset;
    CProxyFile m_proxyRoot, m_proxyInner;
    SProxySiteData m_sitedata;
    CLo m_loAnchor, m_loMember;
    CProxySite m_site;
};

TEST_F(ReplicationKindSpawned, SpawnedGroupMembersTakeTheirKindFromTheAnchor)
{
    EXPECT_EQ(Decide(&m_loAnchor, 3), 1) << "member 0, owned by the root node that stands for it";
    EXPECT_EQ(Decide(&m_loMember, 3), 2) << "a further member of a replicated anchor";
    m_loMember.m_iGroupMember = -1;
    EXPECT_EQ(Decide(&m_loMember, 3), 2) << "a loose object of the group";

    m_loAnchor.m_replicationMode = -1;
    EXPECT_EQ(Decide(&m_loMember, 3), -1) << "the anchor is not replicated";
    m_pset->m_aplo[0] = nullptr;
    EXPECT_EQ(Decide(&m_loMember, 3), -1) << "the group has no anchor";
}

TEST_F(ReplicationKindSpawned, AnAnchorIsReplicatedOnlyThroughTheRootNodeThatStandsForIt)
{
    m_proxyRoot.m_grfNode = 0;
    EXPECT_EQ(Decide(&m_loAnchor, 3), -1) << "the root node does not stand for its object";
    m_proxyRoot.m_grfNode = kfProxyStandsForObject;
    m_loAnchor.m_pspawnOwner = &m_proxyInner;
    m_proxyInner.m_grfNode = kfProxyStandsForObject;
    EXPECT_EQ(Decide(&m_loAnchor, 3), -1) << "owned by a node other than the group's root";
    m_loAnchor.m_pspawnOwner = &m_proxyRoot;
}

TEST_F(ReplicationKindSpawned, SpawnerAnchorsKeepTheirGroupsLocalByTheirDefinition)
{
    m_pset->m_aplo[0] = &m_site;
    const struct
    {
        const char *pszName;
        int8_t spawnmode;
        uint8_t bFlag;
        int kindSite, kindMember;
    } acase[] = {
        {"a spawner spawning on request", kspawnmodeOnRequest, 0, 1, 2},
        {"a spawner spawning with its own spawn", kspawnmodeOnSpawn, 0, -1, -1},
        {"a spawner whose flag byte is set", kspawnmodeOnRequest, 1, -1, -1},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        m_sitedata.m_spawnmode = c.spawnmode;
        m_sitedata.m_bReserved = c.bFlag;
        EXPECT_EQ(Decide(&m_site, 3), c.kindSite);
        EXPECT_EQ(Decide(&m_loMember, 3), c.kindMember);
    }
}

// A static group: the pack's root set, whose index range starts at 0.
struct ReplicationKindStatic : ReplicationKindSpawned
{
    ReplicationKindStatic() : m_pack(0x51, 3)
    {
        m_pset->m_iIndexBase = 0;
        m_pset->m_ppack = &m_pack;
    }
    ~ReplicationKindStatic() override { m_pset->m_ppack = nullptr; }
    CPack m_pack;
};

TEST_F(ReplicationKindStatic, StaticMembersAreReplicatedWhenTheirPackHasAnIndex)
{
    m_pack.m_iManifest = 4;
    EXPECT_EQ(Decide(&m_loMember, 0), 0);
    EXPECT_EQ(Decide(&m_loMember, 3), 0);
    m_pack.m_iManifest = -1;
    EXPECT_EQ(Decide(&m_loMember, 0), -1);
    EXPECT_EQ(Decide(&m_loAnchor, 3), -1) << "member 0 of a static group is no anchor";
}

TEST_F(ReplicationKindStatic, ASpawnedKindInAStaticGroupIsDestroyedOneSecondLater)
{
    m_pack.m_iManifest = 4;
    const int32_t tickSaved = g_frameclock.m_aclk[0].m_tick;
    CLo *plo = new CLo;
    plo->refcount += 2; // the test's, and the holding list's a spawn would give it
    plo->SetOwner(&m_proxyRoot);
    EXPECT_EQ(Decide(plo, 2), 2) << "the kind stands until the object goes";

    g_frameclock.m_aclk[0].m_tick = tickSaved + 1439;
    FireDueWorldTimers(&g_worldmgr);
    EXPECT_FALSE(plo->FDestroying());
    g_frameclock.m_aclk[0].m_tick = tickSaved + 1440;
    FireDueWorldTimers(&g_worldmgr);
    EXPECT_TRUE(plo->FDestroying());

    // A second object destroyed before its timer fires leaves the timer nothing to do.
    CLo *ploGone = new CLo;
    ploGone->refcount += 2;
    ploGone->SetOwner(&m_proxyRoot);
    Decide(ploGone, 1);
    CLo::Destroy(ploGone);
    g_worldmgr.FlushDespawnQueue();
    ReleaseCounted(ploGone);
    g_frameclock.m_aclk[0].m_tick = tickSaved + 2880;
    FireDueWorldTimers(&g_worldmgr);

    g_worldmgr.FlushDespawnQueue();
    ReleaseCounted(plo);
    g_frameclock.m_aclk[0].m_tick = tickSaved;
}

} // namespace
