#include "ne/converse/barkdata.h"
#include "ne/converse/barkerdata.h"
#include "ne/converse/segmentdata.h"
#include "ne/core/hashname.h"
#include "ne/damage/blackboard.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "ne/world/ruledata.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A condition over a variable and a damaged AND whose children lie outside the list.
std::vector<SBlackboardPredicate> Condition()
{
    std::vector<SBlackboardPredicate> anode(3);
    anode[0].m_op = PREDOPK_And;
    anode[0].m_qwA = uint64_t(1) | (uint64_t(40) << 16);
    anode[1].m_op = PREDOPK_Bool;
    anode[1].m_qwA = uint64_t(HashName("HERO_IS_MOUNTED"));
    anode[1].m_qwB = 1;
    anode[2].m_op = PREDOPK_Int;
    anode[2].m_qwA = uint64_t(HashName("NOT_A_VARIABLE"));
    return anode;
}

void RunActivate(SLoData *pdata, int32_t cid)
{
    pdata->m_cid = cid;
    PfnHookOfSlot(&g_aclassrec[cid], kslotActivate)(pdata);
}

} // namespace

// The factories give empty conditions and a rule over the generic blackboard.
TEST(RuleLoadHooks, FactoriesStartEmpty)
{
    auto *prule = static_cast<SRuleData *>(PvCreateClassInstance(kcidRuleData, nullptr));
    ASSERT_NE(prule, nullptr);
    EXPECT_EQ(prule->m_cidBlackboard, kcidBlackboard);
    EXPECT_EQ(prule->m_exprPredicate.m_list.m_c, 0);
    EXPECT_EQ(prule->m_exprPredicate.m_list.m_anode, nullptr);
    g_aclassrec[kcidRuleData].m_pfnDestroy(prule);
    auto *pbarker = static_cast<SBarkerData *>(PvCreateClassInstance(kcidBarkerData, nullptr));
    ASSERT_NE(pbarker, nullptr);
    EXPECT_EQ(pbarker->m_exprAuto.m_pvCompiled, nullptr);
    EXPECT_EQ(pbarker->m_asignal.m_c, 0);
    EXPECT_EQ(pbarker->m_exprDamage.m_list.m_c, 0);
    g_aclassrec[kcidBarkerData].m_pfnDestroy(pbarker);
    for (int32_t cid : {kcidSegmentData, kcidBarkData}) {
        void *pv = PvCreateClassInstance(cid, nullptr);
        ASSERT_NE(pv, nullptr) << cid;
        g_aclassrec[cid].m_pfnDestroy(pv);
    }
}

// Each hook walks every condition its data holds, empty and damaged ones included. A
// variable our layouts do not place yet, and a name that is no variable, stay names: the
// conditions answer as they did before loading.
TEST(RuleLoadHooks, ActivateWalksEveryConditionAndKeepsUnplacedNames)
{
    const std::vector<SBlackboardPredicate> anodeExpected = Condition();
    std::vector<std::vector<SBlackboardPredicate>> aanode(6, anodeExpected);
    auto list = [&aanode](int i) { return SBlackboardPredicateList{3, 0, aanode[size_t(i)].data()}; };

    SRuleData rule;
    rule.m_exprPredicate.m_list = list(0);
    RunActivate(&rule, kcidRuleData);

    SSegmentLine aline[2] = {};
    aline[0].m_rule.m_list = list(1);
    SSegmentData segment;
    segment.m_aline = {aline, 2};
    RunActivate(&segment, kcidSegmentData);

    SBarkEntry aentry[1] = {};
    aentry[0].m_rule.m_list = list(2);
    SBarkData bark;
    bark.m_aentry = {aentry, 1};
    RunActivate(&bark, kcidBarkData);

    SBarkerSignalRule asignal[2] = {};
    asignal[1].m_expr.m_list = list(3);
    asignal[0].m_expr.m_list = {5, 0, nullptr}; // a count without nodes
    SBarkerData barker;
    barker.m_exprAuto.m_list = list(4);
    barker.m_asignal = {asignal, 2};
    barker.m_exprDamage.m_list = list(5);
    RunActivate(&barker, kcidBarkerData);

    for (size_t i = 0; i < aanode.size(); ++i)
        EXPECT_EQ(std::memcmp(aanode[i].data(), anodeExpected.data(), sizeof(SBlackboardPredicate) * 3), 0) << i;
}
