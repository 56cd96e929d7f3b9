#include "ne/aijob/jobplanmgr.h"
#include "ne/character/hero.h"
#include "ne/character/step.h"
#include "ne/converse/proximitypacks.h"
#include "ne/object/rosterrole.h"
#include "ne/object/volume.h"
#include "ne/reflect/classfactory.h"
#include "ne/story/rostercomponent.h"
#include "ne/world/roster.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kcidSpawnNpcsComponentData = 839;

struct SRelease
{
    CLo *plo;
    bool fDeferred;
    int iDistance;
};
std::vector<SRelease> *g_parelease = nullptr;

bool FHasMemberFake(uint64_t)
{
    return true;
}

CRosterRole *PNewRoleFake(CRoster *proster, const SRosterRoleRecord *prec, int irec)
{
    return PRosterRoleNew(proster, prec, irec);
}

void ReleaseFake(CLo *plo, bool fDeferred, int iDistance)
{
    g_parelease->push_back({plo, fDeferred, iDistance});
}

// Roster components spawned into the world, with one two-slot roster whose releases are logged.
struct SRosterComponentFixture : SWorldObjectsFixture
{
    SRosterComponentFixture()
    {
        m_linksSaved = g_rostercastlinks;
        g_rostercastlinks = {&FHasMemberFake, &PNewRoleFake, nullptr, nullptr, &ReleaseFake};
        g_parelease = &m_arelease;
        m_arec[0].m_idRoleName = 1;
        m_arec[1].m_idRoleName = 2;
        auto *pdata = static_cast<SRosterData *>(PvCreateClassInstance(kcidRosterData, nullptr));
        pdata->m_arolerec = m_arec;
        pdata->m_crolerec = 2;
        m_proster->SetDefinition(pdata);
        m_proster->BuildSlots();
        m_proster->InitCounts();
    }
    ~SRosterComponentFixture() override
    {
        DestroyAll();
        m_proster.reset();
        g_rostercastlinks = m_linksSaved;
        g_parelease = nullptr;
    }

    CRosterComponent *PComponent(CLo *ploParent = nullptr)
    {
        return static_cast<CRosterComponent *>(PSpawn(kcidSpawnNpcsComponentData, ~0ull, ploParent));
    }
    // The component owns the roster, whose slot i gets a member.
    CStep *PMemberIn(CRosterComponent *pcomp, int i)
    {
        pcomp->AddRoster(m_proster.get());
        m_proster->SetOwningComponent(pcomp);
        m_apstep.push_back(std::make_unique<CStep>());
        CStep *pstep = m_apstep.back().get();
        pstep->RosterEntrySet(m_proster->PRole(i));
        m_proster->PRole(i)->SetMember(pstep);
        return pstep;
    }

    SRosterCastLinks m_linksSaved;
    std::vector<SRelease> m_arelease;
    SRosterRoleRecord m_arec[2] = {};
    std::vector<std::unique_ptr<CStep>> m_apstep;
    std::unique_ptr<CRoster> m_proster = std::make_unique<CRoster>();
};

using RosterComponent = SRosterComponentFixture;

} // namespace

TEST_F(RosterComponent, BlockReasonsComeInTheirOrder)
{
    const struct
    {
        bool fScram;
        uint32_t grfSuppress;
        int32_t state;
        int32_t reason;
    } acase[] = {
        {true, 3, STORYSTATE_Active, 11},  {false, 3, STORYSTATE_Active, 12},
        {false, 2, STORYSTATE_Active, 15}, {false, 0, STORYSTATE_PostActive, 0},
        {false, 0, STORYSTATE_None, 0},    {false, 0, STORYSTATE_PreActive, 13},
    };
    for (const auto &c : acase) {
        CRosterComponent *pcomp = PComponent();
        if (c.fScram)
            pcomp->OrderScram(5, -1);
        pcomp->m_grfSuppress = c.grfSuppress;
        pcomp->m_state = c.state;
        EXPECT_EQ(pcomp->SpawnBlockReason(), c.reason)
            << "scram " << c.fScram << ", suppress " << c.grfSuppress << ", state " << c.state;
    }
}

TEST_F(RosterComponent, AScramOrderSendsTheMembersOffByTheScramRuleAndKeepsItBusyUntilTheyAreGone)
{
    CRosterComponent *pcomp = PComponent();
    pcomp->m_state = STORYSTATE_Active;
    CStep *pstep = PMemberIn(pcomp, 1);
    pcomp->SetSpawnState(ROSTERSPAWN_Allowed);
    EXPECT_TRUE(pcomp->FBusy());
    EXPECT_FALSE(pcomp->FIsScramming());

    pcomp->OrderScram(7, 9);
    EXPECT_EQ(pcomp->m_traitScramMove, 7);
    EXPECT_EQ(pcomp->m_traitScramExtra, 9);
    pcomp->UpdateSpawnState();
    EXPECT_EQ(pcomp->m_spawnState, ROSTERSPAWN_Withdrawn);
    EXPECT_TRUE(pcomp->FIsScramming());
    ASSERT_EQ(m_arelease.size(), 1u);
    EXPECT_EQ(m_arelease[0].plo, pstep);
    EXPECT_TRUE(m_arelease[0].fDeferred);
    EXPECT_EQ(m_arelease[0].iDistance, UNSPAWNRULE_Scram);
    EXPECT_TRUE(pcomp->FBusy()) << "its member is still walking away";

    m_proster->PRole(1)->SetMember(nullptr);
    EXPECT_FALSE(pcomp->FBusy());
    pcomp->UpdateSpawnState();
    EXPECT_EQ(pcomp->m_spawnState, ROSTERSPAWN_Dormant);
    EXPECT_EQ(m_arelease.size(), 1u);
}

TEST_F(RosterComponent, AnOrderIsBusyUntilTheOwnerReDecidesAndNestedComponentsNeverDecide)
{
    CRosterComponent *pcompOuter = PComponent();
    CRosterComponent *pcompInner = PComponent(pcompOuter);
    EXPECT_EQ(CRosterComponent::POwnerOf(pcompInner), pcompOuter);
    EXPECT_FALSE(pcompInner->FIsOwner());

    pcompInner->m_spawnState = ROSTERSPAWN_Withdrawn;
    pcompInner->OrderScram(5, -1);
    EXPECT_FALSE(pcompInner->FBusy()) << "its owner was not ordered and fields nobody";
    pcompInner->UpdateSpawnState();
    EXPECT_EQ(pcompInner->m_spawnState, ROSTERSPAWN_Withdrawn) << "its owner decides";

    pcompOuter->m_spawnState = ROSTERSPAWN_Withdrawn;
    pcompOuter->OrderScram(5, -1);
    EXPECT_FALSE(pcompOuter->FBusy()) << "out of the story nothing carries an order out";
    pcompOuter->m_state = STORYSTATE_Active;
    EXPECT_TRUE(pcompOuter->FBusy()) << "ordered, not yet carried out";
    EXPECT_TRUE(pcompInner->FBusy()) << "as its owner";
    pcompOuter->UpdateSpawnState();
    EXPECT_FALSE(pcompOuter->FBusy());
    EXPECT_FALSE(pcompInner->FBusy());
    EXPECT_EQ(pcompOuter->m_spawnState, ROSTERSPAWN_Dormant) << "blocked with nobody left";
}

TEST_F(RosterComponent, TheUnspawnRuleTakesOnlyItsValuesAndIsTheRostersReleaseMode)
{
    CRosterComponent *pcomp = PComponent();
    for (const auto &[rule, ruleAfter] :
         {std::pair{2, 2}, std::pair{4, 2}, std::pair{-1, 2}, std::pair{1, 1}}) {
        pcomp->SetDeferUnspawnRule(rule);
        EXPECT_EQ(pcomp->m_ruleDeferUnspawn, ruleAfter) << rule;
    }
    EXPECT_EQ(RosterComponentReleaseMode(pcomp), 1);
    pcomp->SetPlacementHold(true);
    EXPECT_EQ(pcomp->m_grfHold, kfRosterHoldPlacement);
    pcomp->SetPlacementHold(false);
    EXPECT_EQ(pcomp->m_grfHold, 0u);
}

// A component added to the world waits in the queue; the story's frame resolves it into the
// story (Active while added, without a task), which takes its rosters over and withdraws; from
// then on each frame re-decides its spawn state. Forced off, it leaves the story, the active list
// and its rosters; removed from the world, it leaves the story at once.
TEST_F(RosterComponent, TheStoryUpdateDrivesTheComponentsItHolds)
{
    CRosterComponent *pcomp = PComponent();
    CStep *pstep = PMemberIn(pcomp, 0);
    m_proster->SetOwningComponent(nullptr);
    ASSERT_TRUE(pcomp->FAdded());
    EXPECT_TRUE(pcomp->FQueued()) << "added out of the story";
    EXPECT_EQ(pcomp->m_state, STORYSTATE_None);

    CStoryComponent::UpdateAll();
    EXPECT_EQ(pcomp->m_state, STORYSTATE_Active);
    EXPECT_TRUE(pcomp->FOnActiveList());
    EXPECT_FALSE(pcomp->FQueued());
    EXPECT_EQ(m_proster->POwningComponent(), pcomp);
    EXPECT_EQ(pcomp->m_spawnState, ROSTERSPAWN_Withdrawn) << "blocked without a deck, a member still there";
    ASSERT_EQ(m_arelease.size(), 1u);
    EXPECT_EQ(m_arelease[0].plo, pstep);
    EXPECT_TRUE(g_jobplanmanager.FHasRole(m_proster->PRole(1))) << "the slots are the planner's again";

    m_proster->PRole(0)->SetMember(nullptr);
    CStoryComponent::UpdateAll();
    EXPECT_EQ(pcomp->m_spawnState, ROSTERSPAWN_Dormant) << "the frame re-decided";

    pcomp->m_fForcedOff = 1;
    pcomp->MarkStateDirty();
    CStoryComponent::UpdateAll();
    EXPECT_EQ(pcomp->m_state, STORYSTATE_None);
    EXPECT_FALSE(pcomp->FOnActiveList());
    EXPECT_FALSE(pcomp->FAdded()) << "out of the story, out of the world";
    EXPECT_EQ(pcomp->m_spawnState, ROSTERSPAWN_None);
    EXPECT_EQ(m_proster->POwningComponent(), nullptr);

    CRosterComponent *pcompOther = PComponent();
    CStoryComponent::UpdateAll();
    ASSERT_EQ(pcompOther->m_state, STORYSTATE_Active);
    pcompOther->RequestRemove();
    EXPECT_EQ(pcompOther->m_state, STORYSTATE_None);
    EXPECT_FALSE(pcompOther->FOnActiveList());
    g_jobplanmanager.m_aryprole.Clear();
}

// Story children take their parent's state; leavers resolve before components entering, and a
// component destroyed while it is listed leaves both lists.
TEST_F(RosterComponent, StoryChildrenFollowTheirParentAndDestroyedComponentsLeaveTheLists)
{
    CRosterComponent *pcompOuter = PComponent();
    CRosterComponent *pcompInner = PComponent(pcompOuter);
    pcompOuter->MarkStateDirty();
    EXPECT_TRUE(pcompInner->FQueued()) << "its children are queued with it";
    CStoryComponent::UpdateAll();
    EXPECT_EQ(pcompOuter->m_state, STORYSTATE_Active);
    EXPECT_EQ(pcompInner->m_state, STORYSTATE_Active);
    EXPECT_EQ(pcompInner->m_spawnState, ROSTERSPAWN_None) << "its owner decides";

    pcompOuter->m_fForcedOff = 1;
    pcompOuter->MarkStateDirty();
    CStoryComponent::UpdateAll();
    EXPECT_EQ(pcompInner->m_state, STORYSTATE_None);
    EXPECT_FALSE(pcompInner->FOnActiveList());

    // A component taken out of the story was removed from the world: without a task it stays out.
    pcompOuter->m_fForcedOff = 0;
    pcompOuter->MarkStateDirty();
    CStoryComponent::UpdateAll();
    EXPECT_EQ(pcompOuter->m_state, STORYSTATE_None);

    CRosterComponent *pcompOther = PComponent();
    pcompOther->MarkStateDirty();
    CStoryComponent::UpdateAll();
    ASSERT_TRUE(pcompOther->FOnActiveList());
    pcompOther->m_fForcedOff = 1;
    pcompOther->MarkStateDirty();
    DestroyAll();
    CStoryComponent::UpdateAll(); // walks nothing freed
}

// Leaving Allowed clears every slot's spawned-and-ready flag, and an empty set of slots counts as
// ready.
TEST_F(RosterComponent, LeavingAllowedRefreshesSpawnedAndReady)
{
    CRosterComponent *pcomp = PComponent();
    pcomp->m_state = STORYSTATE_Active;
    pcomp->AddRoster(m_proster.get());
    m_proster->SetOwningComponent(pcomp);
    pcomp->SetSpawnState(ROSTERSPAWN_Allowed);
    pcomp->RefreshSpawnedAndReady();
    EXPECT_TRUE(m_proster->PRole(0)->m_fSpawnedAndReady);
    EXPECT_TRUE(m_proster->PRole(1)->m_fSpawnedAndReady);
    EXPECT_TRUE(pcomp->m_fRostersReady);
    pcomp->SetSpawnState(ROSTERSPAWN_Withdrawn);
    EXPECT_FALSE(m_proster->PRole(0)->m_fSpawnedAndReady);
    EXPECT_FALSE(pcomp->m_fRostersReady);

    CRosterComponent *pcompEmpty = PComponent();
    pcompEmpty->SetSpawnState(ROSTERSPAWN_Allowed);
    pcompEmpty->SetSpawnState(ROSTERSPAWN_Withdrawn);
    EXPECT_TRUE(pcompEmpty->m_fRostersReady);
    g_jobplanmanager.m_aryprole.Clear();
}

// A component offers its pack mask to the proximity packs exactly while it allows characters, and
// a destroyed component leaves the users.
TEST_F(RosterComponent, AllowedComponentsAreProximityPackUsers)
{
    CRosterComponent *pcomp = PComponent();
    CRosterComponent *pcompNoPacks = PComponent();
    pcomp->m_packuser.m_grfPack = 0x6;
    const struct
    {
        int32_t state;
        bool fRegistered;
    } acase[] = {{ROSTERSPAWN_Withdrawn, false}, {ROSTERSPAWN_Allowed, true}, {ROSTERSPAWN_Allowed, true},
                 {ROSTERSPAWN_Dormant, false},   {ROSTERSPAWN_Allowed, true}, {ROSTERSPAWN_None, false}};
    for (const auto &c : acase) {
        pcomp->SetSpawnState(c.state);
        pcompNoPacks->SetSpawnState(c.state);
        EXPECT_EQ(pcomp->m_packuser.m_iProximityUser >= 0, c.fRegistered) << "state " << c.state;
        EXPECT_EQ(g_proximitypacks.m_arypuser.C(), c.fRegistered ? 1 : 0) << "state " << c.state;
    }
    pcomp->SetSpawnState(ROSTERSPAWN_Allowed);
    ASSERT_EQ(g_proximitypacks.m_arypuser.C(), 1);
    DestroyAll();
    EXPECT_EQ(g_proximitypacks.m_arypuser.C(), 0);
    g_jobplanmanager.m_aryprole.Clear();
}

// A required spawn volume blocks (3) until a hero stands in it; with the only-until-first-spawn
// flag, once the characters were allowed the volume no longer matters.
TEST_F(RosterComponent, ARequiredSpawnVolumeWantsAHeroInsideUntilTheFirstSpawn)
{
    constexpr int32_t kcidSysencRejectVolumeData = 901;
    auto *pvolume = static_cast<CVolume *>(PSpawn(kcidSysencRejectVolumeData, ~0ull));
    pvolume->m_vecHalfExtents = {100, 100, 100, 0};
    pvolume->SetPosWorld(SVec4{1000, 0, 0, 1});
    CStep hero;
    CLo *pheroSaved = g_pHero;
    g_pHero = &hero;

    const struct
    {
        bool fOnlyUntilFirstSpawn;
        bool fSpawnedBefore;
        float xHero;
        int32_t reason;
    } acase[] = {
        {false, false, 0, 3},    {false, false, 1050, -1}, {false, true, 0, 3},
        {true, false, 0, 3},     {true, true, 0, -1},      {true, true, 1050, -1},
    };
    for (const auto &c : acase) {
        CRosterComponent *pcomp = PComponent();
        pcomp->RequirePlayerInSpawnVolume(pvolume, c.fOnlyUntilFirstSpawn);
        if (c.fSpawnedBefore) {
            pcomp->SetSpawnState(ROSTERSPAWN_Allowed);
            EXPECT_EQ(pcomp->m_fHasSpawned, 1);
        }
        hero.SetPosWorld(SVec4{c.xHero, 0, 0, 1});
        EXPECT_EQ(pcomp->RequiredSpawnVolumeBlockReason(), c.reason)
            << "only until first " << c.fOnlyUntilFirstSpawn << ", spawned " << c.fSpawnedBefore << ", x "
            << c.xHero;
    }
    g_pHero = nullptr;
    CRosterComponent *pcomp = PComponent();
    pcomp->RequirePlayerInSpawnVolume(pvolume, false);
    EXPECT_EQ(pcomp->RequiredSpawnVolumeBlockReason(), 3) << "no hero";
    pcomp->SetSpawnState(ROSTERSPAWN_Allowed);

    // Without a volume nothing is required and nothing is marked; a destroyed volume lets go.
    CRosterComponent *pcompFree = PComponent();
    pcompFree->SetSpawnState(ROSTERSPAWN_Allowed);
    EXPECT_EQ(pcompFree->m_fHasSpawned, 0);
    EXPECT_EQ(pcompFree->RequiredSpawnVolumeBlockReason(), -1);
    CLo::Destroy(pvolume);
    g_worldmgr.ReleaseDestroyedObjects();
    m_aploTop.erase(m_aploTop.begin());
    EXPECT_EQ(pcomp->m_pvolumeRequired, nullptr);
    EXPECT_EQ(pcomp->RequiredSpawnVolumeBlockReason(), -1);
    g_pHero = pheroSaved;
    g_jobplanmanager.m_aryprole.Clear();
}
