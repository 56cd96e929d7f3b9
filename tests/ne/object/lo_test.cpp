#include "ne/coop/clientvarsnapshot.h"
#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/core/hashname.h"
#include "ne/mission/taskgraphmgr.h"
#include "tests/support/boundtaskgraph.h"
#include "ne/core/bitstream.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/object/netrole.h"
#include "ne/object/so.h"
#include "ne/object/xodata.h"
#include "ne/reflect/classfactory.h"
#include "ne/render/graphicssettings.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/signallistener.h"
#include "ne/script/spliceenv.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"
#include "tests/support/worldobjects.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {


// Records the engine callbacks and trigger signals as "name:object" lines.
std::vector<std::string> g_aevent;

std::string Tag(const CBasic *pbasic)
{
    const CLo *plo = static_cast<const CLo *>(pbasic);
    return std::to_string(plo->NameId());
}

void RecordCallback(CBasic *pobj, int32_t evid, int, const void *const *, void *)
{
    static const char *s_aszEvid[] = {
        "",          "",           "",         "",          "OnApplyProps", "OnSpawn", "OnPostSpawn",
        "OnUnspawn", "OnAdd",      "OnRemove", "OnTrigger", "OnUntrigger",  "",        "",
        "",          "OnSetParent"};
    std::string name = evid < 16 ? s_aszEvid[evid] : std::to_string(evid);
    g_aevent.push_back(name + ":" + Tag(pobj));
}

class CRecordingSignals : public CSignalListener
{
public:
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override
    {
        g_aevent.push_back("signal" + std::to_string(signalNumber) + ":" + Tag(pargs->ArgObject(0)));
    }
};

const uint64_t s_amemberScript[] = {uint64_t(HashName("OnAdd")), uint64_t(HashName("OnSpawn"))};
const uint64_t s_amemberSpawnOnly[] = {uint64_t(HashName("OnSpawn")), uint64_t(HashName("OnPostSpawn"))};
const SpliceClass s_classScript = {s_amemberScript, 2, &RecordCallback, nullptr, 0};
const SpliceClass s_classSpawnOnly = {s_amemberSpawnOnly, 2, &RecordCallback, nullptr, 0};

struct SLoFixture : SScriptedObjectsFixture
{
    SLoFixture() { g_aevent.clear(); }

    // A free-standing definition of class cidData named nameid.
    SLoData *PData(int32_t cidData, uint64_t nameid, const SpliceClass *pclass = &s_classScript)
    {
        return PScriptedData(cidData, nameid, pclass);
    }

    CLo *PSpawn(int32_t cidData, uint64_t nameid, CLo *ploParent = nullptr,
                const SpliceClass *pclass = &s_classScript)
    {
        return PSpawnScripted(cidData, nameid, ploParent, pclass);
    }
};

} // namespace

TEST_F(SLoFixture, SpawnRunsItsCallbacksInOrderAndLinksTheObjectIntoTheWorld)
{
    CLo *plo = PSpawn(kcidLoData, 7);
    ASSERT_NE(plo, nullptr);
    EXPECT_EQ(plo->ClassId(), 2);
    EXPECT_TRUE(plo->FWeakRefs());
    EXPECT_TRUE(plo->FAdded());
    EXPECT_FALSE(plo->FHeld());
    EXPECT_EQ(g_aevent,
              (std::vector<std::string>{"OnApplyProps:7", "OnSpawn:7", "OnAdd:7", "OnPostSpawn:7"}));
    EXPECT_EQ(g_worldmgr.PObjectListOfType(2)->m_ploLast, plo);
    EXPECT_EQ(g_worldmgr.PObjectNameBucket(7)->m_ploLast, plo);
    EXPECT_NE(plo->spliceEnv, nullptr);
}

TEST_F(SLoFixture, ClassWithOnlySpawnHandlersLeavesNoScriptEnvironment)
{
    CLo *plo = PSpawn(kcidLoData, 8, nullptr, &s_classSpawnOnly);
    EXPECT_EQ(plo->spliceEnv, nullptr);
    CLo *ploBare = PSpawn(kcidLoData, 9, nullptr, nullptr);
    EXPECT_EQ(ploBare->spliceEnv, nullptr);
    EXPECT_TRUE(ploBare->FAdded());
    EXPECT_EQ(g_aevent,
              (std::vector<std::string>{"OnApplyProps:8", "OnSpawn:8", "OnAdd:8", "OnPostSpawn:8"}));
}

TEST_F(SLoFixture, HeldObjectAddsOnlyWhenItsSpawnCompletes)
{
    CLo *plo = PLoSpawn(PData(kcidLoData, 1), nullptr, nullptr, 0);
    m_aplo.push_back(plo);
    EXPECT_TRUE(plo->FHeld());
    plo->RequestRemove();
    plo->RequestAdd();
    EXPECT_FALSE(plo->FAdded());
    EXPECT_TRUE(g_aevent.empty());
    plo->CompleteSpawn(plo->m_pdata);
    EXPECT_TRUE(plo->FAdded());
}

TEST_F(SLoFixture, TaskBoundObjectEndsItsSpawnRemoved)
{
    CLo *plo = PLoSpawn(PData(kcidLoData, 1), nullptr, nullptr, 0);
    m_aplo.push_back(plo);
    plo->m_iFirstTask = 3;
    plo->CompleteSpawn(plo->m_pdata);
    EXPECT_TRUE(plo->FRemoved());
    EXPECT_FALSE(plo->FAdded());
}

TEST_F(SLoFixture, AddAndRemoveRunCallbacksOnlyOnChangeAndFollowTheParentChain)
{
    CLo *ploParent = PSpawn(kcidSoData, 1);
    CLo *ploChild = PSpawn(kcidLoData, 2, ploParent);
    g_aevent.clear();
    ploChild->RequestAdd(); // not removed: nothing
    ploParent->RequestRemove();
    ploParent->RequestRemove();
    // A solid parent refreshes its children: they leave before it and join after it.
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"OnRemove:2", "OnRemove:1"}));
    EXPECT_FALSE(ploChild->FAdded());
    EXPECT_FALSE(ploChild->FIsAddable());
    ploChild->RefreshAdded();
    ploParent->RequestAdd();
    ploChild->RefreshAdded();
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"OnRemove:2", "OnRemove:1", "OnAdd:1", "OnAdd:2"}));
}

TEST_F(SLoFixture, StateRequestOfKindTwoRemovesUnlessAnswered)
{
    CLo *plo = PSpawn(kcidLoData, 1);
    g_aevent.clear();
    plo->ApplyStateChange(2, 5);
    EXPECT_TRUE(plo->FRemoved());
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"48:1", "OnRemove:1"}));
    plo->ApplyStateChange(1, 0);
    EXPECT_TRUE(plo->FAdded());
}

TEST_F(SLoFixture, DetailHiddenLocksTheObjectRemoved)
{
    CLo *ploLow = PSpawn(kcidLoData, 1);
    CLo *ploHigh = PSpawn(kcidLoData, 2);
    g_graphicssettings.m_platformTier = 1;
    ploLow->SetDetailHidden(2);
    g_graphicssettings.m_platformTier = 2;
    ploHigh->SetDetailHidden(2);
    EXPECT_TRUE(ploLow->FRemoved());
    EXPECT_FALSE(ploHigh->FRemoved());
    g_graphicssettings.m_platformTier = 0;
    ploLow->SetDetailHidden(1); // locked: a later call changes nothing
    ploLow->RequestAdd();
    EXPECT_TRUE(ploLow->FRemoved());
}

TEST_F(SLoFixture, ReparentRunsCallbacksOnlyWhenThePlaceChanges)
{
    CLo *ploParent = PSpawn(kcidSoData, 1);
    CLo *ploA = PSpawn(kcidLoData, 2, ploParent);
    CLo *ploB = PSpawn(kcidLoData, 3, ploParent);
    g_aevent.clear();
    ploB->Reparent(ploParent, 0, ploA);
    EXPECT_TRUE(g_aevent.empty());
    ploB->Reparent(ploParent, 0, nullptr);
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"OnSetParent:3"}));
    EXPECT_EQ(static_cast<CSo *>(ploParent)->m_lolistChild.m_ploFirst, ploB);

    CLo *ploOther = PSpawn(kcidLoData, 4);
    g_aevent.clear();
    ploA->Reparent(ploOther, 0, nullptr); // not a solid object: refused
    EXPECT_EQ(ploA->PParent(), ploParent);
    ploParent->RequestRemove();
    g_aevent.clear();
    ploA->ReparentInPlace(nullptr, 0);
    EXPECT_EQ(ploA->PParent(), nullptr);
    // Out from under a removed parent, it joins the world again.
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"OnAdd:2", "OnSetParent:2"}));
    m_aplo.push_back(ploA);
}

TEST_F(SLoFixture, TriggerFiresItsSignalThenTheCallback)
{
    CRecordingSignals signals;
    signals.Subscribe(kSignalTrigger);
    signals.Subscribe(kSignalUntrigger);
    CLo *plo = PSpawn(kcidLoData, 5);
    g_aevent.clear();
    plo->Trigger();
    plo->Untrigger();
    EXPECT_EQ(g_aevent,
              (std::vector<std::string>{"signal237:5", "OnTrigger:5", "signal241:5", "OnUntrigger:5"}));
}

TEST_F(SLoFixture, DestroyDespawnsTheSubtreeChildrenFirstEachOnceAndNullsWeakReferences)
{
    CLo *ploRoot = PSpawn(kcidSoData, 1);
    CLo *ploA = PSpawn(kcidSoData, 2, ploRoot);
    CLo *ploA1 = PSpawn(kcidLoData, 3, ploA);
    CLo *ploB = PSpawn(kcidLoData, 4, ploRoot);
    (void)ploA1;
    CBasic *pbasicWeak = nullptr;
    TakeObjectRef(&pbasicWeak, ploB);
    EXPECT_EQ(ploB->refcount, 1); // weak: only the child list counts

    CLo::Destroy(ploB);
    EXPECT_EQ(pbasicWeak, nullptr);
    g_aevent.clear();
    CLo::Destroy(ploRoot);
    CLo::Destroy(ploRoot);
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"OnRemove:3", "OnRemove:2", "OnRemove:1", "OnUnspawn:3",
                                                  "OnUnspawn:2", "OnUnspawn:1"}));
    EXPECT_TRUE(ploRoot->FDestroying());
    EXPECT_EQ(g_worldmgr.PObjectNameBucket(1)->m_ploFirst, nullptr);
    g_worldmgr.ReleaseDestroyedObjects();
    m_aplo.clear();
}

// A timer made already due while an object despawns.
struct SDespawnTimer final : SWorldTimer
{
    void Fire() override { g_aevent.push_back("timer"); }
};

void StartTimerOnUnspawn(CBasic *pobj, int32_t evid, int c, const void *const *apv, void *pv)
{
    RecordCallback(pobj, evid, c, apv, pv);
    if (evid == 7)
        InitWorldTimer(new SDespawnTimer, -1, 0);
}

TEST_F(SLoFixture, DestroyFiresTheTimersItsTeardownMadeDueBeforeItReturns)
{
    static const uint64_t s_amember[] = {uint64_t(HashName("OnUnspawn"))};
    static const SpliceClass s_class = {s_amember, 1, &StartTimerOnUnspawn, nullptr, 0};
    CLo *ploRoot = PSpawn(kcidSoData, 1, nullptr, &s_class);
    PSpawn(kcidLoData, 2, ploRoot, &s_class);
    g_aevent.clear();
    CLo::Destroy(ploRoot);
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"OnRemove:2", "OnRemove:1", "OnUnspawn:2", "OnUnspawn:1", "timer", "timer"}));
    g_worldmgr.ReleaseDestroyedObjects();
    m_aplo.clear();
}

TEST_F(SLoFixture, DestroyWalksChainsDeeperThanSixtyFourLevels)
{
    CLo *ploRoot = PSpawn(kcidSoData, 0, nullptr, nullptr);
    CLo *plo = ploRoot;
    for (int i = 1; i < 100; ++i)
        plo = PSpawn(kcidSoData, uint64_t(i), plo, nullptr);
    CLo::Destroy(ploRoot);
    EXPECT_EQ(int(g_worldmgr.m_aploDestroyed.C()), 100);
    for (CLo *ploCur : g_worldmgr.m_aploDestroyed)
        EXPECT_TRUE(ploCur->FDestroying());
    g_worldmgr.ReleaseDestroyedObjects();
    m_aplo.clear();
}

TEST_F(SLoFixture, SolidObjectsComeFromTheirDefinitionsFactory)
{
    CLo *plo = PSpawn(kcidSoData, 1, nullptr, nullptr);
    EXPECT_EQ(plo->ClassId(), kcidSo);
    EXPECT_TRUE(FIsSo(plo));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(plo) % 16, 0u);
    EXPECT_EQ(plo->m_pdata->m_cRef, 2); // the fixture's and the object's
}

namespace {

constexpr uint64_t kKeyTarget = 1001;
constexpr uint64_t kKeyScore = 1002;
constexpr uint64_t kKeyClient = 1003;
constexpr uint64_t kKeyLocal = 1004;
constexpr uint64_t kKeyKept = 1005;
const int32_t s_nScoreDefault = 7;
const int32_t s_nKeptDefault = 3;
const SPropertyDesc s_adesc[] = {
    {kKeyTarget, kSpliceTypeObjectBit | kcidSo, kPropkObjectVar, 0, nullptr},
    {kKeyScore, kSpliceTypeInt, kPropkPersistedVar, 0, &s_nScoreDefault},
    {kKeyClient, kSpliceTypeInt, kPropkClientVar, 0, nullptr},
    {kKeyLocal, kSpliceTypeInt, kPropkLocalVar, 0, nullptr},
    {kKeyKept, kSpliceTypeInt, kPropkPersistedVar, 1, &s_nKeptDefault},
};
const uint64_t s_amemberProps[] = {uint64_t(HashName("OnObjectVarChanged"))};
const SpliceClass s_classProps = {s_amemberProps, 1, &RecordCallback, s_adesc, 5};

constexpr uint64_t kKeyName = 1006;
const SPropertyDesc s_adescName[] = {{kKeyName, kSpliceTypeString, kPropkObjectVar, 0, nullptr}};
const SpliceClass s_className = {s_amemberProps, 1, &RecordCallback, s_adescName, 1};

CVariant VarInt(int32_t n)
{
    CVariant var;
    var.AssignInt(n);
    return var;
}

} // namespace

TEST_F(SLoFixture, PropertiesStartAtTheirDefaultsAndNotifyEachNonClientOne)
{
    CLo *plo = PSpawn(kcidLoData, 1, nullptr, &s_classProps);
    ASSERT_EQ(plo->m_aryprop.size(), 5u);
    EXPECT_TRUE(plo->m_bFlags & kfLoClientVars);
    EXPECT_TRUE(plo->m_bFlags & kfLoPropsBound);
    CVariant var;
    ASSERT_TRUE(plo->GetObjectVar(kKeyScore, &var));
    EXPECT_EQ(var.GetInt(), 7);
    EXPECT_FALSE(plo->GetObjectVar(kKeyClient, &var)); // a client variable is not an object variable
    EXPECT_EQ(std::count(g_aevent.begin(), g_aevent.end(), "42:1"), 4);
    EXPECT_EQ(plo->GetSpliceMemberCount(kPropkPersistedVar), 2);
}

TEST_F(SLoFixture, ObjectPropertyTakesDerivedClassesAndRefusesOthers)
{
    CLo *plo = PSpawn(kcidLoData, 1, nullptr, &s_classProps);
    CLo *ploDerived = PSpawn(kcidSoData + 1, 2, nullptr, nullptr); // a class derived from the solid object
    CLo *ploUnrelated = PSpawn(kcidLoData, 3, nullptr, nullptr);
    CVariant var;
    var.AssignObject(ploDerived, ploDerived->ClassId());
    EXPECT_TRUE(plo->SetObjectVar(kKeyTarget, var));
    CVariant varRead;
    plo->GetObjectVar(kKeyTarget, &varRead);
    EXPECT_EQ(varRead.PObject(), ploDerived);
    EXPECT_EQ(varRead.TypeCode(), kSpliceTypeObjectBit | kcidSo); // held as the property's class
    var.AssignObject(ploUnrelated, ploUnrelated->ClassId());
    EXPECT_FALSE(plo->SetObjectVar(kKeyTarget, var));
    EXPECT_FALSE(plo->SetObjectVar(kKeyScore, var)); // an object into an int
    plo->GetObjectVar(kKeyTarget, &varRead);
    EXPECT_EQ(varRead.PObject(), ploDerived);
}

TEST_F(SLoFixture, RemoteOwnedObjectRefusesObjectVariablesButTakesLocalOnes)
{
    CLo *plo = PSpawn(kcidLoData, 1, nullptr, &s_classProps);
    CSnapObject snapobj;
    snapobj.m_idMachineOwner = uint8_t(PNetSession()->m_idMachineLocal + 1);
    plo->m_psnapobj = &snapobj;
    plo->m_replicationMode = 1;
    CVariant var;
    var.AssignObject(nullptr, kcidSo);
    CVariant varNull = var;
    CLo *ploSo = PSpawn(kcidSoData, 2, nullptr, nullptr);
    var.AssignObject(ploSo, kcidSo);
    EXPECT_FALSE(plo->FIsLocallyOwned());
    EXPECT_FALSE(plo->SetObjectVar(kKeyTarget, var));
    EXPECT_TRUE(plo->SetObjectVar(kKeyLocal, VarInt(5)));
    EXPECT_TRUE(plo->SetPropertyValue(0, var, 2)); // a replicated value replayed
    snapobj.m_idMachineOwner = PNetSession()->m_idMachineLocal;
    EXPECT_TRUE(plo->SetObjectVar(kKeyTarget, varNull));
    plo->m_psnapobj = nullptr;
}

TEST_F(SLoFixture, ClientVariablesLiveInEachMachinesSnapshot)
{
    CLo *plo = PSpawn(kcidLoData, 1, nullptr, &s_classProps);
    const uint8_t idLocal = PNetSession()->m_idMachineLocal;
    const int idRemote = idLocal + 1;
    CVariant var;
    // Not replicated: the property holds this machine's value.
    EXPECT_FALSE(plo->FHasClientVarSnapshot(idLocal));
    g_aevent.clear();
    EXPECT_TRUE(plo->SetLocalClientVar(kKeyClient, VarInt(4)));
    EXPECT_TRUE(plo->GetLocalClientVar(kKeyClient, &var));
    EXPECT_EQ(var.GetInt(), 4);
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"43:1"}));
    EXPECT_FALSE(plo->GetClientVar(kKeyClient, idLocal, &var)); // this machine has no snapshot: an error
    EXPECT_TRUE(plo->GetClientVar(kKeyClient, idRemote, &var)); // another machine's: empty
    EXPECT_EQ(var.TypeCode(), kSpliceTypeVoid);

    // Replicated: writes go to this machine's snapshot and notify on change.
    CSnapObject snapobj;
    plo->m_psnapobj = &snapobj;
    EXPECT_TRUE(plo->SetLocalClientVar(kKeyClient, VarInt(6)));
    EXPECT_TRUE(plo->SetLocalClientVar(kKeyClient, VarInt(6)));
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"43:1", "43:1"}));
    EXPECT_TRUE(plo->FHasClientVarSnapshot(idLocal));
    ASSERT_TRUE(plo->GetLocalClientVar(kKeyClient, &var));
    EXPECT_EQ(var.GetInt(), 6);
    EXPECT_EQ(snapobj.m_apcvsnap[0]->m_avar.size(), 2u); // index 1: after the one object variable
    PClientVarSnapshotEnsure(&snapobj, uint8_t(idRemote))->SetClientVar(plo, 1, VarInt(9));
    ASSERT_TRUE(plo->GetClientVar(kKeyClient, idRemote, &var));
    EXPECT_EQ(var.GetInt(), 9);

    // Wrong kinds are refused both ways.
    EXPECT_FALSE(plo->SetLocalClientVar(kKeyLocal, VarInt(1)));
    EXPECT_FALSE(plo->GetLocalClientVar(kKeyScore, &var));
    EXPECT_FALSE(plo->SetPropertyValue(2, VarInt(1), 1)); // only through the snapshot
    plo->m_psnapobj = nullptr;
}

TEST_F(SLoFixture, WritesNotifyOnlyOnChangeAndPersistedResetsRespectTheKeepFlag)
{
    CLo *plo = PSpawn(kcidLoData, 1, nullptr, &s_classProps);
    g_aevent.clear();
    EXPECT_TRUE(plo->SetObjectVar(kKeyScore, VarInt(9)));
    EXPECT_TRUE(plo->SetObjectVar(kKeyScore, VarInt(9)));
    EXPECT_FALSE(plo->SetPropertyValue(1, VarInt(10), 0)); // mode 0 does nothing
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"42:1"}));
    plo->SetObjectVar(kKeyKept, VarInt(30));

    CVariant var;
    plo->ResetScriptProperties();
    plo->GetObjectVar(kKeyScore, &var);
    EXPECT_EQ(var.GetInt(), 7);
    plo->GetObjectVar(kKeyKept, &var);
    EXPECT_EQ(var.GetInt(), 30);
    plo->RefreshScriptProperties();
    plo->GetObjectVar(kKeyKept, &var);
    EXPECT_EQ(var.GetInt(), 3);
}

TEST_F(SLoFixture, TaskSpanFollowsTheRootsTasksAndNeedsAFirstSlot)
{
    SBoundTaskGraph graph("inst a\ninst b\ninst c\n");
    ASSERT_TRUE(graph.m_fBound);
    CTaskGraphMgr *pmgr = PTaskGraphMgr();
    pmgr->m_ainststate[0].SetRunState(TGTS_Unavailable); // slot 0: not started
    pmgr->m_ainststate[1].SetRunState(TGTS_Available);   // slot 1: running
    pmgr->m_ainststate[2].SetRunState(TGTS_Complete);    // slot 2: finished
    CLo *ploRoot = PSpawn(kcidSoData, 1);
    CLo *ploChild = PSpawn(kcidLoData, 2, ploRoot);
    struct SCase
    {
        int16_t iFirst, iLast;
        int state;
    };
    for (const SCase &c :
         {SCase{-1, -1, -1}, SCase{-1, 2, -1}, SCase{0, 2, 0}, SCase{1, -1, 1}, SCase{1, 2, 2}}) {
        ploRoot->m_iFirstTask = c.iFirst;
        ploRoot->m_iLastTask = c.iLast;
        EXPECT_EQ(ploChild->GetTaskSpanState(), c.state) << c.iFirst << " " << c.iLast;
    }
}

TEST_F(SLoFixture, TransformDefinitionsPlaceTheirObjects)
{
    auto *pxodata = static_cast<SXoData *>(PData(kcidSoData, 1, nullptr));
    EXPECT_EQ(pxodata->m_grfParentBone, -1);
    EXPECT_EQ(pxodata->m_scale.y, 1.0f);
    EXPECT_EQ(pxodata->m_rot.w, 1.0f);
    pxodata->m_pos = SVec4{4, 5, 6, 0};
    CLo *plo = PLoSpawn(pxodata, nullptr, nullptr, 0);
    m_aplo.push_back(plo);
    plo->CompleteSpawn(pxodata);
    SVec4 pos = PXo(plo)->GetPosWorld();
    EXPECT_EQ(pos.x, 4.0f);
    EXPECT_EQ(pos.z, 6.0f);
    EXPECT_FALSE(plo->FRemoved()); // the parent-bone word has no start-removed bit
}

TEST_F(SLoFixture, StringPropertyStartsEmpty)
{
    CLo *plo = PSpawn(kcidLoData, 1, nullptr, &s_className);
    CVariant var;
    ASSERT_TRUE(plo->GetObjectVar(kKeyName, &var));
    EXPECT_STREQ(var.PszString(), "");
}

TEST(NetRole, AuthorityAndPermissionFollowTheRoleTables)
{
    const bool afAuthority[] = {true, true, false, true, false, true};
    for (int role = -1; role <= 4; ++role)
        EXPECT_EQ(FNetRoleHasAuthority(role), afAuthority[role + 1]) << role;
    EXPECT_FALSE(FNetRoleHasAuthority(5));
    // Only an actor of role -1 may affect a hero owned by another machine.
    for (int role = -1; role <= 4; ++role)
        EXPECT_EQ(FNetRoleAllows(role, 3), role == -1) << role;
    EXPECT_TRUE(FNetRoleAllows(0, 4));
    EXPECT_FALSE(FNetRoleAllows(1, 2));
    EXPECT_TRUE(FNetRoleAllows(2, 1));
    EXPECT_FALSE(FNetRoleAllows(-2, 0));
}

TEST_F(SLoFixture, RolesComeFromTheReplicationRecordAndRootRolesFromTheFirstReplicatedAncestor)
{
    CLo *ploParent = PSpawn(kcidSoData, 1);
    CLo *ploChild = PSpawn(kcidLoData, 2, ploParent);
    EXPECT_EQ(ploParent->GetNetRole(), 0);
    EXPECT_EQ(ploChild->GetNetRole(), -1);
    EXPECT_EQ(CLo::GetNetRoleOfRoot(ploChild), 0);
    EXPECT_EQ(CLo::GetNetRoleOfRoot(nullptr), 0);
    EXPECT_EQ(ploChild->GetOwnerMachineId(), PNetSession()->m_idMachineLocal);

    CSnapObject snapobj;
    snapobj.m_idMachineOwner = uint8_t(PNetSession()->m_idMachineLocal + 1);
    ploParent->m_psnapobj = &snapobj;
    EXPECT_EQ(ploParent->GetNetRole(), 1);
    EXPECT_EQ(ploChild->GetNetRole(), -1);
    EXPECT_EQ(CLo::GetNetRoleOfRoot(ploChild), 1);
    EXPECT_EQ(ploParent->GetOwnerMachineId(), snapobj.m_idMachineOwner);
    snapobj.m_idMachineOwner = PNetSession()->m_idMachineLocal;
    EXPECT_EQ(CLo::GetNetRoleOfRoot(ploChild), 2);
    ploParent->m_psnapobj = nullptr;

    // The hero (class 15) has roles of its own: 4 owned here, 3 owned elsewhere, which nothing
    // but an actor of role -1 may affect.
    struct SHero : CLo
    {
        int32_t ClassId() const override { return 15; }
    } hero;
    hero.m_psnapobj = &snapobj;
    EXPECT_EQ(hero.GetNetRole(), 4);
    snapobj.m_idMachineOwner = uint8_t(PNetSession()->m_idMachineLocal + 1);
    EXPECT_EQ(hero.GetNetRole(), 3);
    EXPECT_FALSE(FNetRoleHasAuthority(hero.GetNetRole()));
    EXPECT_FALSE(FNetRoleAllows(CLo::GetNetRoleOfRoot(ploChild), hero.GetNetRole()));
    hero.m_psnapobj = nullptr;

    uint64_t grf = 0;
    ploChild->GetSnapshotCompMask(&grf);
    EXPECT_EQ(grf, 1ull << kcomptypeObject);
    ploParent->GetSnapshotCompMask(&grf);
    EXPECT_EQ(grf, (1ull << kcomptypeObject) | (1ull << kcomptypeTransform));
}

TEST_F(SLoFixture, SpliceEventsReachTheOwnerOrEveryMachineAndUnreplicatedObjectsSendNothing)
{
    CNetSession *psession = PNetSession();
    RegisterSpliceNetEvents(psession);
    psession->m_aeventOut.clear();
    CLo *plo = PSpawn(kcidLoData, 1);
    g_aevent.clear();
    plo->NotifyAll(5, true);
    EXPECT_TRUE(g_aevent.empty());
    EXPECT_TRUE(psession->m_aeventOut.empty());

    CSnapObject snapobj;
    snapobj.m_id = 0x123;
    snapobj.m_idMachineOwner = psession->m_idMachineLocal;
    snapobj.m_pGameObject = plo;
    plo->m_psnapobj = &snapobj;
    ASSERT_TRUE(psession->InsertObject(&snapobj, "test"));
    plo->NotifyAll(0x1122334455667788ull, false);
    ASSERT_EQ(psession->m_aeventOut.size(), 1u);
    const SNetEventOut event = psession->m_aeventOut[0];
    EXPECT_EQ(event.m_idEvent, kidEventSpliceAll);
    EXPECT_EQ(event.m_cbit, 96);
    EXPECT_EQ(event.m_aw[0], 0x123u);
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"133:1"}));

    // Received: event 27 always runs; event 26 only on the owner's machine.
    g_aevent.clear();
    CBitReader reader(event.m_aw, 3);
    EXPECT_TRUE(psession->FDispatchEvent(kidEventSpliceAll, reader));
    CBitReader readerOwner(event.m_aw, 3);
    snapobj.m_idMachineOwner = uint8_t(psession->m_idMachineLocal + 1);
    EXPECT_TRUE(psession->FDispatchEvent(kidEventSpliceOwner, readerOwner));
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"133:1"}));
    // An id the session does not know, or a record without its game object: dropped.
    g_aevent.clear();
    SNetEventOut eventUnknown = event;
    eventUnknown.m_aw[0] = 0x124;
    CBitReader readerUnknown(eventUnknown.m_aw, 3);
    EXPECT_TRUE(psession->FDispatchEvent(kidEventSpliceAll, readerUnknown));
    snapobj.m_pGameObject = nullptr;
    CBitReader readerUnbound(event.m_aw, 3);
    EXPECT_TRUE(psession->FDispatchEvent(kidEventSpliceAll, readerUnbound));
    snapobj.m_pGameObject = plo;
    EXPECT_TRUE(g_aevent.empty());
    // The owner is neither a peer nor this machine: dropped.
    plo->SendOwnerUpdate(7, true);
    EXPECT_EQ(psession->m_aeventOut.size(), 1u);
    EXPECT_TRUE(g_aevent.empty());
    psession->RemoveFromObjectTable(snapobj.m_id);
    plo->m_psnapobj = nullptr;
    psession->m_aeventOut.clear();
}
