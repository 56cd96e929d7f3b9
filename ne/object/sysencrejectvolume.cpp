#include "ne/object/sysencrejectvolume.h"

#include "ne/object/lolist.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/systemicmgr.h"
#include "ne/world/worldmgr.h"

QM_DEFINE_OBJECT_FACTORY(CSysencRejectVolume)

void CSysencRejectVolume::SetMask(int32_t grfReject)
{
    m_grfReject = grfReject;
    if (grfReject == 0)
        return;
    if (CSystemicManager *pmgr = PActiveSystemicManager())
        pmgr->ScramRejected(this);
}

CSysencRejectVolume *CSysencRejectVolume::PFindContaining(const SVec4 &pos, int32_t grfKind)
{
    CSysencRejectVolume *pvolumeFound = nullptr;
    LoTypeList::Walk(g_worldmgr.PObjectListOfType(kcidSysencRejectVolume), [&](CLo *plo) {
        auto *pvolume = static_cast<CSysencRejectVolume *>(plo);
        if (!pvolumeFound && pvolume->FAdded() && (pvolume->m_grfReject & grfKind) && pvolume->FContainsPoint(pos))
            pvolumeFound = pvolume;
    });
    return pvolumeFound;
}
