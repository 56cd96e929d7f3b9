#include "ne/core/hashname.h"
#include "ne/world/proxysite.h"
#include "ne/world/systemicmgr.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kcidSystemicManagerData = 1066;

// The manager and its sites under one node, whose scope the manager searches for its sites.
struct SSystemicFixture : SProxyWorldFixture
{
    CLo *PSpawnOwned(int32_t cidData, uint64_t nameid) { return PSpawn(cidData, nameid, nullptr, m_pproxy); }
    CProxyFile *m_pproxy = PNode(0x5e1, nullptr);
};

using SystemicManager = SSystemicFixture;

} // namespace

TEST_F(SystemicManager, ProxySitesJoinTheirConfigurationWhicheverIsAddedFirst)
{
    const uint64_t hashEarly = uint64_t(HashName("proxy/early")), hashLate = uint64_t(HashName("proxy/late"));
    CLo *psiteEarly = PSpawnOwned(kcidSystemicProxySiteData, hashEarly);
    ASSERT_EQ(psiteEarly->ClassId(), kcidSystemicProxySite);
    ASSERT_TRUE(psiteEarly->FAdded());

    // Made before the manager is added, as its script does while it is set up.
    CSystemicManager *pmgr = static_cast<CSystemicManager *>(PSpawnOwned(kcidSystemicManagerData, ~0ull));
    ASSERT_NE(pmgr, nullptr);
    ASSERT_EQ(pmgr->ClassId(), kcidSystemicManager);
    EXPECT_EQ(PActiveSystemicManager(), pmgr);
    pmgr->RequestRemove();
    EXPECT_EQ(PActiveSystemicManager(), nullptr);

    SSystemicProxyConfig *pconfigEarly = pmgr->ProxyConfigure(hashEarly, -1, 7);
    ASSERT_NE(pconfigEarly, nullptr);
    EXPECT_EQ(pconfigEarly->m_pbasicSite, psiteEarly) << "found by name when configured";
    EXPECT_EQ(pmgr->ProxyConfigure(hashEarly, -1, 9), nullptr) << "the first configuration stays";
    EXPECT_EQ(pmgr->PFindProxyConfig(hashEarly)->m_sysenck, 7);
    SSystemicProxyConfig *pconfigLate = pmgr->ProxyConfigure(hashLate);
    EXPECT_EQ(pconfigLate->m_pbasicSite, nullptr) << "no site of that name yet";

    pmgr->RequestAdd();
    ASSERT_EQ(PActiveSystemicManager(), pmgr);
    CLo *psiteLate = PSpawnOwned(kcidSystemicProxySiteData, hashLate);
    EXPECT_EQ(pconfigLate->m_pbasicSite, psiteLate) << "a site added later hands itself over";
    CLo::Destroy(psiteLate);
    std::erase(m_aploTop, psiteLate);
    g_worldmgr.ReleaseDestroyedObjects();
    EXPECT_EQ(pconfigLate->m_pbasicSite, nullptr) << "the configuration holds its site weakly";
}
