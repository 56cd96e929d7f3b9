#include "ne/world/worldquery.h"

#include "ne/object/so.h"
#include "ne/world/worldmgr.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SQueryFixture : SWorldObjectsFixture
{
    std::vector<CLo *> Query(uint32_t grfq, uint64_t nameid, CLo *ploRef, CSpawnable *pspawnScope = nullptr)
    {
        CAry<CLo *> aryplo;
        EXPECT_TRUE(g_worldmgr.QueryObjectsByName(grfq, nameid, ploRef, pspawnScope, &aryplo));
        return std::vector<CLo *>(aryplo.begin(), aryplo.end());
    }
};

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
        {0x3, &soRef, nullptr, false, 0},               // two relations
        {0x110, nullptr, &loOwner, false, 0},           // any owner with a scope object
        {0x1, &loPlain, &loOwner, false, 0},            // descendants of a non-solid object
        {0x2, &soRef, &loOwner, true, 0x2 | 0x400 | 0x200000},
        {0x8, nullptr, nullptr, false, 0},              // relation needs a reference
        {0x10 | 0x800, nullptr, nullptr, false, 0},     // a scope needs a scope or reference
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
    EXPECT_EQ(std::vector<CLo *>(aryplo.begin(), aryplo.end()), (std::vector<CLo *>{ploChild, ploGrandchild}));
    EXPECT_EQ(g_worldmgr.PFindObjectByClass(QUERYF_Child | QUERYF_AnyOwner, 2, ploRoot, nullptr), ploChild);
    EXPECT_EQ(g_worldmgr.PFindObjectByClass(0, 2, nullptr, nullptr), ploLo);
    EXPECT_FALSE(g_worldmgr.QueryObjectsByClass(0, -1, nullptr, nullptr, &aryplo));
}
