#include "ne/aijob/jobplanmgr.h"
#include "ne/character/step.h"
#include "ne/coop/snapobject.h"
#include "ne/core/bitstream.h"
#include "ne/core/hashname.h"
#include "ne/mission/missionfailure.h"
#include "ne/object/rosterrole.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/signalargs.h"
#include "ne/script/splicelist.h"
#include "ne/script/signallistener.h"
#include "ne/world/roster.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"
#include "ne/world/rostermod.h"
#include "ne/world/rostermodcontext.h"
#include "ne/world/rostersnapcomp.h"
#include "tests/support/symbolprops.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The cast list as the roster sees it: every name but kidUnknown has a member, roles are made
// from the records, and releases and spawns are logged.
constexpr uint64_t kidUnknown = 99;

struct SCastLog
{
    struct SRelease
    {
        CLo *plo;
        bool fDeferred;
        int iDistance;
    };
    std::vector<SRelease> arelease;
    std::vector<CRosterRole *> aproleSpawned;
};
SCastLog *g_pcastlog = nullptr;

bool FHasMemberFake(uint64_t id)
{
    return id != kidUnknown;
}

CRosterRole *PNewRoleFake(CRoster *proster, const SRosterRoleRecord *prec, int irec)
{
    return PRosterRoleNew(proster, prec, irec);
}

CLo *PSpawnFake(CRosterRole *prole, int, int)
{
    g_pcastlog->aproleSpawned.push_back(prole);
    return prole->PMember();
}

void ReleaseFake(CLo *plo, bool fDeferred, int iDistance)
{
    g_pcastlog->arelease.push_back({plo, fDeferred, iDistance});
}

class CSignalLog : public CSignalListener
{
public:
    CSignalLog()
    {
        for (int32_t n : {kSignalDefeatedCountChanged, kSignalDeadCountChanged, kSignalArenaChangedForRoster,
                          kSignalStepAttachedToRoster})
            Subscribe(n);
    }
    void OnSignal(int32_t n, CSignalArgs *) override { an.push_back(n); }
    int Count(int32_t n) const { return int(std::count(an.begin(), an.end(), n)); }
    std::vector<int32_t> an;
};

struct SRosterFixture : ::testing::Test
{
    SRosterFixture()
    {
        m_linksSaved = g_rostercastlinks;
        g_rostercastlinks = {&FHasMemberFake, &PNewRoleFake, &PSpawnFake, nullptr, &ReleaseFake};
        g_pcastlog = &m_log;
    }
    ~SRosterFixture() override
    {
        m_aproster.clear();
        g_rostercastlinks = m_linksSaved;
        g_pcastlog = nullptr;
    }

    // A roster whose definition has one role record per name, slots built.
    CRoster *PRoster(std::vector<uint64_t> aid, bool fBuild = true)
    {
        auto &arec = m_aarec.emplace_back(aid.size());
        for (size_t i = 0; i < aid.size(); ++i)
            arec[i].m_idRoleName = aid[i];
        auto *pdata = static_cast<SRosterData *>(PvCreateClassInstance(kcidRosterData, nullptr));
        pdata->m_arolerec = arec.data();
        pdata->m_crolerec = int32_t(arec.size());
        m_aproster.push_back(std::make_unique<CRoster>());
        CRoster *proster = m_aproster.back().get();
        proster->SetDefinition(pdata);
        if (fBuild) {
            proster->BuildSlots();
            proster->InitCounts();
        }
        return proster;
    }

    CStep *PStep()
    {
        m_apstep.push_back(std::make_unique<CStep>());
        return m_apstep.back().get();
    }

    // Gives slot i a new member.
    CStep *PAttach(CRoster *proster, int i)
    {
        CStep *pstep = PStep();
        pstep->RosterEntrySet(proster->PRole(i));
        proster->PRole(i)->SetMember(pstep);
        return pstep;
    }

    SRosterCastLinks m_linksSaved;
    SCastLog m_log;
    std::vector<std::vector<SRosterRoleRecord>> m_aarec;
    // Steps die after rosters: both orders are safe, this one is the world's.
    std::vector<std::unique_ptr<CStep>> m_apstep;
    std::vector<std::unique_ptr<CRoster>> m_aproster;
};

TEST_F(SRosterFixture, BuildSlotsTakesEveryRecordTheCastListKnows)
{
    CRoster *proster = PRoster({10, kidUnknown, 30});
    ASSERT_EQ(proster->CSlot(), 2);
    EXPECT_EQ(proster->PRole(0)->m_idRoleName, 10u);
    EXPECT_EQ(proster->PRole(1)->m_idRoleName, 30u);
    EXPECT_EQ(proster->PRole(1)->PRoster(), proster);
    EXPECT_EQ(proster->PRole(1)->refcount, 1); // the slot's reference only
    EXPECT_EQ(proster->m_fSlotsBuilt, 1);
    ASSERT_NE(proster->m_pmodOwn, nullptr);
    EXPECT_EQ(proster->m_pmodOwn->m_values.m_pri, kpriRosterModRoster);
}

TEST_F(SRosterFixture, BuildSlotsWithoutACastListBuildsNoSlots)
{
    g_rostercastlinks = {};
    CRoster *proster = PRoster({10, 20});
    EXPECT_EQ(proster->CSlot(), 0);
    EXPECT_EQ(proster->m_fSlotsBuilt, 1);
    EXPECT_TRUE(proster->FAreAllDefeated());
}

TEST_F(SRosterFixture, CountsAndScriptCountsFollowSlotStates)
{
    CRoster *proster = PRoster({1, 2, 3});
    proster->SetSlotState(proster->PRole(1), ROSTERSLOT_Downed);
    proster->SetSlotState(proster->PRole(2), ROSTERSLOT_Dead);
    EXPECT_EQ(proster->TotalCount(), 3);
    EXPECT_EQ(proster->UndefeatedCount(), 1);
    EXPECT_EQ(proster->DefeatedCount(), 2);
    EXPECT_EQ(proster->DeadCount(), 1);
    EXPECT_EQ(proster->CountInStates(0x1 | 0x8), 2);
    EXPECT_EQ(proster->CountInStateRange(1, 4), 2);
    EXPECT_FALSE(proster->FAreAllDefeated());

    // a = 1 alive of b = 3.
    const struct
    {
        int op, value;
        bool f;
    } acase[] = {{0, 0, false}, {1, 0, true},  {2, 1, true}, {2, 2, false}, {3, 1, true},  {3, 0, false},
                 {4, 1, true},  {4, 0, false}, {5, 2, true}, {5, 1, false}, {6, 0, false}, {-1, 0, false}};
    for (const auto &c : acase)
        EXPECT_EQ(proster->FCompareAliveCount(c.op, c.value), c.f) << c.op << " " << c.value;
}

TEST_F(SRosterFixture, CountSignalsFireOnlyWhenTheirCountChanges)
{
    CSignalLog log;
    CRoster *proster = PRoster({1, 2, 3});
    EXPECT_EQ(log.Count(kSignalDefeatedCountChanged), 0) << "a roster of live members at its first recount";
    EXPECT_EQ(log.Count(kSignalDeadCountChanged), 0);

    proster->SetSlotState(proster->PRole(0), ROSTERSLOT_Downed);
    EXPECT_EQ(log.Count(kSignalDefeatedCountChanged), 1);
    EXPECT_EQ(log.Count(kSignalDeadCountChanged), 0);

    proster->SetSlotState(proster->PRole(0), ROSTERSLOT_Dead);
    EXPECT_EQ(log.Count(kSignalDefeatedCountChanged), 1);
    EXPECT_EQ(log.Count(kSignalDeadCountChanged), 1);
}

TEST_F(SRosterFixture, LookupsFindTheLaterOfTwoNamesAndSkipDeadMembers)
{
    CRoster *proster = PRoster({7, 8, 7});
    EXPECT_EQ(proster->FindSlotByRoleName(7), 2);
    proster->PRole(0)->m_idAltName = 8;
    EXPECT_EQ(proster->FindSlotByRoleName(8), 1);
    EXPECT_EQ(proster->FindSlotByRoleName(5), -1);

    EXPECT_FALSE(proster->FHasMember());
    CStep *pstepA = PAttach(proster, 0);
    CStep *pstepB = PAttach(proster, 2);
    EXPECT_EQ(proster->FindSlotOfStep(pstepB), 2);
    EXPECT_EQ(proster->FindSlotOfRole(proster->PRole(1)), 1);
    proster->SetSlotState(proster->PRole(0), ROSTERSLOT_Dead);
    EXPECT_EQ(proster->PFirstMember(), pstepA);
    EXPECT_EQ(proster->PFirstActiveMember(), pstepB);
}

TEST_F(SRosterFixture, ReleasingASlotLetsGoOfItsMemberOnly)
{
    CRoster *proster = PRoster({1, 2});
    proster->SetSlotState(proster->PRole(0), ROSTERSLOT_Released);
    EXPECT_EQ(proster->UndefeatedCount(), 1);
    EXPECT_TRUE(m_log.arelease.empty()) << "a slot without a member releases nothing";

    CStep *pstep = PAttach(proster, 1);
    proster->SetSlotState(proster->PRole(1), ROSTERSLOT_Released);
    ASSERT_EQ(m_log.arelease.size(), 1u);
    EXPECT_EQ(m_log.arelease[0].plo, pstep);
    EXPECT_TRUE(m_log.arelease[0].fDeferred);
    EXPECT_EQ(m_log.arelease[0].iDistance, 0);
}

TEST_F(SRosterFixture, DecidingASlotTakesItsRoleOffTheJobPlanList)
{
    CRoster *proster = PRoster({1, 2, 3});
    for (int i = 0; i < 3; ++i)
        g_jobplanmanager.AddRole(proster->PRole(i));
    g_jobplanmanager.AddRole(proster->PRole(0)); // listed once
    EXPECT_EQ(g_jobplanmanager.m_aryprole.C(), 3);

    proster->SetSlotState(proster->PRole(1), ROSTERSLOT_Downed);
    proster->ForceDetachRole(proster->PRole(2));
    EXPECT_TRUE(g_jobplanmanager.FHasRole(proster->PRole(0)));
    EXPECT_FALSE(g_jobplanmanager.FHasRole(proster->PRole(1)));
    EXPECT_FALSE(g_jobplanmanager.FHasRole(proster->PRole(2)));
    g_jobplanmanager.RemoveRole(proster->PRole(0));
    EXPECT_EQ(g_jobplanmanager.m_aryprole.C(), 0);
}

TEST_F(SRosterFixture, DeathOfACalmMemberMarkedForItFailsTheMission)
{
    g_missionfailuremgr.Reset();
    CRoster *proster = PRoster({1, 2, 3});
    CStep *pstepMarked = PAttach(proster, 0);
    CStep *pstepAlert = PAttach(proster, 1);
    CStep *pstepPlain = PAttach(proster, 2);
    pstepMarked->m_fFailOnDeath = 1;
    pstepAlert->m_fFailOnDeath = 1;
    pstepAlert->m_fAlert = 1;
    (void)pstepPlain;
    proster->SetSlotState(proster->PRole(1), ROSTERSLOT_Dead);
    proster->SetSlotState(proster->PRole(2), ROSTERSLOT_Dead);
    proster->SetSlotState(proster->PRole(0), ROSTERSLOT_Downed);
    EXPECT_EQ(g_missionfailuremgr.m_cRequest, 0);
    proster->SetSlotState(proster->PRole(0), ROSTERSLOT_Dead);
    EXPECT_EQ(g_missionfailuremgr.m_cRequest, 1);
    EXPECT_EQ(g_missionfailuremgr.m_infoFirst.reason, 4);
    g_missionfailuremgr.Reset();
}

TEST_F(SRosterFixture, AttachingAMemberSetsItUpFromTheRole)
{
    CSignalLog log;
    CRoster *proster = PRoster({1});
    CRosterRole *prole = proster->PRole(0);
    prole->m_grfAnimSet = 0x5;
    prole->m_team = 4;
    prole->m_bStepMark = 1;
    CStep *pstep = PAttach(proster, 0);
    EXPECT_EQ(pstep->m_grfModelAnimSet, 0x5);
    EXPECT_EQ(pstep->m_team, 4);
    EXPECT_EQ(pstep->m_bMarker, 1);
    EXPECT_EQ(pstep->m_fHeroEvents, 1);
    EXPECT_EQ(log.Count(kSignalStepAttachedToRoster), 1);
}

TEST_F(SRosterFixture, KillDownedKillsDownedMembersAndRevivesEmptyDownedSlots)
{
    CRoster *proster = PRoster({1, 2, 3});
    CStep *pstepDowned = PAttach(proster, 0);
    CStep *pstepAlive = PAttach(proster, 1);
    pstepDowned->m_deathState = ROSTERSLOT_Downed;
    proster->SetSlotState(proster->PRole(0), ROSTERSLOT_Downed);
    proster->SetSlotState(proster->PRole(2), ROSTERSLOT_Downed);
    proster->KillDowned();
    EXPECT_EQ(pstepDowned->m_deathState, ROSTERSLOT_Dead);
    EXPECT_EQ(pstepAlive->m_deathState, 0);
    EXPECT_EQ(proster->PRole(2)->m_state, ROSTERSLOT_Alive);

    proster->ResyncStates();
    EXPECT_EQ(proster->PRole(0)->m_state, ROSTERSLOT_Dead);
    EXPECT_EQ(proster->DeadCount(), 1);
}

// A linked roster: slot 0 linkable and assigned elsewhere, slot 1 not linkable, slot 2 linkable
// and free.
struct SLinkedRosterFixture : SRosterFixture
{
    SLinkedRosterFixture()
    {
        m_prosterRider = PRoster({1, 2});
        m_prosterHorse = PRoster({11, 12, 13});
        m_prosterHorse->PRole(0)->m_grfRole = kfRoleLinkable;
        m_prosterHorse->PRole(0)->SetAssigned(PStep());
        m_prosterHorse->PRole(2)->m_grfRole = kfRoleLinkable;
    }
    void Link() { m_prosterRider->m_valuesMerged.SetMountSource(m_prosterHorse); }
    CRoster *m_prosterRider;
    CRoster *m_prosterHorse;
};

TEST_F(SLinkedRosterFixture, FreeLinkedRoleIsTheHeldOneElseTheFirstFreeLinkableSlot)
{
    CStep *pstep = PAttach(m_prosterRider, 0);
    EXPECT_EQ(m_prosterRider->PFreeLinkedRole(m_prosterRider->PRole(0), 0), nullptr) << "no mount source";
    Link();
    EXPECT_EQ(m_prosterRider->PFreeLinkedRole(m_prosterRider->PRole(1), 0), nullptr) << "no member";
    EXPECT_EQ(m_prosterRider->PFreeLinkedRole(m_prosterRider->PRole(0), 0), m_prosterHorse->PRole(2));
    EXPECT_TRUE(m_log.aproleSpawned.empty());
    EXPECT_EQ(m_prosterRider->PFreeLinkedRole(m_prosterRider->PRole(0), 1), m_prosterHorse->PRole(2));
    ASSERT_EQ(m_log.aproleSpawned.size(), 1u);
    EXPECT_EQ(m_log.aproleSpawned[0], m_prosterHorse->PRole(2));

    // A member that already holds a role there gets that one back, with no spawn.
    m_prosterHorse->PRole(1)->SetMember(pstep);
    EXPECT_EQ(m_prosterRider->PFreeLinkedRole(m_prosterRider->PRole(0), 1), m_prosterHorse->PRole(1));
    EXPECT_EQ(m_log.aproleSpawned.size(), 1u);

    // A linked slot that is not alive is not free.
    m_prosterHorse->PRole(1)->SetMember(nullptr);
    m_prosterHorse->SetSlotState(m_prosterHorse->PRole(2), ROSTERSLOT_Dead);
    EXPECT_EQ(m_prosterRider->PFreeLinkedRole(m_prosterRider->PRole(0), 0), nullptr);
}

TEST_F(SLinkedRosterFixture, ReleaseAllMembersWalksTheMountSourceChain)
{
    Link();
    CStep *pstepHorse = PAttach(m_prosterHorse, 1);
    // The rider takes the free linked role as well on attaching.
    CStep *pstepRider = PAttach(m_prosterRider, 1);
    EXPECT_EQ(m_prosterHorse->PRole(2)->PMember(), pstepRider);
    m_prosterRider->ReleaseAllMembers(1);
    ASSERT_EQ(m_log.arelease.size(), 3u);
    EXPECT_EQ(m_log.arelease[0].plo, pstepRider);
    EXPECT_EQ(m_log.arelease[1].plo, pstepHorse);
    EXPECT_EQ(m_log.arelease[2].plo, pstepRider);
}

TEST_F(SRosterFixture, ArenaChangeFiresOnceWithBothValues)
{
    CSignalLog log;
    CRoster *proster = PRoster({1});
    proster->SetArena(0);
    EXPECT_EQ(log.Count(kSignalArenaChangedForRoster), 0);
    proster->SetArena(2);
    proster->SetArena(2);
    EXPECT_EQ(log.Count(kSignalArenaChangedForRoster), 1);
    EXPECT_EQ(proster->m_arena, 2);
}

TEST_F(SRosterFixture, IntegerValuePropertiesReachTheirFieldsOnEveryHolder)
{
    const struct
    {
        const char *pszName;
        int32_t rmv;
    } acase[] = {{"ENABLED_ABILITIES", RMVK_EnabledAbilities},     {"DISABLED_ABILITIES", RMVK_DisabledAbilities},
                 {"EXTRA_TRAIT", RMVK_ExtraTrait},                 {"FORCE_COMBATANT_KIND", RMVK_CombatantKind},
                 {"FORCE_HERO_RELATIONSHIP", RMVK_HeroRelationship}, {"FORCE_BUDDY_LEVEL", RMVK_BuddyLevel},
                 {"FORCE_OVERRIDE_FACTION", RMVK_OverrideFaction}};
    CRoster *proster = PRoster({1});
    CRosterMod *pmod = PRosterModNew(nullptr, SRosterModValues(kpriRosterModScript));
    CRosterModContext context;
    int32_t n = 20;
    for (const auto &c : acase) {
        ++n;
        ASSERT_TRUE(FWriteProp(kcidRoster, proster, c.pszName, n)) << c.pszName;
        ASSERT_TRUE(FWriteProp(kcidRosterMod, pmod, c.pszName, n + 100)) << c.pszName;
        ASSERT_TRUE(FWriteProp(kcidRosterModContext, &context, c.pszName, n + 200)) << c.pszName;
        EXPECT_EQ(ReadProp<int32_t>(kcidRoster, proster, c.pszName), n) << c.pszName;
        EXPECT_EQ(pmod->m_values.IntField(c.rmv), n + 100) << c.pszName;
        EXPECT_EQ(ReadProp<int32_t>(kcidRosterMod, pmod, c.pszName), n + 100) << c.pszName;
        EXPECT_EQ(context.m_values.IntField(c.rmv), n + 200) << c.pszName;
        EXPECT_EQ(ReadProp<int32_t>(kcidRosterModContext, &context, c.pszName), n + 200) << c.pszName;
    }
    ReleaseRosterMod(&pmod);
}

TEST_F(SRosterFixture, ScriptStoresReachTheMergeAtOnceOnlyThroughAModifier)
{
    CRoster *proster = PRoster({1});
    CRosterMod *pmod = PRosterModNew(proster, SRosterModValues(kpriRosterModScript));
    ASSERT_TRUE(FWriteProp(kcidRoster, proster, "EXTRA_TRAIT", 7));
    EXPECT_EQ(proster->MergedValues().m_traitExtra, -1);
    ASSERT_TRUE(FWriteProp(kcidRosterMod, pmod, "EXTRA_TRAIT", 5));
    EXPECT_EQ(proster->MergedValues().m_traitExtra, 5);
    ReleaseRosterMod(&pmod);
    proster->BuildSlots();
    EXPECT_EQ(proster->MergedValues().m_traitExtra, 7);
}

TEST_F(SRosterFixture, ScriptListsHoldTheRolesTheExistingMembersAndTheWatchers)
{
    CRoster *proster = PRoster({1, 2, 3});
    CStep *pstepA = PAttach(proster, 0);
    CStep *pstepC = PAttach(proster, 2);
    EXPECT_EQ(ReadObjectList(kcidRoster, proster, "ROSTER_ROLE_LIST"),
              (std::vector<CBasic *>{proster->PRole(0), proster->PRole(1), proster->PRole(2)}));
    EXPECT_EQ(ReadObjectList(kcidRoster, proster, "STEP_LIST"), (std::vector<CBasic *>{pstepA, pstepC}));

    CRoster *pcompA = PRoster({});
    CRoster *pcompB = PRoster({});
    proster->AddRelevantComponent(pcompB);
    proster->AddRelevantComponent(pcompA);
    EXPECT_EQ(ReadObjectList(kcidRoster, proster, "ACTIVE_RELEVANT_COMPONENTS"),
              (std::vector<CBasic *>{pcompB, pcompA}));
    proster->RemoveRelevantComponent(pcompB);
    EXPECT_EQ(ReadObjectList(kcidRoster, proster, "ACTIVE_RELEVANT_COMPONENTS"), (std::vector<CBasic *>{pcompA}));
    EXPECT_TRUE(ReadObjectList(kcidRoster, PRoster({}), "STEP_LIST").empty());
}

TEST_F(SRosterFixture, ScriptClassKindMarksARoster)
{
    CRoster *proster = PRoster({1});
    EXPECT_EQ(proster->GetSpliceClassKind(), kgrfSpliceClassKindLo | kgrfSpliceClassKindRoster);
}

} // namespace
