#include "ne/btree/behaviornodedata.h"

#include "ne/damage/blackboard.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/blackboardbind.h"

QM_DEFINE_DATA_FACTORY(SBehaviorNodeData, kcidBehaviorNodeData)

void SBehaviorNodeData::Activate(SLoadable *pload)
{
    const auto *pdata = static_cast<SBehaviorNodeData *>(pload);
    BindBlackboardNames(&pdata->m_exprActivation.m_list, kcidStepBlackboard);
    BindBlackboardNames(&pdata->m_exprContinue.m_list, kcidStepBlackboard);
    BindBlackboardNames(&pdata->m_exprStart.m_list, kcidStepBlackboard);
}
