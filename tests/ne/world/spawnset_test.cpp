#include "ne/core/frameclock.h"
#include "ne/core/slotheap.h"
#include "ne/math/xform.h"
#include "ne/object/lodata.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/world/proxyfile.h"
#include "ne/world/proxysite.h"
#include "ne/world/slotheaps.h"
#include "ne/world/spawnaction.h"
#include "ne/world/spawner.h"
#include "ne/world/spawnset.h"
#include "ne/world/spawnsetchain.h"
#include "ne/world/spawnsetdef.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldtimer.h"
#include "tools/worldkit/spawnsetkit.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using worldkit::SSpawnSetDesc;

SXform Translation(float x, float y, float z)
{
    SXform xf;
    xf.row[0] = {1, 0, 0, 0};
    xf.row[1] = {0, 1, 0, 0};
    xf.row[2] = {0, 0, 1, 0};
    xf.row[3] = {x, y, z, 1};
    return xf;
}

// Spawns descriptions through the world's spawner and destroys what they spawned at the end.
struct SSpawnSetFixture : ::testing::Test
{
    ~SSpawnSetFixture() override
    {
        for (CSpawnSet *pset : m_apset) {
            CSpawnSet::DestroyObjects(pset);
            CSpawnSet::Release(pset);
        }
        g_worldmgr.ReleaseDestroyedObjects();
    }

    // The set of the description (held by the fixture), or null.
    CSpawnSet *PSpawn(const SSpawnSetDesc &desc, const SXform *pxf = nullptr, int32_t value = -1,
                      ISpawnHook *phook = nullptr)
    {
        m_aimage.push_back(std::make_unique<worldkit::CSpawnSetImage>(desc));
        CSpawnSet *pset = PSpawnFromSpawnSet(m_aimage.back()->PDef(), 0, 0, 0, phook, nullptr, nullptr,
                                             nullptr, nullptr, value, pxf, nullptr);
        if (pset) {
            pset->AddRef();
            m_apset.push_back(pset);
        }
        return pset;
    }

    std::vector<std::unique_ptr<worldkit::CSpawnSetImage>> m_aimage;
    std::vector<CSpawnSet *> m_apset;
};

using SpawnSet = SSpawnSetFixture;

} // namespace

TEST_F(SpawnSet, SpawnerBuildsTheNodeTreeObjectsAndLocalIdsOfTheDefinition)
{
    SSpawnSetDesc desc = worldkit::TreeFixture(3, 2, kcidSoData);
    desc.aobj[3].cid = worldkit::kcidNoData; // node 1's child spawns nothing
    desc.aobj[5].idLocal = 9;
    CSpawnSet *pset = PSpawn(desc);
    ASSERT_NE(pset, nullptr);

    ASSERT_EQ(pset->m_approxy.C(), 3);
    CProxyFile *pproxyRoot = pset->m_approxy[0];
    ASSERT_NE(pproxyRoot, nullptr);
    EXPECT_EQ(pproxyRoot->m_pspawnOwner, nullptr);
    for (int i = 1; i < 3; ++i) {
        ASSERT_NE(pset->m_approxy[i], nullptr);
        EXPECT_EQ(pset->m_approxy[i]->m_pspawnOwner, pproxyRoot);
        EXPECT_EQ(pset->m_approxy[i]->m_bDepth, 2) << "the parent's depth plus the record's";
        EXPECT_EQ(pset->m_approxy[i]->m_iSet, i);
    }
    EXPECT_EQ(g_worldmgr.PProxyFileNameBucket(0x1001)->m_pproxyFirst, pset->m_approxy[1]);

    ASSERT_EQ(pset->m_aplo.C(), 6) << "a record that spawns nothing keeps its index";
    EXPECT_EQ(pset->m_aplo[3], nullptr);
    for (int i : {0, 1, 2, 4, 5}) {
        ASSERT_NE(pset->m_aplo[i], nullptr) << i;
        EXPECT_EQ(pset->m_aplo[i]->m_iGroupMember, i);
        EXPECT_EQ(pset->m_aplo[i]->m_pspawnOwner, pset->m_approxy[i / 2]);
        EXPECT_FALSE(pset->m_aplo[i]->FHeld()) << "every member completed its spawn";
    }
    EXPECT_EQ(pset->m_aplo[1]->m_pParent, pset->m_aplo[0]);
    EXPECT_EQ(pset->m_aplo[5]->m_pParent, pset->m_aplo[4]);
    EXPECT_EQ(pset->IndexOfLocalId(4), 4);
    EXPECT_EQ(pset->IndexOfLocalId(3), -1) << "a record that spawned nothing is not in the map";
    EXPECT_EQ(pset->IndexOfLocalId(9), 5);
    EXPECT_EQ(pset->IndexOfLocalId(5), -1);
    EXPECT_EQ(pset->IndexOfLocalId(10), -1);

    EXPECT_EQ(pset->PRootObject(), pset->m_aplo[0]);
    EXPECT_EQ(PGroupFirstChild(pset->m_approxy[2]), pset->m_aplo[4]);
    EXPECT_EQ(PGroupLinkedObject(pset->m_approxy[1], 0), pset->m_aplo[2]) << "links start at the node's base";
    EXPECT_EQ(PGroupLinkedObject(pset->m_approxy[2], 2), nullptr) << "past the link table";
}

TEST_F(SpawnSet, SetCasesOfBuildingCollectingAndLookingUp)
{
    struct SCase
    {
        const char *pszName;
        int cNode;
        std::function<void(SSpawnSetDesc *)> edit;
        std::function<void(SSpawnSetFixture *, const SSpawnSetDesc &)> check;
    };
    auto tree = [](int cNode, int cObj) { return worldkit::TreeFixture(cNode, cObj, kcidSoData); };
    const SCase acase[] = {
        {"a set whose nodes nothing holds returns its record and yields null", 2,
         [](SSpawnSetDesc *pdesc) {
             for (auto &obj : pdesc->aobj)
                 obj.cid = worldkit::kcidNoData;
         },
         [](SSpawnSetFixture *pfx, const SSpawnSetDesc &desc) {
             const int cUsed = g_slotheapSpawnSet.m_cSlotUsed;
             EXPECT_EQ(pfx->PSpawn(desc), nullptr);
             EXPECT_EQ(g_slotheapSpawnSet.m_cSlotUsed, cUsed);
         }},
        {"a missing parent node leaves null nodes and objects", 4,
         [](SSpawnSetDesc *pdesc) { pdesc->anode[1].fData = false; },
         [](SSpawnSetFixture *pfx, const SSpawnSetDesc &desc) {
             CSpawnSet *pset = pfx->PSpawn(desc);
             ASSERT_NE(pset, nullptr);
             ASSERT_EQ(pset->m_approxy.C(), 4);
             EXPECT_EQ(pset->m_approxy[1], nullptr);
             EXPECT_EQ(pset->m_approxy[3], nullptr) << "its parent node is missing";
             EXPECT_NE(pset->m_approxy[2], nullptr);
             EXPECT_EQ(pset->m_aplo[2], nullptr);
             EXPECT_EQ(pset->m_aplo[6], nullptr);
             EXPECT_NE(pset->m_aplo[4], nullptr);
         }},
        {"a missing parent object leaves a null and keeps later indices", 2,
         [](SSpawnSetDesc *pdesc) { pdesc->aobj[0].cid = worldkit::kcidNoData; },
         [](SSpawnSetFixture *pfx, const SSpawnSetDesc &desc) {
             CSpawnSet *pset = pfx->PSpawn(desc);
             ASSERT_NE(pset, nullptr);
             EXPECT_EQ(pset->m_aplo[1], nullptr);
             ASSERT_NE(pset->m_aplo[2], nullptr);
             EXPECT_EQ(pset->m_aplo[2]->m_iGroupMember, 2);
         }},
        {"the identity spawn keeps stored transforms exactly", 2,
         [](SSpawnSetDesc *pdesc) {
             auto &obj = pdesc->aobj[0];
             obj.aPos[0] = 1.1f, obj.aPos[1] = -7.3f, obj.aPos[2] = 1e-3f;
             obj.aRot[2] = 1.0f, obj.aRot[3] = 0.0f;
             obj.aScale[0] = 2.5f;
         },
         [](SSpawnSetFixture *pfx, const SSpawnSetDesc &desc) {
             const SXform xfNear = Translation(5e-5f, 0, 0); // within the tolerance
             CSpawnSet *pset = pfx->PSpawn(desc, &xfNear);
             ASSERT_NE(pset, nullptr);
             const CXo *pxo = PXo(pset->m_aplo[0]);
             ASSERT_NE(pxo, nullptr);
             EXPECT_EQ(pxo->m_pos.x, 1.1f);
             EXPECT_EQ(pxo->m_pos.y, -7.3f);
             EXPECT_EQ(pxo->m_pos.z, 1e-3f);
             EXPECT_EQ(pxo->m_rot.z, 1.0f);
             EXPECT_EQ(pxo->m_scale.x, 2.5f);
         }},
        {"a child of a parent in the set is collected once, through its parent", 2, [](SSpawnSetDesc *) {},
         [](SSpawnSetFixture *pfx, const SSpawnSetDesc &desc) {
             CSpawnSet *pset = pfx->PSpawn(desc);
             ASSERT_NE(pset, nullptr);
             CAry<CLo *> aryplo;
             CSpawnSet::CollectObjects(pset, &aryplo);
             ASSERT_EQ(aryplo.C(), 2);
             EXPECT_EQ(aryplo[0], pset->m_aplo[0]);
             EXPECT_EQ(aryplo[1], pset->m_aplo[2]);
             std::vector<CLo *> aplo(pset->m_aplo.begin(), pset->m_aplo.end());
             CSpawnSet::DestroyObjects(pset);
             for (CLo *plo : aplo)
                 EXPECT_TRUE(plo->FDestroying());
         }},
        {"[root, child, root] collects the first node only", 2,
         [](SSpawnSetDesc *pdesc) {
             pdesc->anode.push_back(pdesc->anode[0]);
             pdesc->anode[2].iFirstObject = pdesc->anode[2].iObjectEnd = -1;
         },
         [](SSpawnSetFixture *pfx, const SSpawnSetDesc &desc) {
             CSpawnSet *pset = pfx->PSpawn(desc);
             ASSERT_NE(pset, nullptr);
             CAry<CProxyFile *> arypproxy;
             pset->CollectRootNodes(&arypproxy);
             ASSERT_EQ(arypproxy.C(), 1);
             EXPECT_EQ(arypproxy[0], pset->m_approxy[0]);
         }},
        {"a global index equal to the root's next index A fails", 2, [](SSpawnSetDesc *) {},
         [](SSpawnSetFixture *pfx, const SSpawnSetDesc &desc) {
             CSpawnSet *psetRoot = pfx->PSpawn(desc);
             CSpawnSet *psetSub = pfx->PSpawn(desc);
             ASSERT_TRUE(psetRoot && psetSub);
             psetRoot->InitIdRanges();
             CSpawnSet::RegisterSubSet(psetRoot, psetSub);
             EXPECT_EQ(psetSub->m_idBase, desc.cId);
             EXPECT_EQ(psetSub->m_iIndexBase, 4);
             EXPECT_EQ(psetRoot->m_iIndexNextA, 8);
             CLo *plo = nullptr;
             EXPECT_TRUE(psetRoot->PObjectAtGlobalIndex(6, &plo));
             EXPECT_EQ(plo, psetSub->m_aplo[2]);
             EXPECT_FALSE(psetRoot->PObjectAtGlobalIndex(8, &plo));
             EXPECT_FALSE(psetRoot->PObjectAtGlobalIndex(-1, &plo));
             EXPECT_EQ(plo, nullptr);
         }},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszName);
        SSpawnSetDesc desc = tree(c.cNode, 2);
        c.edit(&desc);
        c.check(this, desc);
    }
}

TEST(SpawnSetChain, RemovingTheSetUnderAForwardWalkContinuesAfterIt)
{
    CSpawnSet aset[3];
    SSpawnSetChain chain;
    for (CSpawnSet &set : aset)
        SpawnSetSiteChain::Append(&chain, &set);
    std::vector<CSpawnSet *> apsetSeen;
    SpawnSetSiteChain::CIter iter(&chain);
    while (CSpawnSet *pset = iter.PNext()) {
        apsetSeen.push_back(pset);
        if (pset == &aset[1])
            SpawnSetSiteChain::Remove(&chain, pset);
    }
    EXPECT_EQ(apsetSeen, (std::vector<CSpawnSet *>{&aset[0], &aset[1], &aset[2]}));
    EXPECT_EQ(chain.m_psetFirst->m_psetSiteNext, &aset[2]);
    EXPECT_EQ(aset[2].m_psetSitePrev, &aset[0]);
}

TEST(SpawnSetDefinition, EveryFaultTheToolWritesIsRefusedAndSpawnsNothing)
{
    for (int i = 1; i < worldkit::kcFault; ++i) {
        const worldkit::EFault fault = worldkit::EFault(i);
        if (worldkit::FPackOnlyFault(fault))
            continue; // a fault of the data in the pack, not of the definition
        SCOPED_TRACE(worldkit::PszFault(fault));
        SSpawnSetDesc desc = worldkit::TreeFixture(3, 2, kcidSoData);
        worldkit::ApplyFault(&desc, fault);
        worldkit::CSpawnSetImage image(desc);
        EXPECT_FALSE(FSpawnSetDefinitionValid(image.PDef()));
        const int cUsed = g_slotheapSpawnSet.m_cSlotUsed;
        EXPECT_EQ(PSpawnFromSpawnSet(image.PDef(), 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, -1,
                                     nullptr, nullptr),
                  nullptr);
        EXPECT_EQ(g_slotheapSpawnSet.m_cSlotUsed, cUsed);
    }
}

namespace {

// A timer already due when the hook makes it; it notes whether it fired.
struct SNoteTimer final : SWorldTimer
{
    explicit SNoteTimer(bool *pfFired) : m_pfFired(pfFired) {}
    void Fire() override { *m_pfFired = true; }
    bool *m_pfFired;
};

struct SDueTimerHook final : ISpawnHook
{
    void OnSpawnSet(CSpawnSet *) override
    {
        ++m_cCall;
        InitWorldTimer(new SNoteTimer(&m_fFired), g_frameclock.m_aclk[0].m_tick - 10, 0);
    }
    int m_cCall = 0;
    bool m_fFired = false;
};

int s_cHandlerRun = 0;
void CountHandler(CBasic *, CBasic *)
{
    ++s_cHandlerRun;
}

} // namespace

TEST_F(SpawnSet, SpawnTransformOffByMoreThanTheToleranceRePlacesOnlyTheRootObjects)
{
    SSpawnSetDesc desc = worldkit::TreeFixture(1, 2, kcidSoData);
    desc.aobj[1].aPos[0] = 3.0f;
    const SXform xfOff = Translation(0, 2e-4f, 0);
    CSpawnSet *pset = PSpawn(desc, &xfOff);
    ASSERT_NE(pset, nullptr);
    const CXo *pxoRoot = PXo(pset->m_aplo[0]);
    const CXo *pxoChild = PXo(pset->m_aplo[1]);
    ASSERT_TRUE(pxoRoot && pxoChild);
    EXPECT_FLOAT_EQ(pxoRoot->m_pos.x, 1.0f);
    EXPECT_FLOAT_EQ(pxoRoot->m_pos.y, 2e-4f) << "the root took the spawn transform";
    EXPECT_EQ(pxoChild->m_pos.x, 3.0f);
    EXPECT_EQ(pxoChild->m_pos.y, 0.0f) << "a child keeps its place under its parent";
    EXPECT_EQ(pxoRoot->m_iParentBone, -1) << "value -1 leaves the spawn value unset";
}

TEST_F(SpawnSet, TimersDueDuringTheSpawnFireBeforeTheSpawnerReturns)
{
    SDueTimerHook hook;
    ASSERT_NE(PSpawn(worldkit::TreeFixture(1, 1, kcidSoData), nullptr, -1, &hook), nullptr);
    EXPECT_EQ(hook.m_cCall, 1);
    EXPECT_TRUE(hook.m_fFired);
}

TEST_F(SpawnSet, WrongClassSpawnLeavesNothingAliveAndTheRightClassKeepsTheRoot)
{
    CSpawnSet *pset = PSpawn(worldkit::TreeFixture(2, 2, kcidSoData));
    ASSERT_NE(pset, nullptr);
    EXPECT_EQ(PObjectOfSetOfClass(nullptr, kcidSo, pset), pset->m_aplo[0]);
    std::vector<CLo *> aplo(pset->m_aplo.begin(), pset->m_aplo.end());
    EXPECT_EQ(PObjectOfSetOfClass(nullptr, kcidProxySite, pset), nullptr);
    for (CLo *plo : aplo)
        EXPECT_TRUE(plo->FDestroying());
}

TEST_F(SpawnSet, ActionsRunOnMatchingTargetsAndSkipMissingTagsOrClasses)
{
    CSpawnSet *pset = PSpawn(worldkit::TreeFixture(1, 1, kcidSoData));
    ASSERT_NE(pset, nullptr);
    const SSpawnInjectionData handler{nullptr, CountHandler};
    const int64_t atag[] = {0x7a6};
    SSpawnAction aaction[4];
    for (SSpawnAction &action : aaction) {
        action.m_cid = kcidSo;
        action.m_phandler = &handler;
    }
    aaction[1].m_atag = atag, aaction[1].m_ctag = 1; // the object has no script environment
    aaction[2].m_cid = kcidProxySite;
    aaction[3].m_phandler = nullptr;
    s_cHandlerRun = 0;
    RunSpawnActions(pset, aaction, 4, nullptr);
    EXPECT_EQ(s_cHandlerRun, 1);
}

TEST_F(SpawnSet, NodeObjectsStopAtTheFirstRecordOfAnotherNodeAndUnspawnTakesThemAll)
{
    SSpawnSetDesc desc = worldkit::TreeFixture(2, 2, kcidSoData);
    desc.aobj.push_back(desc.aobj[0]); // a later record of node 0
    desc.aobj.back().idLocal = 4;
    desc.anode[0].grfFlag = kfProxyStandsForObject;
    CSpawnSet *pset = PSpawn(desc);
    ASSERT_NE(pset, nullptr);
    CAry<CLo *> aryplo;
    CProxyFile::CollectObjects(pset->m_approxy[0], &aryplo);
    EXPECT_EQ(std::vector<CLo *>(aryplo.begin(), aryplo.end()),
              (std::vector<CLo *>{pset->m_aplo[0], pset->m_aplo[1]}));
    EXPECT_TRUE(CProxyFile::FIsMainObject(pset->m_approxy[0], pset->m_aplo[0]));
    EXPECT_FALSE(CProxyFile::FIsMainObject(pset->m_approxy[0], pset->m_aplo[1]));
    EXPECT_FALSE(CProxyFile::FIsMainObject(pset->m_approxy[1], pset->m_aplo[2]))
        << "node 1 stands for nothing";
    CLo *aplo[2];
    EXPECT_EQ(CollectGroupChildren(pset->m_approxy[0], aplo, 0), 1);
    std::vector<CLo *> aploAll(pset->m_aplo.begin(), pset->m_aplo.end());
    CProxyFile::UnspawnInstance(pset->m_approxy[1]);
    for (CLo *plo : aploAll)
        EXPECT_TRUE(plo->FDestroying());
}

namespace {

CBasic *s_pbasicHandled = nullptr;
void NoteTarget(CBasic *pobj, CBasic *)
{
    s_pbasicHandled = pobj;
}

// A solid object with one part, found by its key when asked for a solid object.
class CPartsSo final : public CSo
{
public:
    CLo *PSubObject(uint64_t key, int32_t cid) override
    {
        return key == kKeyPart && FClassIdIsA(kcidSo, cid) ? &m_soPart : nullptr;
    }
    static constexpr uint64_t kKeyPart = 0x5;
    CSo m_soPart;
};

} // namespace

TEST_F(SpawnSet, ActionsWithASubKeyRunOnTheTargetsSubObject)
{
    CSpawnSet *pset = PSpawn(worldkit::TreeFixture(1, 1, kcidSoData));
    ASSERT_NE(pset, nullptr);
    const SSpawnInjectionData handler{nullptr, NoteTarget};
    const struct
    {
        const char *pszName;
        bool fParts; // the root is the object with a part
        int64_t keySub;
        int32_t cid;
        bool fPart; // the handler ran on the part (else on nothing)
    } acase[] = {
        {"the key names a part of the class", true, CPartsSo::kKeyPart, kcidSo, true},
        {"a key the object has no part for", true, 0x6, kcidSo, false},
        {"a part outside the action's class", true, CPartsSo::kKeyPart, kcidProxySite, false},
        {"an object without parts", false, CPartsSo::kKeyPart, kcidSo, false},
    };
    CPartsSo soParts;
    CLo *ploRoot = pset->m_aplo[0];
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszName);
        SSpawnAction action;
        action.m_keySub = c.keySub;
        action.m_cid = c.cid;
        action.m_phandler = &handler;
        pset->m_aplo[0] = c.fParts ? &soParts : ploRoot; // the node's first object
        s_pbasicHandled = nullptr;
        RunSpawnActions(pset, &action, 1, nullptr);
        EXPECT_EQ(s_pbasicHandled, c.fPart ? &soParts.m_soPart : nullptr);
    }
    pset->m_aplo[0] = ploRoot;
}

namespace {

// Notes the order of its replication attach and its world link into a shared log.
class CLinkOrderLo final : public CLo
{
public:
    CLinkOrderLo(std::string *pstrLog, char ch) : m_pstrLog(pstrLog), m_ch(ch) {}
    void AttachReplication(const void *pvRecord) override
    {
        *m_pstrLog += std::string("a") + m_ch;
        m_pvRecord = pvRecord;
    }
    void LinkIntoWorld() override { *m_pstrLog += std::string("l") + m_ch; }
    std::string *m_pstrLog;
    char m_ch;
    const void *m_pvRecord = nullptr;
};

} // namespace

TEST(SpawnSetLink, ReplicatedObjectsAttachToReplicationBeforeAnyJoinsTheWorld)
{
    std::string strLog;
    CLinkOrderLo loA(&strLog, 'A'), loB(&strLog, 'B'), loLocal(&strLog, 'L');
    loA.m_replicationMode = 1;
    loB.m_replicationMode = 0;
    ASSERT_EQ(loLocal.m_replicationMode, -1); // local only: nothing to attach
    CSpawnSet set;
    set.m_aplo.Append(&loA);
    set.m_aplo.Append(nullptr);
    set.m_aplo.Append(&loLocal);
    set.m_aplo.Append(&loB);
    const uint8_t bMessage = 3;
    set.LinkMembers(&bMessage);
    EXPECT_EQ(strLog, "aAaBlAlLlB");
    EXPECT_EQ(loA.m_pvRecord, &bMessage) << "the caller's message record";
    set.m_aplo.Free();
}
