#include "ne/character/stepdata.h"

#include "ne/anim/animdatareftable.h"
#include "ne/object/swaprequest.h"
#include "ne/reflect/classfactory.h"

QM_DEFINE_DATA_FACTORY(SStepData, kcidStepData)
QM_DEFINE_DATA_FACTORY(SStepSwapData, kcidStepSwapData)

void SStepData::Deactivate(SLoadable *pload)
{
    CAnimDataRefTableMap::Remove(pload);
}

void SStepSwapData::Activate(SLoadable *pload)
{
    RegisterSwapData(static_cast<SStepSwapData *>(pload));
}

void SStepSwapData::Deactivate(SLoadable *pload)
{
    UnregisterSwapData(static_cast<SStepSwapData *>(pload));
}
