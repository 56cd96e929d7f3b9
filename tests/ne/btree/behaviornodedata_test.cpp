#include "ne/btree/behaviornodedata.h"
#include "ne/core/hashname.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"

#include <cstring>
#include <gtest/gtest.h>

// Every node data class runs the family's hook on its three conditions; names the
// character blackboard does not place by slot stay names, and a damaged condition (a count
// without nodes, children outside the list) is walked without harm.
TEST(BehaviorNodeData, FamilyHookWalksTheThreeConditions)
{
    for (int32_t cid : {kcidBehaviorNodeData, 1164, 1170, 1189}) {
        auto *pdata = static_cast<SBehaviorNodeData *>(PvCreateClassInstance(cid, nullptr));
        ASSERT_NE(pdata, nullptr) << cid;
        EXPECT_EQ(pdata->m_exprStart.m_list.m_c, 0) << cid;
        EXPECT_EQ(pdata->m_exprActivation.m_list.m_anode, nullptr) << cid;

        SBlackboardPredicate anode[2] = {};
        anode[0].m_op = PREDOPK_Or;
        anode[0].m_qwA = uint64_t(1) | (uint64_t(9) << 16);
        anode[1].m_op = PREDOPK_Bool;
        anode[1].m_qwA = uint64_t(HashName("STALK_FAIL_FLEE_TARGET"));
        SBlackboardPredicate anodeBefore[2];
        std::memcpy(anodeBefore, anode, sizeof(anode));
        pdata->m_exprStart.m_list = {2, 0, anode};
        pdata->m_exprContinue.m_list = {3, 0, nullptr};
        PfnHookOfSlot(&g_aclassrec[cid], kslotActivate)(pdata);
        EXPECT_EQ(std::memcmp(anode, anodeBefore, sizeof(anode)), 0) << cid;
        g_aclassrec[cid].m_pfnDestroy(pdata);
    }
}
