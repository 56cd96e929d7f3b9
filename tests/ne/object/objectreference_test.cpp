#include "ne/core/hashname.h"
#include "ne/file/pack.h"
#include "ne/file/packset.h"
#include "ne/object/objectreference.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/spliceenv.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawnset.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kidPack = 500;
constexpr uint64_t kidOtherPack = 501;
constexpr uint64_t knameTarget = 77;

std::vector<std::string> g_aevent;

void RecordModCallback(CBasic *pobj, int32_t evid, int, const void *const *, void *)
{
    const char *pszWhat = evid == EVID_OnApplyMod ? "apply" : evid == EVID_OnRetractMod ? "retract" : nullptr;
    if (pszWhat)
        g_aevent.push_back(std::string(pszWhat) + ":" + std::to_string(static_cast<CLo *>(pobj)->NameId()));
}

const uint64_t s_amemberMod[] = {uint64_t(HashName("OnApplyMod")), uint64_t(HashName("OnRetractMod"))};
const SpliceClass s_classMod = {s_amemberMod, 2, &RecordModCallback, nullptr, 0};
const SpliceClass s_classOther = {s_amemberMod, 2, nullptr, nullptr, 0};

struct SRecordingListener : IObjectReferenceListener
{
    void OnTargetBound(CLo *plo) override { g_aevent.push_back("bound:" + std::to_string(plo->NameId())); }
    void OnTargetUnbound(CLo *plo) override
    {
        g_aevent.push_back("unbound:" + std::to_string(plo->NameId()));
    }
};

// A spawned pack (manifest ordinal 1) whose root node owns the target, and
// a second pack the manifest knows.
struct SObjectReferenceFixture : SWorldObjectsFixture
{
    SObjectReferenceFixture()
    {
        g_aevent.clear();
        CPackManifest *pmanifest = new CPackManifest;
        pmanifest->m_aryhashSorted.Append(kidPack);
        pmanifest->m_aryhashSorted.Append(kidOtherPack);
        pmanifest->m_arywOrdinal.Append(1);
        pmanifest->m_arywOrdinal.Append(2);
        pmanifest->m_aryhashByOrdinal.Append(kidPack);
        pmanifest->m_aryhashByOrdinal.Append(kidOtherPack);
        g_packset.SetManifest(pmanifest);
        m_ppack = new CPack(kidPack, 3);
        m_ppackOther = new CPack(kidOtherPack, 3);
        // Packs are counted: the fixture holds one reference to each, so a signal's
        // argument list never frees them.
        m_ppack->refcount = 1;
        m_ppackOther->refcount = 1;
        m_ppack->m_statePublic = kstatePackSpawned;
        CSpawnSet *pspawnset = new CSpawnSet;
        pspawnset->AddRef();
        pspawnset->m_ppack = m_ppack;
        m_ppack->m_pspawnset = pspawnset;
        m_pproxyRoot = static_cast<CProxyFile *>(PvCreateClassInstance(kcidProxyFile, nullptr));
        ++m_pproxyRoot->refcount;
        m_pproxyRoot->SetSpawnSet(pspawnset, 0);
    }
    ~SObjectReferenceFixture() override
    {
        DestroyAll();
        ReleaseCounted(m_pproxyRoot);
        delete m_ppack;
        delete m_ppackOther;
        g_packset.SetManifest(nullptr);
    }

    CLo *PTarget(uint64_t nameid = knameTarget) { return PSpawn(kcidLoData, nameid, nullptr, m_pproxyRoot); }

    CObjectReference *PReference(std::vector<uint64_t> aidPath, int64_t cidFilterFirst = -1,
                                 int64_t cidFilterLast = -1)
    {
        m_aaidPath.push_back(aidPath);
        SObjectReferenceData *pdata =
            static_cast<SObjectReferenceData *>(PvCreateClassInstance(kcidObjectReferenceData, nullptr));
        pdata->m_nameid = 1;
        pdata->m_listPath = {m_aaidPath.back().data(), int32_t(m_aaidPath.back().size())};
        pdata->m_pclassMod = &s_classMod;
        pdata->m_cidFilterFirst = cidFilterFirst;
        pdata->m_cidFilterLast = cidFilterLast;
        SLoData::AddRef(pdata);
        m_apdata.push_back(pdata);
        CLo *plo = PLoSpawnComplete(pdata, nullptr, nullptr, nullptr);
        m_aploTop.push_back(plo);
        EXPECT_EQ(plo->ClassId(), kcidObjectReference);
        return static_cast<CObjectReference *>(plo);
    }

    static void FirePackSignal(int32_t signal, CPack *ppack)
    {
        CSignalArgs args;
        args.AppendObject(ppack, kcidPack);
        FireSignal(&g_signalhub, signal, &args);
    }

    CPack *m_ppack;
    CPack *m_ppackOther;
    CProxyFile *m_pproxyRoot;
    std::vector<std::vector<uint64_t>> m_aaidPath;
};

} // namespace

TEST_F(SObjectReferenceFixture, BindsToItsTargetAndPutsTheModOnItWhileAdded)
{
    CLo *ploTarget = PTarget();
    CObjectReference *pref = PReference({kidPack, knameTarget});
    EXPECT_EQ(pref->PTarget(), ploTarget);
    EXPECT_EQ(pref->GetTargetPackIndex(), 1);
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"apply:77"}));
    ASSERT_NE(ploTarget->spliceEnv, nullptr);
    EXPECT_EQ(ploTarget->spliceEnv->m_pclass, &s_classMod);

    SRecordingListener listener;
    pref->AddListener(&listener); // bound: told at once
    pref->RequestRemove();
    pref->RequestAdd();
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"apply:77", "bound:77", "retract:77", "apply:77"}));
    EXPECT_EQ(pref->RemoveListener(&listener), 0);
}

TEST_F(SObjectReferenceFixture, PackSignalsBindAndUnbindOnlyForItsOwnPack)
{
    CLo *ploTarget = PTarget();
    CObjectReference *pref = PReference({kidPack, knameTarget});
    SRecordingListener listener;
    pref->AddListener(&listener);
    g_aevent.clear();

    FirePackSignal(kSignalPackUnspawning, m_ppackOther);
    EXPECT_TRUE(g_aevent.empty());
    FirePackSignal(kSignalPackUnspawning, m_ppack);
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"retract:77", "unbound:77"}));
    EXPECT_FALSE(pref->FBound());
    EXPECT_EQ(ploTarget->spliceEnv, nullptr);
    EXPECT_FALSE(ploTarget->referrers.FContains(&pref->m_ploTarget));

    g_aevent.clear();
    FirePackSignal(kSignalPackSpawned, m_ppack);
    EXPECT_EQ(g_aevent, (std::vector<std::string>{"apply:77", "bound:77"}));
    pref->RemoveListener(&listener);
}

TEST_F(SObjectReferenceFixture, WaitsForItsPackAndBindsNothingWithoutAPath)
{
    m_ppack->m_statePublic = kstatePackLoaded;
    PTarget();
    CObjectReference *pref = PReference({kidPack, knameTarget});
    EXPECT_FALSE(pref->FBound());
    m_ppack->m_statePublic = kstatePackSpawned;
    FirePackSignal(kSignalPackSpawned, m_ppack);
    EXPECT_TRUE(pref->FBound());

    CObjectReference *prefPackOnly = PReference({kidPack}); // names only the pack
    EXPECT_FALSE(prefPackOnly->FBound());
    CObjectReference *prefUnknown = PReference({999, knameTarget});
    EXPECT_EQ(prefUnknown->GetTargetPackIndex(), -1);
    EXPECT_FALSE(prefUnknown->FBound());
    prefUnknown->SetTargets(pref->m_aryidPath.begin(), pref->m_aryidPath.C());
    EXPECT_TRUE(prefUnknown->FBound());
}

// A target that fails the filter is bound without a mod, and taking the
// reference away pops nothing of the target's.
TEST_F(SObjectReferenceFixture, TargetOutsideTheFilterKeepsItsOwnEnvironments)
{
    CLo *ploTarget = PTarget();
    ploTarget->PushSpliceEnv(PSpliceEnvNew(&s_classOther, ploTarget, nullptr));
    CSpliceEnv *penvOwn = ploTarget->spliceEnv;
    CObjectReference *pref = PReference({kidPack, knameTarget}, kcidSo, kcidSo);
    EXPECT_TRUE(pref->FBound());
    EXPECT_EQ(pref->m_penvMod, nullptr);
    pref->RequestRemove();
    CLo::Destroy(pref);
    EXPECT_TRUE(g_aevent.empty());
    EXPECT_EQ(ploTarget->spliceEnv, penvOwn);
}

TEST_F(SObjectReferenceFixture, RetractTakesBackOnlyItsOwnEnvironment)
{
    CLo *ploTarget = PTarget();
    CObjectReference *pref = PReference({kidPack, knameTarget});
    CSpliceEnv *penvMod = pref->m_penvMod;
    ASSERT_NE(penvMod, nullptr);
    ploTarget->PushSpliceEnv(PSpliceEnvNew(&s_classOther, ploTarget, nullptr));
    CSpliceEnv *penvAbove = ploTarget->spliceEnv;
    pref->Unbind();
    EXPECT_EQ(ploTarget->spliceEnv, penvAbove);
    EXPECT_EQ(penvAbove->m_pParent, nullptr);
}

TEST_F(SObjectReferenceFixture, DyingTargetClearsTheReferenceSilently)
{
    CLo *ploTarget = PTarget();
    CObjectReference *pref = PReference({kidPack, knameTarget});
    SRecordingListener listener;
    pref->AddListener(&listener);
    g_aevent.clear();
    CLo::Destroy(ploTarget);
    EXPECT_EQ(pref->PTarget(), nullptr);
    EXPECT_EQ(g_aevent, (std::vector<std::string>{}));
    pref->RemoveListener(&listener);
}
