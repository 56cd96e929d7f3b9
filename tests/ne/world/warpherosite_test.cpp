#include "warpharness.h"
#include "ne/file/packreq.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/object/lolist.h"
#include "ne/object/objectgroup.h"
#include "ne/world/gamemode.h"
#include "ne/world/proxysite.h"

// The hero site a warp spawns the hero from, and the object group that loads its content.

namespace {

using namespace qmwarp;

// A hero site on the world's live list of its class for the test's length.
struct SLiveHeroSite
{
    explicit SLiveHeroSite(const char *pszName)
    {
        data.m_hashSite = HashName(pszName);
        site.m_pdata = &data;
        LoTypeList::Append(g_worldmgr.PObjectListOfType(kcidHeroSite), &site);
    }
    ~SLiveHeroSite()
    {
        LoTypeList::Remove(g_worldmgr.PObjectListOfType(kcidHeroSite), &site);
        site.m_pdata = nullptr;
    }
    SHeroSiteData data;
    CHeroSite site;
};

struct SPickCase
{
    bool fCoop;
    const char *pszStory; // the story's hero site, null for none
    const char *pszPicked;
};

class HeroSitePick : public testing::TestWithParam<SPickCase>
{
};

TEST_P(HeroSitePick, CoopComesAsTheHeroElseTheStorysSiteWhenItIsLive)
{
    const SPickCase &c = GetParam();
    SLiveHeroSite hero("hero");
    SLiveHeroSite rider("rider_site");
    const uint8_t gamemodeSaved = g_gamemodeCurrent;
    g_gamemodeCurrent = c.fCoop ? kGamemodeSagewind : kGamemodeStory;
    g_taskgraphmgr.m_hashHeroSite = c.pszStory ? HashName(c.pszStory) : -1;

    EXPECT_EQ(PickHeroSiteId(), c.pszPicked ? HashName(c.pszPicked) : -1);

    g_taskgraphmgr.m_hashHeroSite = -1;
    g_gamemodeCurrent = gamemodeSaved;
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroSitePick,
                         testing::Values(SPickCase{false, "rider_site", "rider_site"},
                                         SPickCase{false, "gone_site", nullptr}, SPickCase{false, nullptr, nullptr},
                                         SPickCase{true, "rider_site", "hero"}));

TEST(HeroSiteFind, NoNameMeansTheHeroSiteAndDeadSitesAreNotFound)
{
    EXPECT_EQ(PFindHeroSite(-1), nullptr);
    SLiveHeroSite rider("rider_site");
    EXPECT_EQ(PFindHeroSite(-1), nullptr);
    {
        SLiveHeroSite hero("hero");
        EXPECT_EQ(PFindHeroSite(-1), &hero.site);
        EXPECT_EQ(PFindHeroSite(HashName("rider_site")), &rider.site);
    }
    EXPECT_EQ(PFindHeroSite(-1), nullptr);
    EXPECT_EQ(SpawnFromSiteDefinition(&rider.site, &rider.data, true), nullptr) << "its pack is not spawned";
    EXPECT_EQ(rider.site.m_fMakeLocal, 0);
}

TEST_F(WarpTrace, SpawnHeroLoadsTheChosenSitesGroupAndUnloadHeroLetsItGo)
{
    SLiveHeroSite hero("hero");
    SLiveHeroSite rider("rider_site");
    g_taskgraphmgr.m_hashHeroSite = HashName("rider_site");

    CWarpRequest *preq = PLiveAt(WARPSTATE_LoadWorld, SWarpParams(), kgrfWarpFullReload);
    preq->m_fHeroTraitHold = 1;
    preq->SetState(WARPSTATE_SpawnHero);
    EXPECT_EQ(preq->m_ploHeroSite, &rider.site);
    const CPackReq *preqGroup = ObjectGroup::PHeroSiteReq();
    ASSERT_NE(preqGroup, nullptr);
    ASSERT_EQ(preqGroup->m_aryentry.C(), 1);
    EXPECT_EQ(preqGroup->m_aryentry[0].hashPack, uint64_t(HashName("rider_site")));
    EXPECT_EQ(preqGroup->m_aryentry[0].kind, 12);
    // The site's pack is not in: the hero waits for it.
    Frame();
    Frame();
    EXPECT_EQ(preq->m_state, WARPSTATE_SpawnHero);
    EXPECT_EQ(preq->m_fHeroTraitHold, 1);

    // The next warp's unload lets the group go, and with nothing left to load the spawn goes on.
    CWarpRequest *preqNext = new CWarpRequest(SWarpParams(), SWarpOptions());
    preqNext->m_state = WARPSTATE_UnloadStart;
    preqNext->SetState(WARPSTATE_UnloadHero);
    EXPECT_TRUE(preqGroup->m_aryentry.FEmpty());
    preqNext->SetState(WARPSTATE_Done);
    delete preqNext;
    m_trace.clear();
    Frame();
    EXPECT_TRUE(FPassed("LoadRequiredPacks"));
    ASSERT_TRUE(FRunToEnd());

    g_taskgraphmgr.m_hashHeroSite = -1;
    ObjectGroup::FreeHeroSiteReq();
}

} // namespace
