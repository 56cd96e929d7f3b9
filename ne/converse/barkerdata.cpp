#include "ne/converse/barkerdata.h"

#include "ne/damage/blackboard.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/blackboardbind.h"

QM_DEFINE_DATA_FACTORY(SBarkerData, kcidBarkerData)

void SBarkerData::Activate(SLoadable *pload)
{
    const auto *pdata = static_cast<SBarkerData *>(pload);
    BindBlackboardNames(&pdata->m_exprAuto.m_list, kcidStepBlackboard);
    for (const SBarkerSignalRule &rule : pdata->m_asignal)
        BindBlackboardNames(&rule.m_expr.m_list, kcidBlackboard);
    BindBlackboardNames(&pdata->m_exprDamage.m_list, kcidDamageResultBlackboard);
}
