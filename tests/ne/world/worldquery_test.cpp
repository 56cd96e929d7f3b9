#include "ne/object/lolist.h"
#include "ne/object/so.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"
#include "ne/world/worldquery.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

template <class TBase> struct SQueryT : TBase
{
    std::vector<CLo *> Query(uint32_t grfq, uint64_t nameid, CLo *ploRef, CSpawnable *pspawnScope = nullptr)
    {
        CAry<CLo *> aryplo;
        EXPECT_TRUE(g_worldmgr.QueryObjectsByName(grfq, nameid, ploRef, pspawnScope, &aryplo));
        return std::vector<CLo *>(aryplo.begin(), aryplo.end());
    }
};

using SQueryFixture = SQueryT<SWorldObjectsFixture>;

} // namespace

TEST(QueryScope, ResolvesDefaultsOrRefusesAsTheScopeRulesSay)
{
    CSo soRef;
    CLo loOwner;
    CLo loPlain;
    struct SCase
    {
        uint32_t grfq;
        CLo *ploRef;
        CSpawnable *pspawnScope;
        bool fOk;
        uint32_t grfqOut;
    };
    const SCase acase[] = {
        {0, nullptr, nullptr, true, 0x10 | 0x100 | 0x200000},
        {0, &loPlain, nullptr, true, 0x8 | 0x800 | 0x200000},
        {0, nullptr, &loOwner, true, 0x10 | 0x400 | 0x200000},
        {0x3, &soRef, nullptr, false, 0},     // two relations
        {0x110, nullptr, &loOwner, false, 0}, // any owner with a scope object
        {0x1, &loPlain, &loOwner, false, 0},  // descendants of a non-solid object
        {0x2, &soRef, &loOwner, true, 0x2 | 0x400 | 0x200000},
        {0x8, nullptr, nullptr, false, 0},                     // relation needs a reference
        {0x10 | 0x800, nullptr, nullptr, false, 0},            // a scope needs a scope or reference
        {0x10 | 0x100 | 0x500000, nullptr, nullptr, false, 0}, // two third-group bits
    };
    for (const SCase &c : acase) {
        uint32_t grfq = c.grfq;
        CSpawnable *pspawnScope = c.pspawnScope;
        EXPECT_EQ(g_worldmgr.ParseQueryScope(&grfq, c.ploRef, &pspawnScope), c.fOk) << std::hex << c.grfq;
        if (c.fOk) {
            EXPECT_EQ(grfq, c.grfqOut) << std::hex << c.grfq;
        }
    }
}

TEST_F(SQueryFixture, ByNameFindsAcrossTheWorldAndWithinAnOwner)
{
    CLo *ploOwnerA = PSpawn(kcidLoData, 100);
    CLo *ploOwnerB = PSpawn(kcidLoData, 101);
    CLo *ploA = PSpawn(kcidLoData, 5, nullptr, ploOwnerA);
    CLo *ploB = PSpawn(kcidLoData, 5, nullptr, ploOwnerB);
    EXPECT_EQ(Query(QUERYF_Anywhere, 5, nullptr), (std::vector<CLo *>{ploA, ploB}));
    EXPECT_EQ(Query(QUERYF_Anywhere | QUERYF_ExactOwner, 5, nullptr, ploOwnerB), (std::vector<CLo *>{ploB}));
    EXPECT_EQ(Query(QUERYF_Anywhere | QUERYF_SameOwner, 5, nullptr, ploOwnerA), (std::vector<CLo *>{ploA}));
    EXPECT_EQ(g_worldmgr.PFindObjectByName(0, 5, nullptr, ploOwnerA), ploA);
    EXPECT_EQ(g_worldmgr.PFindObjectByName(0, 6, nullptr, nullptr), nullptr);
    CAry<CLo *> aryplo;
    EXPECT_FALSE(g_worldmgr.QueryObjectsByName(0, ~0ull, nullptr, nullptr, &aryplo));

    ploB->RequestRemove();
    EXPECT_EQ(Query(QUERYF_Anywhere | QUERYF_AddedOnly, 5, nullptr), (std::vector<CLo *>{ploA}));
}

TEST_F(SQueryFixture, NearestKeepsTheMatchesClosestInTheHierarchy)
{
    CLo *ploUnrelated = PSpawn(kcidLoData, 7);
    CLo *ploRoot = PSpawn(kcidSoData, 1);
    CLo *ploMid = PSpawn(kcidSoData, 2, ploRoot);
    CLo *ploRef = PSpawn(kcidSoData, 3, ploMid);
    CLo *ploCousin = PSpawn(kcidLoData, 7, ploRoot); // shares the root with the reference
    CLo *ploSibling = PSpawn(kcidLoData, 7, ploMid); // shares the middle one: closer
    (void)ploUnrelated;
    (void)ploCousin;
    EXPECT_EQ(Query(QUERYF_Nearest | QUERYF_AnyOwner, 7, ploRef), (std::vector<CLo *>{ploSibling}));
    for (CLo *plo = ploRef; plo; plo = plo->m_pParent)
        EXPECT_EQ(plo->m_wQueryMark, 0);
}

TEST_F(SQueryFixture, ByClassWalksTheClassRangeOrTheAttachmentTree)
{
    CLo *ploLo = PSpawn(kcidLoData, 1);
    CLo *ploRoot = PSpawn(kcidSoData, 2);
    CLo *ploChild = PSpawn(kcidSoData, 3, ploRoot);
    CLo *ploGrandchild = PSpawn(kcidLoData, 4, ploChild);
    CAry<CLo *> aryplo;
    ASSERT_TRUE(g_worldmgr.QueryObjectsByClass(0, kcidSo, nullptr, nullptr, &aryplo));
    EXPECT_EQ(std::vector<CLo *>(aryplo.begin(), aryplo.end()), (std::vector<CLo *>{ploRoot, ploChild}));
    aryplo.m_c = 0;
    ASSERT_TRUE(g_worldmgr.QueryObjectsByClass(QUERYF_SelfOrDescendant | QUERYF_AnyOwner, 2, ploRoot, nullptr,
                                               &aryplo));
    EXPECT_EQ(std::vector<CLo *>(aryplo.begin(), aryplo.end()),
              (std::vector<CLo *>{ploChild, ploGrandchild}));
    EXPECT_EQ(g_worldmgr.PFindObjectByClass(QUERYF_Child | QUERYF_AnyOwner, 2, ploRoot, nullptr), ploChild);
    EXPECT_EQ(g_worldmgr.PFindObjectByClass(0, 2, nullptr, nullptr), ploLo);
    EXPECT_FALSE(g_worldmgr.QueryObjectsByClass(0, -1, nullptr, nullptr, &aryplo));
}

namespace {

// Queries over objects placed under proxy-file nodes.
struct SProxyQueryFixture : SQueryT<SProxyWorldFixture>
{
    // The node's first object: spawned owned by the node.
    CLo *PFirstObject(CProxyFile *pproxy, uint64_t nameid)
    {
        CLo *plo = PSpawn(kcidLoData, nameid, nullptr, pproxy);
        pproxy->m_iFirstObject = m_pspawnset->m_aplo.C();
        m_pspawnset->m_aplo.Append(plo);
        return plo;
    }
    std::vector<CLo *> QueryList(std::vector<uint64_t> anameid, uint32_t grfq = 0,
                                 CSpawnable *pspawnScope = nullptr)
    {
        CAry<CLo *> aryplo;
        EXPECT_TRUE(g_worldmgr.QueryObjectsByNameList(grfq, anameid.data(), int(anameid.size()), nullptr,
                                                      pspawnScope, &aryplo));
        return std::vector<CLo *>(aryplo.begin(), aryplo.end());
    }
};

} // namespace

TEST_F(SProxyQueryFixture, NameListFollowsTheProxyFilesThatPlacedTheObject)
{
    CProxyFile *pproxyTown = PNode(10, nullptr);
    CProxyFile *pproxyInn = PNode(11, pproxyTown);
    CProxyFile *pproxyMill = PNode(12, pproxyTown);
    CLo *ploInnDoor = PSpawn(kcidLoData, 5, nullptr, pproxyInn);
    CLo *ploMillDoor = PSpawn(kcidLoData, 5, nullptr, pproxyMill);
    CLo *ploLoose = PSpawn(kcidLoData, 5);
    EXPECT_EQ(QueryList({11, 5}), (std::vector<CLo *>{ploInnDoor}));
    EXPECT_EQ(QueryList({10, 12, 5}), (std::vector<CLo *>{ploMillDoor}));
    EXPECT_EQ(QueryList({5}), (std::vector<CLo *>{ploInnDoor, ploMillDoor, ploLoose})); // no path to match
    EXPECT_EQ(QueryList({99, 5}), (std::vector<CLo *>{})); // the loose object has no owner to match
    EXPECT_EQ(QueryList({11, 5}, QUERYF_Anywhere | QUERYF_ExactOwner, pproxyTown),
              (std::vector<CLo *>{ploInnDoor}));
    EXPECT_EQ(QueryList({11, 5}, QUERYF_Anywhere | QUERYF_ExactOwner, pproxyInn), (std::vector<CLo *>{}));
    CAry<CLo *> aryplo;
    const uint64_t anameidNil[] = {11, ~0ull};
    EXPECT_FALSE(g_worldmgr.QueryObjectsByNameList(0, anameidNil, 2, nullptr, nullptr, &aryplo));
    EXPECT_FALSE(g_worldmgr.QueryObjectsByNameList(0, anameidNil, 0, nullptr, nullptr, &aryplo));
    const uint64_t anameidMill[] = {12, 5};
    EXPECT_EQ(g_worldmgr.PFindObjectByNameList(0, anameidMill, 2, nullptr, nullptr), ploMillDoor);
}

TEST_F(SProxyQueryFixture, NamedProxyFileFindsItsFirstObjectOnce)
{
    CProxyFile *pproxyCamp = PNode(20, nullptr);
    CLo *ploTent = PFirstObject(pproxyCamp, 21);
    CProxyFile *pproxyWell = PNode(30, nullptr);
    CLo *ploWell = PFirstObject(pproxyWell, 30); // named like its node: found once
    PNode(40, nullptr, 0);                       // not named: finds nothing
    EXPECT_EQ(Query(QUERYF_Anywhere, 20, nullptr), (std::vector<CLo *>{ploTent}));
    EXPECT_EQ(Query(QUERYF_Anywhere, 30, nullptr), (std::vector<CLo *>{ploWell}));
    EXPECT_EQ(Query(QUERYF_Anywhere, 40, nullptr), (std::vector<CLo *>{}));
    EXPECT_EQ(g_worldmgr.PFindProxyFileByName(20, nullptr), pproxyCamp);
    EXPECT_EQ(g_worldmgr.PFindProxyFileByName(~0ull, nullptr), nullptr);
}

TEST_F(SProxyQueryFixture, TransparentOwnersFormNoScopeOfTheirOwn)
{
    CProxyFile *pproxyTown = PNode(10, nullptr);
    CProxyFile *pproxyStall = PNode(11, pproxyTown, kfProxyNamed | kfProxyStandsForObject);
    CLo *ploApple = PSpawn(kcidLoData, 5, nullptr, pproxyStall);
    // The stall is transparent: its objects count as the town's.
    EXPECT_EQ(Query(QUERYF_Anywhere | QUERYF_SameOwner, 5, nullptr, pproxyTown),
              (std::vector<CLo *>{ploApple}));
    EXPECT_EQ(Query(QUERYF_Anywhere | QUERYF_ExactOwner, 5, nullptr, pproxyStall),
              (std::vector<CLo *>{ploApple}));
    EXPECT_EQ(g_worldmgr.PNameOwnerBucket(5, pproxyStall), g_worldmgr.PNameOwnerBucket(5, pproxyTown));
    EXPECT_EQ(PEffectiveOwner(pproxyStall), pproxyTown);
}

TEST_F(SProxyQueryFixture, ProxyPathsAreScopedByTheNodeAboveThem)
{
    CProxyFile *pproxyRegion = PNode(1, nullptr);
    CProxyFile *pproxyTown = PNode(2, pproxyRegion);
    CProxyFile *pproxyGate = PNode(3, pproxyTown);
    CProxyFile *pproxyWrap = PNode(4, pproxyRegion, kfProxyNamed | kfProxyStandsForObject);
    CProxyFile *pproxyShed = PNode(5, pproxyWrap);
    const uint64_t anameidGate[] = {2, 3};
    CProxyFile *approxy[1] = {};
    EXPECT_EQ(g_worldmgr.QueryProxyFilesByPath(anameidGate, 2, pproxyRegion, 1, approxy), 1);
    EXPECT_EQ(approxy[0], pproxyGate);
    CProxyFile *pproxyElsewhere = PNode(9, nullptr);
    EXPECT_EQ(g_worldmgr.QueryProxyFilesByPath(anameidGate, 2, pproxyElsewhere, 1, approxy), 0);
    EXPECT_EQ(g_worldmgr.QueryProxyFilesByPath(anameidGate, 2, pproxyShed, 1, approxy),
              1); // region is above the shed
    const uint64_t anameidFull[] = {1, 2, 3};
    EXPECT_EQ(g_worldmgr.PFindProxyFileByPath(anameidFull, 3, pproxyGate),
              pproxyGate); // nothing above the path
    // Only transparent nodes between the path and the scope.
    const uint64_t anameidShed[] = {5};
    EXPECT_EQ(g_worldmgr.PFindProxyFileByPath(anameidShed, 1, pproxyRegion), pproxyShed);
    EXPECT_EQ(g_worldmgr.PFindProxyFileByPath(anameidGate + 1, 1, pproxyRegion), nullptr);
}

TEST_F(SQueryFixture, ObjectsLeaveAListWhileItIsWalked)
{
    CLo *aplo[4];
    for (int i = 0; i < 4; ++i)
        aplo[i] = PSpawn(kcidLoData, 60);
    std::vector<CLo *> aploSeen;
    {
        LoNameList::CIter iter(g_worldmgr.PObjectNameBucket(60));
        while (CLo *plo = iter.PNext()) {
            aploSeen.push_back(plo);
            if (plo == aplo[0]) {
                plo->UnlinkFromWorld();     // the one just given
                aplo[1]->UnlinkFromWorld(); // and the next one
            }
        }
    }
    EXPECT_EQ(aploSeen, (std::vector<CLo *>{aplo[0], aplo[2], aplo[3]}));
    EXPECT_TRUE(LoNameList::s_curchain.FEmpty());
    EXPECT_EQ(Query(QUERYF_Anywhere, 60, nullptr), (std::vector<CLo *>{aplo[2], aplo[3]}));
}
