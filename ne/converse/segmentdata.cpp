#include "ne/converse/segmentdata.h"

#include "ne/damage/blackboard.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/blackboardbind.h"

QM_DEFINE_DATA_FACTORY(SSegmentData, kcidSegmentData)

void SSegmentData::Activate(SLoadable *pload)
{
    const auto *pdata = static_cast<SSegmentData *>(pload);
    for (const SSegmentLine &line : pdata->m_aline)
        BindBlackboardNames(&line.m_rule.m_list, kcidConversationBlackboard);
}
