#include "ne/converse/conversation.h"
#include "ne/converse/segmentdata.h"
#include "ne/core/hashname.h"
#include "ne/damage/blackboardpredicate.h"
#include "ne/damage/conversationblackboard.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "ne/script/variant.h"
#include "tests/ne/damage/predicatenodes.h"

#include <gtest/gtest.h>
#include <vector>

// Each world-state refresh gives the conversation a fresh blackboard of its own; a segment
// line's rule, bound when its segment loaded, reads that blackboard's fields.
TEST(ConversationBlackboard, RefreshMakesAFreshBlackboardThatLineRulesRead)
{
    std::vector<SBlackboardPredicate> anode =
        AllOf({NamedNode(PREDOPK_Bool, "IS_FIRST_PLAY", 1), NamedNode(PREDOPK_Int, "PLAY_COUNT", 0)});
    SSegmentLine aline[1] = {};
    aline[0].m_rule.m_list = {int32_t(anode.size()), 0, anode.data()};
    SSegmentData segment;
    segment.m_aline = {aline, 1};
    segment.m_cid = kcidSegmentData;
    PfnHookOfSlot(&g_aclassrec[kcidSegmentData], kslotActivate)(&segment);
    ASSERT_GE(anode[1].m_op, PREDOPK_FirstBound);
    ASSERT_GE(anode[2].m_op, PREDOPK_FirstBound);
    const SBlackboardPredicateList &list = aline[0].m_rule.m_list;

    auto *pcnv = static_cast<CConversation *>(static_cast<CBasic *>(PvCreateClassInstance(kcidConversation, nullptr)));
    ASSERT_NE(pcnv, nullptr);
    EXPECT_EQ(pcnv->PBlackboard(), nullptr);
    pcnv->RefreshWorldState();
    CConversationBlackboard *pbb = pcnv->PBlackboard();
    ASSERT_NE(pbb, nullptr);
    EXPECT_EQ(pbb->ClassId(), kcidConversationBlackboard);
    EXPECT_EQ(pbb->m_pOwner, pcnv);
    EXPECT_TRUE(pbb->FPredicatesEvaluate(&list, SBlackboardStamp{}));
    pbb->m_playCount = 2;
    EXPECT_FALSE(pbb->FPredicatesEvaluate(&list, SBlackboardStamp{}));

    const uint64_t key = uint64_t(HashName("MET_BEFORE"));
    CVariant var;
    var.AssignBool(1);
    pbb->ValueSet(1, &key, var);
    pcnv->RefreshWorldState();
    pbb = pcnv->PBlackboard();
    ASSERT_NE(pbb, nullptr);
    EXPECT_EQ(pbb->PFactFind(key), nullptr); // the facts start afresh
    EXPECT_TRUE(pbb->FPredicatesEvaluate(&list, SBlackboardStamp{}));
    g_aclassrec[kcidConversation].m_pfnDestroy(static_cast<CBasic *>(pcnv));
}
