#include "ne/character/step.h"
#include "ne/character/stepdata.h"
#include "ne/core/hashname.h"
#include "ne/damage/blackboardpredicate.h"
#include "ne/damage/stepblackboard.h"
#include "ne/damage/symbolvalue.h"
#include "ne/script/variant.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/world/blackboardbind.h"
#include "tests/ne/damage/predicatenodes.h"
#include "tests/support/worldobjects.h"

#include <gtest/gtest.h>
#include <vector>

using StepBlackboard = SWorldObjectsFixture;

// A character that spawns from its definition gets a blackboard of its own, which scripts
// reach through STEP_BLACKBOARD and bark rules read.
TEST_F(StepBlackboard, SpawnGivesTheCharacterItsOwnBlackboard)
{
    auto *pstep = static_cast<CStep *>(PSpawn(kcidStepData, ~0ull));
    ASSERT_EQ(pstep->ClassId(), kcidStep);
    CStepBlackboard *pbb = pstep->PBlackboard();
    ASSERT_NE(pbb, nullptr);
    EXPECT_EQ(pbb->ClassId(), kcidStepBlackboard);
    EXPECT_EQ(pbb->m_pOwner, pstep);
    auto *pstepOther = static_cast<CStep *>(PSpawn(kcidStepData, ~0ull));
    EXPECT_NE(pstepOther->PBlackboard(), pbb);

    const SBuiltinSymbol *psym = PBuiltinSymbolFind(kcidStep, uint64_t(HashName("STEP_BLACKBOARD")), 0x0C);
    ASSERT_NE(psym, nullptr);
    CVariant var;
    GetSymbolValue(pstep, psym, &var);
    EXPECT_EQ(var.PObject(), pbb);

    std::vector<SBlackboardPredicate> anode = AllOf({NamedNode(PREDOPK_Bool, "THREATENED", 1)});
    const SBlackboardPredicateList list{2, 0, anode.data()};
    BindBlackboardNames(&list, kcidStepBlackboard);
    ASSERT_GE(anode[1].m_op, PREDOPK_FirstBound);
    EXPECT_FALSE(pbb->FPredicatesEvaluate(&list, SBlackboardStamp{}));
    pbb->m_fThreatened = 1;
    EXPECT_TRUE(pbb->FPredicatesEvaluate(&list, SBlackboardStamp{}));
    EXPECT_FALSE(pstepOther->PBlackboard()->FPredicatesEvaluate(&list, SBlackboardStamp{}));
}
