#include "ne/core/hashname.h"
#include "ne/damage/blackboard.h"
#include "ne/damage/blackboardpredicate.h"
#include "ne/script/variant.h"
#include "tests/ne/damage/predicatenodes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

const uint64_t s_hashInt = uint64_t(HashName("COUNT"));
const uint64_t s_hashBool = uint64_t(HashName("FLAG"));
const uint64_t s_hashFloat = uint64_t(HashName("HEAT"));
const uint64_t s_hashMissing = uint64_t(HashName("NOT_THERE"));

SBlackboardPredicate Key(int16_t op, uint64_t key, uint64_t qwB, uint8_t grf = 0)
{
    SBlackboardPredicate node{};
    node.m_op = op;
    node.m_grf = grf;
    node.m_qwA = key;
    node.m_qwB = qwB;
    return node;
}

// A root of op over the nodes that follow it.
bool FHolds(const CBlackboard &bb, int16_t opRoot, const std::vector<SBlackboardPredicate> &anodeChild)
{
    std::vector<SBlackboardPredicate> anode;
    SBlackboardPredicate root{};
    root.m_op = opRoot;
    root.m_qwA = uint64_t(1) | (uint64_t(anodeChild.size() + 1) << 16);
    anode.push_back(root);
    anode.insert(anode.end(), anodeChild.begin(), anodeChild.end());
    const SBlackboardPredicateList list{int32_t(anode.size()), 0, anode.data()};
    SBlackboardStamp stamp;
    return bb.FPredicatesEvaluate(&list, stamp);
}

struct SPredCase
{
    const char *pszName;
    int16_t opRoot;
    std::vector<SBlackboardPredicate> anode;
    bool fHolds;
};

} // namespace

TEST(BlackboardPredicates, ThreeValuedLogicAndTests)
{
    auto *pbb = new CBlackboard(nullptr);
    CVariant var;
    var.AssignInt(3);
    pbb->ValueSet(1, &s_hashInt, var);
    var.AssignBool(1);
    pbb->ValueSet(1, &s_hashBool, var);
    var.AssignFloat(2.0f);
    pbb->ValueSet(1, &s_hashFloat, var);
    const SBlackboardPredicate intTrue = Key(PREDOPK_Int, s_hashInt, 3);
    const SBlackboardPredicate intFalse = Key(PREDOPK_Int, s_hashInt, 4);
    const SBlackboardPredicate missing = Key(PREDOPK_Int, s_hashMissing, 0);
    const SPredCase acase[] = {
        {"and of false and undecided is false", PREDOPK_And, {intFalse, missing}, false},
        {"and of true and undecided is undecided", PREDOPK_And, {intTrue, missing}, false},
        {"or of true and undecided is true", PREDOPK_Or, {missing, intTrue}, true},
        {"negated missing fact stays undecided",
         PREDOPK_And,
         {Key(PREDOPK_Int, s_hashMissing, 0, kgrfPredNegate)},
         false},
        {"negated false test holds", PREDOPK_And, {Key(PREDOPK_Int, s_hashInt, 4, kgrfPredNegate)}, true},
        {"int test on a bool is undecided", PREDOPK_Or, {Key(PREDOPK_Int, s_hashBool, 1)}, false},
        {"bool test", PREDOPK_And, {Key(PREDOPK_Bool, s_hashBool, 1)}, true},
        {"low bound passes", PREDOPK_And, {Key(PREDOPK_Range, s_hashFloat, Bounds(2.0f, 3.0f))}, true},
        {"high bound fails", PREDOPK_And, {Key(PREDOPK_Range, s_hashFloat, Bounds(1.0f, 2.0f))}, false},
        {"int in a range", PREDOPK_And, {Key(PREDOPK_Range, s_hashInt, Bounds(2.5f, 3.5f))}, true},
        {"empty and holds", PREDOPK_And, {}, true},
    };
    for (const SPredCase &c : acase)
        EXPECT_EQ(FHolds(*pbb, c.opRoot, c.anode), c.fHolds) << c.pszName;
    EXPECT_TRUE(pbb->FPredicatesEvaluate(nullptr, SBlackboardStamp()));
    delete pbb;
}

TEST(BlackboardFacts, SetKeepsTheStoredTypeAndCopiesReplaceIt)
{
    CBlackboard bb(nullptr);
    CVariant var;
    var.AssignInt(5);
    bb.ValueSet(1, &s_hashInt, var);
    var.AssignFloat(1.5f);
    bb.ValueSet(1, &s_hashInt, var); // another type: ignored
    EXPECT_EQ(bb.PFactFind(s_hashInt)->TypeCode(), kSpliceTypeInt);
    EXPECT_EQ(bb.PFactFind(s_hashInt)->GetInt(), 5);
    const uint64_t hashDeclared = uint64_t(HashName("IS_DAY"));
    ASSERT_TRUE(CBlackboard::FDeclaresFact(kcidBlackboard, hashDeclared));
    var.AssignBool(1);
    bb.ValueSet(1, &hashDeclared, var); // a built-in fact is not stored
    EXPECT_EQ(bb.PFactFind(hashDeclared), nullptr);

    CBlackboard bbCopy(nullptr);
    var.AssignFloat(9.0f);
    bbCopy.ValueSet(1, &s_hashInt, var);
    bbCopy.CopyFactsFrom(bb);
    EXPECT_EQ(bbCopy.PFactFind(s_hashInt)->TypeCode(), kSpliceTypeInt);
    EXPECT_EQ(bbCopy.CFact(), 1);
}
