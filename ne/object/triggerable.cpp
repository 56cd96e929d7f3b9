#include "ne/object/triggerable.h"

#include "ne/reflect/classfactory.h"

extern const uint32_t g_cbCTriggerable = sizeof(CTriggerable);
extern const uint32_t g_cbCTriggerableGroup = sizeof(CTriggerableGroup);
extern const uint32_t g_cbSTriggerableData = sizeof(STriggerableData);

void *PvCreateCTriggerableGroup(void *pvArena)
{
    return PvCreateBasic<CTriggerableGroup>(pvArena);
}

void DestroyCTriggerableGroup(void *pv)
{
    DeleteVirtualObject(pv);
}

void CTriggerableGroup::Activate()
{
    for (CTriggerable *pmember : m_apmember) {
        if (pmember)
            pmember->Activate();
    }
}

bool CTriggerableGroup::FIsBusy() const
{
    for (const CTriggerable *pmember : m_apmember) {
        if (pmember && pmember->FIsBusy())
            return true;
    }
    return false;
}

void CTriggerableGroup::Deactivate()
{
    for (CTriggerable *pmember : m_apmember) {
        if (pmember)
            pmember->Deactivate();
    }
}
