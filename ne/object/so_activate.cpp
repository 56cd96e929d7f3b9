#include "ne/object/lolist.h"
#include "ne/object/so.h"

void CSo::RefreshAdded()
{
    const bool fAddable = FIsAddable();
    if (fAddable && !FAdded()) {
        m_bFlags |= kfLoAdded;
        OnAdd();
    }
    LoSiblings::Walk(&m_lolistChild, [](CLo *ploChild) {
        if (!ploChild->FHeld())
            ploChild->RefreshAdded();
    });
    if (!fAddable && FAdded()) {
        m_bFlags &= uint8_t(~kfLoAdded);
        OnRemove();
    }
}
