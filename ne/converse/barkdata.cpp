#include "ne/converse/barkdata.h"

#include "ne/damage/blackboard.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/blackboardbind.h"

QM_DEFINE_DATA_FACTORY(SBarkData, kcidBarkData)

void SBarkData::Activate(SLoadable *pload)
{
    const auto *pdata = static_cast<SBarkData *>(pload);
    for (const SBarkEntry &entry : pdata->m_aentry)
        BindBlackboardNames(&entry.m_rule.m_list, kcidStepBlackboard);
}
