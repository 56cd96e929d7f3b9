#include "ne/object/lo.h"

#include "ne/core/hashname.h"
#include "ne/object/lodata.h"
#include "ne/object/so.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/signallistener.h"
#include "ne/script/spliceenv.h"
#include "ne/world/worldmgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kcidSoData = kcidSo + kcidDataOffset;

// Records the engine callbacks and trigger signals as "name:object" lines.
std::vector<std::string> g_aevent;

std::string Tag(const CBasic *pbasic)
{
    const CLo *plo = static_cast<const CLo *>(pbasic);
    return std::to_string(plo->NameId());
}

void RecordCallback(CBasic *pobj, int32_t evid, int, const void *const *, void *)
{
    static const char *s_aszEvid[] = {"", "", "", "", "OnApplyProps", "OnSpawn", "OnPostSpawn", "OnUnspawn",
                                      "OnAdd", "OnRemove", "OnTrigger", "OnUntrigger", "", "", "", "OnSetParent"};
    std::string name = evid < 16 ? s_aszEvid[evid] : std::to_string(evid);
    g_aevent.push_back(name + ":" + Tag(pobj));
}

class CRecordingSignals : public CSignalListener
{
public:
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override
    {
        g_aevent.push_back("signal" + std::to_string(signalNumber) + ":" + Tag(pargs->object));
    }
};

const uint64_t s_amemberScript[] = {uint64_t(HashName("OnAdd")), uint64_t(HashName("OnSpawn"))};
const uint64_t s_amemberSpawnOnly[] = {uint64_t(HashName("OnSpawn")), uint64_t(HashName("OnPostSpawn"))};
const SpliceClass s_classScript = {s_amemberScript, 2, &RecordCallback};
const SpliceClass s_classSpawnOnly = {s_amemberSpawnOnly, 2, &RecordCallback};

struct SLoFixture : ::testing::Test
{
    SLoFixture() { g_aevent.clear(); }
    ~SLoFixture() override
    {
        for (CLo *plo : m_aplo)
            CLo::Destroy(plo);
        g_worldmgr.ReleaseDestroyedObjects();
        for (SLoData *pdata : m_apdata)
            SLoData::Release(pdata);
        for (SScriptBinding *pbinding : m_abinding)
            delete pbinding;
    }

    // A free-standing definition of class cidData named nameid.
    SLoData *PData(int32_t cidData, uint64_t nameid, const SpliceClass *pclass = &s_classScript)
    {
        SLoData *pdata = static_cast<SLoData *>(PvCreateClassInstance(cidData, nullptr));
        pdata->m_nameid = nameid;
        m_abinding.push_back(new SScriptBinding{pclass, nullptr});
        pdata->m_pbinding = pclass ? m_abinding.back() : nullptr;
        SLoData::AddRef(pdata);
        m_apdata.push_back(pdata);
        return pdata;
    }

    CLo *PSpawn(int32_t cidData, uint64_t nameid, CLo *ploParent = nullptr, const SpliceClass *pclass = &s_classScript)
    {
        CLo *plo = PLoSpawnComplete(PData(cidData, nameid, pclass), nullptr, ploParent, nullptr);
        if (!ploParent)
            m_aplo.push_back(plo);
        return plo;
    }

    std::vector<CLo *> m_aplo;
    std::vector<SLoData *> m_apdata;
    std::vector<SScriptBinding *> m_abinding;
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
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"OnApplyProps:7", "OnSpawn:7", "OnAdd:7", "OnPostSpawn:7"}));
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
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"OnApplyProps:8", "OnSpawn:8", "OnAdd:8", "OnPostSpawn:8"}));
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
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"OnRemove:1"}));
    // The child keeps its bit until refreshed; addable answers at once.
    EXPECT_TRUE(ploChild->FAdded());
    EXPECT_FALSE(ploChild->FIsAddable());
    ploChild->RefreshAdded();
    EXPECT_FALSE(ploChild->FAdded());
    ploParent->RequestAdd();
    ploChild->RefreshAdded();
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"OnRemove:1", "OnRemove:2", "OnAdd:1", "OnAdd:2"}));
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
    ploLow->SetDetailHidden(2, 1);
    ploHigh->SetDetailHidden(2, 2);
    EXPECT_TRUE(ploLow->FRemoved());
    EXPECT_FALSE(ploHigh->FRemoved());
    ploLow->SetDetailHidden(1, 0); // locked: a later call changes nothing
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
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"OnSetParent:2"}));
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
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"signal237:5", "OnTrigger:5", "signal241:5", "OnUntrigger:5"}));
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
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"OnRemove:1", "OnUnspawn:3", "OnRemove:3", "OnUnspawn:2",
                                                  "OnRemove:2", "OnUnspawn:1"}));
    EXPECT_TRUE(ploRoot->FDestroying());
    EXPECT_EQ(g_worldmgr.PObjectNameBucket(1)->m_ploFirst, nullptr);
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
