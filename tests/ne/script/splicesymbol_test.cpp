#include "ne/script/spliceenv.h"
#include "ne/script/splicesymbol.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kHashA = 0xA1, kHashB = 0xB2, kHashC = 0xC3;

// A parent class holding A (numbered, int) and B (numbered, float); a child class holding
// an unnumbered A, then a second numbered A that lookups never reach, and C without storage.
struct SClasses
{
    SSpliceMember amemberParent[3] = {
        {0, 0, -1, 0}, {kHashA, 8, kSpliceTypeInt, 3}, {kHashB, 12, kSpliceTypeFloat, 4}};
    SSpliceMember amemberChild[4] = {{0, 0, -1, 0},
                                     {kHashA, 8, kSpliceTypeInt, 0},
                                     {kHashA, 12, kSpliceTypeInt, 5},
                                     {kHashC, -1, kSpliceTypeInt, 6}};
    alignas(8) uint8_t abImage[16] = {};
    SpliceClass clsParent, clsChild;

    SClasses()
    {
        clsParent.m_amember = amemberParent;
        clsParent.m_cmember = 3;
        clsChild.m_amember = amemberChild;
        clsChild.m_cmember = 4;
        for (SpliceClass *pcls : {&clsParent, &clsChild}) {
            pcls->m_pbImage = abImage;
            pcls->m_cbImage = sizeof(abImage);
        }
    }
};

TEST(SpliceSymbol, FindChainTakesTheFirstNumberedMemberWithStorageOfAnyType)
{
    SClasses classes;
    CSpliceEnv *penvParent = PSpliceEnvNew(&classes.clsParent, nullptr, nullptr);
    CSpliceEnv *penvChild = PSpliceEnvNew(&classes.clsChild, nullptr, nullptr);
    penvChild->m_pParent = penvParent; // the child's count on its parent
    struct SCase
    {
        uint64_t hash;
        CSpliceEnv *penvOwner;
        int32_t ib;
        splicetype type;
    };
    const SCase acase[] = {
        {kHashA, penvParent, 8, kSpliceTypeInt}, // the child's first A has no number
        {kHashB, penvParent, 12, kSpliceTypeFloat},
        {kHashC, nullptr, -1, kSpliceTypeNil}, // no storage
        {0xDD, nullptr, -1, kSpliceTypeNil},
    };
    for (const SCase &c : acase) {
        splicetype type = 1234;
        int32_t ib = 1234;
        EXPECT_EQ(PSpliceSymbolFindChain(penvChild, c.hash, &type, &ib), c.penvOwner) << c.hash;
        EXPECT_EQ(ib, c.ib);
        EXPECT_EQ(type, c.type);
    }
    int32_t ib = 0;
    EXPECT_EQ(PSpliceSymbolFindOwner(penvChild, kHashB, kSpliceTypeInt, &ib), nullptr); // type differs
    penvChild->Release();
}

TEST(SpliceSymbol, MemberNumberIsTheFirstEntrys)
{
    SClasses classes;
    EXPECT_EQ(SpliceClassMemberNumber(&classes.clsChild, kHashA), 0);
    EXPECT_EQ(SpliceClassMemberNumber(&classes.clsChild, kHashC), 6);
    EXPECT_EQ(SpliceClassMemberNumber(&classes.clsParent, kHashB), 4);
    EXPECT_EQ(SpliceClassMemberNumber(&classes.clsParent, kHashC), 0);
    EXPECT_EQ(SpliceClassMemberNumber(nullptr, kHashA), 0);
}

TEST(SpliceSymbol, KeyedListsFindTheFirstRowAndEntry)
{
    const int an[3] = {};
    const SKeyedEntry aentry[] = {{&an[0], 7}, {&an[1], 9}, {&an[2], 7}};
    const SKeyedRow arow[] = {{5, aentry, 3}, {6, nullptr, 0}, {5, nullptr, 0}};
    const SKeyedRow *prow = FindKeyedList(arow, 3, 5);
    ASSERT_EQ(prow, &arow[0]);
    EXPECT_EQ(FindKeyedList(arow, 3, 6), &arow[1]);
    EXPECT_EQ(FindKeyedList(arow, 3, 8), nullptr);
    const void *pv = nullptr;
    EXPECT_TRUE(FindKeyedEntry(*prow, 7, &pv));
    EXPECT_EQ(pv, &an[0]);
    EXPECT_TRUE(FindKeyedEntry(*prow, 9, &pv));
    EXPECT_EQ(pv, &an[1]);
    EXPECT_FALSE(FindKeyedEntry(*prow, 8, &pv));
    EXPECT_FALSE(FindKeyedEntry(arow[1], 7, &pv));
}

} // namespace
