#include "ne/world/ruledata.h"

#include "ne/reflect/classfactory.h"
#include "ne/world/blackboardbind.h"

QM_DEFINE_DATA_FACTORY(SRuleData, kcidRuleData)

void SRuleData::Activate(SLoadable *pload)
{
    auto *pdata = static_cast<SRuleData *>(pload);
    BindBlackboardNames(&pdata->m_exprPredicate.m_list, pdata->m_cidBlackboard);
}
