#include "ne/core/hashname.h"
#include "ne/damage/damagerec.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/mission/taskgraphimage.h"
#include "ne/mission/taskgraphmgr.h"
#include "ne/mission/taskthunk.h"
#include "tools/tgc/tgc.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/script/spliceenv.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawnset.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

std::vector<CLo *> ObjectsOf(const CPack &pack)
{
    std::vector<CLo *> aplo;
    for (const SPackLink *plink = pack.m_plinkFirst; plink; plink = plink->m_plinkNext)
        aplo.push_back(plink->m_plo);
    return aplo;
}

// Objects spawned from definitions that packs own, under proxy-file nodes
// of one spawn set.
struct SLoLinksFixture : SProxyWorldFixture
{
    SLoData *PData(uint64_t nameid, CPack *ppack)
    {
        SLoData *pdata = static_cast<SLoData *>(PvCreateClassInstance(kcidLoData, nullptr));
        pdata->m_nameid = nameid;
        pdata->m_ppackOwner = ppack;
        SLoData::AddRef(pdata);
        m_apdata.push_back(pdata);
        return pdata;
    }
    CLo *PSpawnFrom(SLoData *pdata, CSpawnable *pspawnOwner, CPack *ppackExtra = nullptr, bool fOwned = false)
    {
        SSpawnArgs args;
        args.m_ppackExtra = ppackExtra;
        args.m_fOwned = fOwned;
        CLo *plo = PLoSpawnComplete(pdata, pspawnOwner, nullptr, &args);
        m_aploTop.push_back(plo);
        return plo;
    }
};

} // namespace

TEST_F(SLoLinksFixture, ObjectsJoinTheirPacksOnceAndLeaveThemOnDespawn)
{
    CPack packLevel(1, 3);
    CPack packGlobal(2, 2);
    CPack packExtra(3, 8);
    CLo *ploMixed = PSpawnFrom(PData(10, &packGlobal), nullptr, &packLevel);
    CLo *ploGlobal = PSpawnFrom(PData(11, &packGlobal), nullptr, &packGlobal);
    // Global packs are skipped while another pack is involved.
    EXPECT_EQ(ObjectsOf(packLevel), (std::vector<CLo *>{ploMixed}));
    EXPECT_EQ(ObjectsOf(packGlobal), (std::vector<CLo *>{ploGlobal}));
    // An owner's definition adds its pack; the second link is pooled.
    CProxyFile *pproxy = PNode(20, nullptr);
    pproxy->SetDefinition(PData(21, &packExtra));
    CLo *ploOwned = PSpawnFrom(PData(12, &packLevel), pproxy);
    EXPECT_EQ(ObjectsOf(packLevel), (std::vector<CLo *>{ploMixed, ploOwned}));
    EXPECT_EQ(ObjectsOf(packExtra), (std::vector<CLo *>{ploOwned}));
    ASSERT_NE(ploOwned->m_packlink.m_plinkExtra, nullptr);

    CLo::Destroy(ploOwned);
    CLo::Destroy(ploMixed);
    EXPECT_TRUE(ObjectsOf(packLevel).empty());
    EXPECT_TRUE(ObjectsOf(packExtra).empty());
    EXPECT_EQ(ploOwned->m_packlink.m_plinkExtra, nullptr);
    pproxy->SetDefinition(nullptr);
}

TEST_F(SLoLinksFixture, PackCountsTheSolidObjectsOfKindEight)
{
    CPack packKind8(4, 8);
    SLoData *pdata = static_cast<SLoData *>(PvCreateClassInstance(kcidSoData, nullptr));
    pdata->m_ppackOwner = &packKind8;
    SLoData::AddRef(pdata);
    m_apdata.push_back(pdata);
    CLo *plo = PSpawnFrom(pdata, nullptr);
    EXPECT_EQ(packKind8.m_cObject, 1);
    CLo::Destroy(plo);
    EXPECT_EQ(packKind8.m_cObject, 0);
    packKind8.RemoveObject(&plo->m_packlink); // not in the pack: nothing, never below 0
    EXPECT_EQ(packKind8.m_cObject, 0);
}

TEST_F(SLoLinksFixture, OwnedObjectsSitInTheirGroupsListsAndLeaveThem)
{
    CPack pack(5, 3);
    m_pspawnset->m_ppack = &pack;
    CProxyFile *pproxy = PNode(30, nullptr);
    CLo *ploSpawned = PSpawnFrom(PData(31, nullptr), pproxy, nullptr, true);
    CLo *ploMember = PSpawnFrom(PData(32, nullptr), pproxy);
    ploMember->m_iGroupMember = 0;
    m_pspawnset->m_aplo.Append(ploMember);
    // Unparented objects of a pack's set sit in the pack's top-level list.
    EXPECT_EQ(pack.m_lolistTop.m_ploFirst, ploSpawned);
    EXPECT_EQ(pack.m_lolistTop.m_ploLast, ploMember);
    EXPECT_EQ(m_pspawnset->m_lolistSpawned.m_ploFirst, ploSpawned);
    CLo::Destroy(ploSpawned);
    CLo::Destroy(ploMember);
    EXPECT_EQ(m_pspawnset->m_lolistSpawned.m_ploFirst, nullptr);
    EXPECT_EQ(m_pspawnset->m_aplo[0], nullptr);
    EXPECT_EQ(pack.m_lolistTop.m_ploFirst, nullptr);
    g_worldmgr.ReleaseDestroyedObjects();
    m_aploTop.clear();
    m_pspawnset->m_ppack = nullptr;
    m_pspawnset->m_iIndexBase = -1;
}

TEST_F(SLoLinksFixture, PathReadsFromTheOutermostOwnerAndSkipsAnObjectItsNodeStandsFor)
{
    CProxyFile *pproxyTown = PNode(40, nullptr);
    CProxyFile *pproxyHouse = PNode(41, pproxyTown, kfProxyStandsForObject);
    CLo *ploDoor = PSpawnFrom(PData(42, nullptr), pproxyHouse);
    CAry<uint64_t> aryid;
    ploDoor->GetPath(&aryid);
    EXPECT_EQ(std::vector<uint64_t>(aryid.begin(), aryid.end()), (std::vector<uint64_t>{40, 41, 42}));
    EXPECT_EQ(ploDoor->HashPath(), aryid.HashU64());

    pproxyHouse->m_iFirstObject = m_pspawnset->m_aplo.C();
    m_pspawnset->m_aplo.Append(ploDoor); // the house stands for its door now
    aryid.m_c = 0;
    ploDoor->GetPath(&aryid);
    EXPECT_EQ(std::vector<uint64_t>(aryid.begin(), aryid.end()), (std::vector<uint64_t>{40, 41}));
    CLo *ploLoose = PSpawnFrom(PData(43, nullptr), nullptr);
    CAry<uint64_t> aryidLoose;
    aryidLoose.Append(43);
    EXPECT_EQ(ploLoose->HashPath(), aryidLoose.HashU64());
}

namespace {

std::vector<int> g_aevidTask;

void RecordTaskCallback(CBasic *, int32_t evid, int cArg, const void *const *apvArg, void *)
{
    g_aevidTask.push_back(evid);
    if (evid == EVID_OnTaskthnkStateChange && cArg == 3) {
        const CTaskThunkBase *pthunk = static_cast<const CTaskThunkBase *>(apvArg[0]);
        g_aevidTask.push_back(pthunk->ClassId() == kcidTaskThunk ? 1 : 0);
        g_aevidTask.push_back(*static_cast<const int *>(apvArg[1]));
        g_aevidTask.push_back(*static_cast<const int *>(apvArg[2]));
    }
}

const uint64_t s_amemberTask[] = {uint64_t(HashName("OnTaskthnkStateChange"))};
const SpliceClass s_classTask = {s_amemberTask, 1, &RecordTaskCallback, nullptr, 0};

} // namespace

TEST_F(SLoLinksFixture, TaskSubscriptionDropsNilIdsAndNeedsAKnownTask)
{
    CTaskGraphMgr *pmgr = PTaskGraphMgr();
    std::vector<uint8_t> blob;
    std::string strError;
    ASSERT_TRUE(TgcCompile("node outer\nnode inner parent=outer\ninst a node=inner\n", &blob, &strError));
    CTaskGraphBlob graph;
    ASSERT_TRUE(graph.FLoad(blob.data(), blob.size()));
    ASSERT_TRUE(pmgr->Bind(graph.PImage(), graph.CbImage()));
    const uint64_t hashOuter = uint64_t(HashName("outer"));
    const uint64_t hashInner = uint64_t(HashName("inner"));
    SScriptBinding binding{&s_classTask, nullptr};
    SLoData *pdata = PData(50, nullptr);
    pdata->m_pbinding = &binding;
    CLo *plo = PSpawnFrom(pdata, nullptr);
    g_aevidTask.clear();

    const STaskPath pathWithNil{{hashOuter, ~0ull, hashInner}, 3};
    const STaskPath pathClean{{hashInner}, 1}; // a name without its parent: no node
    plo->SubscribeTask(pathWithNil);
    EXPECT_EQ(g_aevidTask, (std::vector<int>{EVID_OnTaskthnkStateChange, 0, -1, 1}));
    const STaskPath pathKnown{{hashOuter, hashInner}, 2};
    EXPECT_EQ(pmgr->CSubscriber(pathKnown), 1);
    plo->SubscribeTask(pathClean); // no such task: nothing
    EXPECT_EQ(pmgr->CSubscriber(pathClean), 0);
    plo->SubscribeTask(STaskPath{{~0ull, ~0ull}, 2}); // only Nil ids: nothing
    EXPECT_EQ(g_aevidTask.size(), 4u);

    plo->UnsubscribeTask(pathWithNil);
    EXPECT_EQ(pmgr->CSubscriber(pathKnown), 0);
    pmgr->ResetTaskGraph();
}

TEST_F(SLoLinksFixture, BaseOperationsHandDamageAndStateToTheScript)
{
    SScriptBinding binding{&s_classTask, nullptr};
    SLoData *pdata = PData(60, nullptr);
    pdata->m_pbinding = &binding;
    CLo *plo = PSpawnFrom(pdata, nullptr);
    g_aevidTask.clear();
    CDamageRec dmgrec;
    plo->CancelDamageRecord(nullptr, &dmgrec);
    EXPECT_TRUE(dmgrec.FCancelled());
    plo->OnAdjustDamageRecord(&dmgrec);
    plo->OnFinalizeDamageResult(nullptr, nullptr);
    plo->OnAuthorityChanged(2);
    plo->OnMissionFollowStateChange(1);
    EXPECT_EQ(g_aevidTask, (std::vector<int>{EVID_OnAdjustDamageRecord, EVID_OnFinalizeDamageResult,
                                             EVID_OnAuthorityChanged, EVID_OnMissionFollowStateChange}));
    EXPECT_TRUE(plo->FReservedQuery());
    EXPECT_EQ(plo->PReservedQuery(), nullptr);
}

TEST_F(SLoLinksFixture, StaticGroupMembersReplicateOnlyFromAPackTheManifestKnows)
{
    CPack packKnown(70, 3);
    packKnown.m_iManifest = 4;
    CPack packUnknown(71, 3);
    m_pspawnset->m_ppack = &packKnown;
    m_pspawnset->m_iIndexBase = 0; // the pack's own group, in its index range
    CProxyFile *pproxy = PNode(72, nullptr);
    SLoData *pdata = PData(73, nullptr);
    pdata->m_bReplicationMode = 0;
    SPlacement placement;
    placement.m_iNetSpawn = 5;
    SSpawnArgs args;
    args.m_pplacement = &placement;
    CLo *plo = PLoSpawnComplete(pdata, pproxy, nullptr, &args);
    m_aploTop.push_back(plo);
    EXPECT_EQ(plo->m_replicationMode, 0);
    m_pspawnset->m_ppack = &packUnknown;
    CLo *ploUnknown = PLoSpawnComplete(pdata, pproxy, nullptr, &args);
    m_aploTop.push_back(ploUnknown);
    EXPECT_EQ(ploUnknown->m_replicationMode, -1);
    args.m_fLocalOnly = true;
    m_pspawnset->m_ppack = &packKnown;
    CLo *ploLocal = PLoSpawnComplete(pdata, pproxy, nullptr, &args);
    m_aploTop.push_back(ploLocal);
    EXPECT_EQ(ploLocal->m_replicationMode, -1);
    for (CLo *ploCur : m_aploTop)
        CLo::Destroy(ploCur);
    m_aploTop.clear();
    m_pspawnset->m_ppack = nullptr;
}
